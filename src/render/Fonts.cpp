#include "render/Fonts.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFontDatabase>

namespace zavazo {

namespace {

constexpr const char* kWineFontFolder = "/usr/share/wine/fonts/";
constexpr const char* kWineFonts[] = { "tahoma.ttf", "tahomabd.ttf", "fixedsys.ttf" };

} // namespace

void registerProgramFonts()
{
    // Once per application: the font database of an application that has ended goes with
    // it, so the window that follows an abandoned request registers them again.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    if (QCoreApplication* app = QCoreApplication::instance())
        QObject::connect(app, &QObject::destroyed, [] { registered = false; });
    for (const char* name : kWineFonts) {
        const QString path = QString::fromLatin1(kWineFontFolder) + QString::fromLatin1(name);
        if (QFileInfo::exists(path))
            QFontDatabase::addApplicationFont(path);
    }
}

// Open Sans (Debian's fonts-open-sans) is a humanist sans whose bold is about as wide as
// the face the box was laid out for: "CONFIRMO QSO CON" ends inside its coloured cell and a
// date fits its column. DejaVu Sans, wider, runs the title into the white half of the row,
// where its white letters vanish.
QString resolveFontFamily(const QString& face)
{
    if (face.compare(u"Trebuchet MS", Qt::CaseInsensitive) == 0)
        return QStringLiteral("Open Sans");
    return face;
}

} // namespace zavazo
