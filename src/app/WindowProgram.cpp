#include "app/WindowProgram.h"

#include "app/DeveloperOptions.h"
#include "app/MainWindow.h"
#include "app/Startup.h"
#include "design/ProjectFile.h"
#include "platform/QtPlatform.h"
#include "platform/SpanishTranslations.h"
#include "render/Fonts.h"

#include <QApplication>
#include <QScreen>
#include <QTimer>

#include <cstdio>

namespace zavazo {

namespace {

// Most of the screen, so that as much of the card shows as the desktop allows; never less
// than the controls need unless the screen itself is smaller.
void PlaceWindow(MainWindow& window)
{
    const QScreen* screen = window.screen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    const QSize wanted = (available.size() * 0.92).expandedTo(window.minimumSizeHint());
    const QSize size = wanted.boundedTo(available.size());
    window.resize(size);
    window.move(available.center() - QPoint(size.width() / 2, size.height() / 2));
}

// A project named on the command line (or by the developer's variable): read as the request
// reads it, and drawn by the window. A fresh window has no changes to save first.
void OpenAskedProject(
    MainWindow& window, const ProgramFolder& folder, Platform& platform, const QString& path)
{
    QslDesign design;
    QString error;
    if (LoadProject(design, path, folder, platform, {}, &error) == LoadResult::Unreadable) {
        platform.error(QStringLiteral("No se pudo leer el proyecto %1: %2").arg(path, error));
        return;
    }
    window.document().load(design, path);
}

} // namespace

int RunMainWindow(int& argc, char** argv, const WindowStart& start)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ZA VAZo"));
    RegisterProgramFonts();
    InstallSpanishTranslations(app);

    AppContext context = StartUp(ProgramFolder::locate());
    if (!context.folderError.isEmpty())
        std::fprintf(stderr, "%s\n", context.folderError.toLocal8Bit().constData());

    QtPlatform platform;
    MainWindow window(context.folder, context.settings, platform);
    platform.setOwner(&window);
    const DeveloperOptions options = DeveloperOptions::fromEnvironment();
    InstallDeveloperOptions(options, window, platform);

    // The project asked for is drawn before the first paint, so the painted window (and the
    // geometry written then) shows it.
    // Otherwise the window opens on the project of the last quit (or the example at first).
    if (!start.design) {
        const QString asked = start.projectFile.isEmpty() ? options.openProject : start.projectFile;
        const QString last = StartingProject(context.folder, context.settings);
        if (!asked.isEmpty())
            OpenAskedProject(window, context.folder, platform, asked);
        else if (!last.isEmpty())
            window.projects().OpenProjectFile(last);
    }

    PlaceWindow(window);
    window.show();

    // What went wrong is said over the window, once it is there; then the project the
    // request could not finish is put in the window, whose own redraw says what it finds.
    QTimer::singleShot(0, &window, [&window, &platform, &context, start] {
        if (!context.folderError.isEmpty())
            platform.error(context.folderError);
        if (!start.error.isEmpty())
            platform.error(start.error);
        if (start.design)
            window.document().load(*start.design, start.projectName);
    });
    return app.exec();
}

} // namespace zavazo
