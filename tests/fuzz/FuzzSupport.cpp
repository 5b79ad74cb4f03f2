/*
 * Keeps what the fuzz targets share for the whole process, each made on first call through
 * function-local statics and reused after. That is one QGuiApplication, a plain program folder and
 * one with the demo project (each in its own temporary directory), a console platform writing to
 * /dev/null, and one renderer. Folder(true) and Renderer() start Qt before building their object.
 */
#include "FuzzSupport.h"

#include "app/DemoFolder.h"
#include "app/Headless.h"
#include "platform/ConsolePlatform.h"
#include "render/Fonts.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace zavazo::fuzz {

void StartQt()
{
    // Kept to the end of the process and never destroyed: at exit Qt's own statics may be
    // gone before ours would be.
    static QGuiApplication* app = nullptr;
    if (app)
        return;
    PrepareHeadlessRun();
    static int argc = 1;
    static char name[] = "zavazo-fuzz";
    static char* argv[] = { name, nullptr };
    app = new QGuiApplication(argc, argv);
    RegisterProgramFonts();
}

const ProgramFolder& Folder(bool withDemo)
{
    static QTemporaryDir plain;
    static QTemporaryDir demo;
    static std::unique_ptr<ProgramFolder> folders[2];
    // Slot 0 holds the plain folder and slot 1 the demo one, so each kind is created and filled
    // once.
    auto& folder = folders[withDemo ? 1 : 0];
    if (!folder) {
        if (withDemo)
            StartQt();
        folder = std::make_unique<ProgramFolder>((withDemo ? demo : plain).path());
        folder->ensureFolders();
        if (withDemo && !MakeDemoFolder(*folder))
            std::abort();
    }
    return *folder;
}

Platform& QuietPlatform()
{
    static ConsolePlatform platform(std::fopen("/dev/null", "w"));
    return platform;
}

DesignRenderer& Renderer()
{
    StartQt();
    static DesignRenderer renderer;
    return renderer;
}

QByteArray Bytes(const std::uint8_t* data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

QString WriteInput(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A failed open or a short write aborts, so a target never goes on with a partial input.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        std::abort();
    return path;
}

} // namespace zavazo::fuzz
