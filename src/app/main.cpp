#include <QGuiApplication>
#include <QStringList>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/DisplayCheck.h"
#include "app/Headless.h"
#include "app/Startup.h"
#include "app/WindowLibrary.h"
#include "design/QslDesign.h"
#include "files/DebugLog.h"
#include "files/ProgramFolder.h"
#include "platform/ConsolePlatform.h"
#include "qso/ExternalRequest.h"
#include "render/DesignRenderer.h"
#include "render/Fonts.h"
#include "render/LayerCache.h"

namespace {

const char kUsage[]
    = "Uso: zavazo                  abre la ventana\n"
      "     zavazo PROYECTO.QSL     abre la ventana con ese proyecto\n"
      "     zavazo 'DEZEV$de=SU_CALL$para=CALL$fecha=DD/MM/AAAA$hora=HH:MM$modo=MODO"
      "$banda=BANDA$reporte=RST[$sat=SATÉLITE][$via=MÁNAGER][$nota=NOTA]'\n"
      "                             hace la QSL de ese contacto en Salida, como la pide un "
      "programa de log\n"
      "Las QSLs de un log: zavazo-batch; las de un programa de log en vivo: zavazo-live.\n"
      "Más en: man zavazo\n";

struct RequestRun {
    // Left alive when the program ends with the request: taking Qt's platform down starts
    // fontconfig only to dispose of it, which was most of a rejected request's time.
    std::unique_ptr<QGuiApplication> app;
    int exitStatus = EXIT_FAILURE;
    zavazo::RequestOutcome outcome = zavazo::RequestOutcome::Rejected;
    zavazo::QslDesign design;
    // With the card's pixels, and the drawing in the result: left to the program's end too.
    std::unique_ptr<zavazo::DesignRenderer> renderer;
    zavazo::RequestResult result;
};

// The request on Qt's offscreen platform.
RequestRun RunRequest(int& argc, char** argv, const QString& request)
{
    RequestRun run;
    run.app = std::make_unique<QGuiApplication>(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("ZA VAZo"));
    // No fonts registered here: a rejected request never starts fontconfig, and a drawing
    // registers only the program's faces it names.

    zavazo::AppContext context = zavazo::StartUp(zavazo::ProgramFolder::locate());
    if (!context.folderError.isEmpty())
        std::fprintf(stderr, "%s\n", qPrintable(context.folderError));

    zavazo::ConsolePlatform platform;
    run.renderer = std::make_unique<zavazo::DesignRenderer>();
    const zavazo::DebugLog log(context.folder.debugLogFile());
    // The drawing of the project is kept between requests: the next one only fills the box.
    const zavazo::LayerCache cache(zavazo::LayerCache::defaultFolder());
    run.result = zavazo::HandleExternalRequest(
        request, context.folder, run.design, *run.renderer, platform, log, &cache);
    run.outcome = run.result.outcome;
    for (const QString& note : run.result.notes)
        std::fprintf(stderr, "%s\n", note.toLocal8Bit().constData());

    switch (run.outcome) {
    case zavazo::RequestOutcome::CardWritten:
        std::printf("%s\n", run.result.cardPath.toLocal8Bit().constData());
        run.exitStatus = EXIT_SUCCESS;
        break;
    case zavazo::RequestOutcome::Abandoned:
    case zavazo::RequestOutcome::CardNotWritten:
    case zavazo::RequestOutcome::NoProject:
        // For a missing project, the folder it was looked for in: nothing goes to the log.
        std::fprintf(stderr, "%s\n", run.result.reason.toLocal8Bit().constData());
        break;
    case zavazo::RequestOutcome::Rejected:
        // The debug log has it for the logging program's user; whoever tries the command by
        // hand reads it here, with the form of a request when the text is not one at all.
        std::fprintf(stderr, "%s\n", run.result.reason.toLocal8Bit().constData());
        if (!zavazo::ParseExternalRequest(request).hasHeader)
            std::fputs(QString::fromUtf8(kUsage).toLocal8Bit().constData(), stderr);
        break;
    case zavazo::RequestOutcome::AgainWithAllFonts:
        break;
    }
    return run;
}

// The request once more, in a program of its own that lists every font from the start. Set,
// the variable keeps it from listing one family (ListOnlyFamily).
constexpr const char* kAllFontsVariable = "ZAVAZO_ALL_FONTS";

[[noreturn]] void RunAgainWithAllFonts(const std::vector<std::string>& arguments)
{
    std::fflush(stdout);
    std::fflush(stderr);
    ::setenv(kAllFontsVariable, "1", 1);
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    ::execv("/proc/self/exe", argv.data());
    std::fprintf(stderr, "ZA VAZo: no se pudo volver a empezar con todas las fuentes: %s\n",
        std::strerror(errno));
    std::_Exit(EXIT_FAILURE);
}

} // namespace

// Exit status: 0 when the requested card was written; 1 when the request was rejected, no
// project matched, the card could not be written or the request was abandoned with no
// display to show the project on. The window's run ends with 0, or 1 when there is no display.
int main(int argc, char** argv)
{
    // Under a file size limit (ulimit -f) a file too large for it is a failed save with its
    // reason, in the window as in the headless runs, not a program killed halfway through.
    std::signal(SIGXFSZ, SIG_IGN);

    // The request is taken before Qt looks at the arguments, exactly as the caller wrote it.
    const std::vector<std::string> givenArguments(argv, argv + argc);
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const zavazo::CommandLine line = zavazo::ReadCommandLine(arguments);
    // No logging program sends these: they are someone at a terminal.
    if (line.text == u"--help" || line.text == u"-h") {
        // In the terminal's own encoding, as every other message.
        std::fputs(QString::fromUtf8(kUsage).toLocal8Bit().constData(), stdout);
        return EXIT_SUCCESS;
    }
    if (line.text == u"--version") {
        std::printf("zavazo (ZA VAZo) %s\n", ZAVAZO_VERSION);
        return EXIT_SUCCESS;
    }
    const QByteArray platformAsked = qgetenv("QT_QPA_PLATFORM");

    if (line.kind != zavazo::CommandLine::Kind::Request) {
        // Qt would end the program with a bare "could not connect to display", or abort
        // when the platform asked for (xcb, wayland) has no display. A headless platform
        // the user asked for (tests, screenshots) needs none.
        if (!zavazo::IsHeadlessPlatform(platformAsked)
            && !zavazo::PrepareWindowPlatform(platformAsked)) {
            std::fprintf(stderr,
                "ZA VAZo: no hay pantalla para la ventana (DISPLAY o WAYLAND_DISPLAY).\n"
                "Sin pantalla, las QSLs se hacen con un pedido en la línea de comandos o con "
                "zavazo-batch.\n");
            return EXIT_FAILURE;
        }
        zavazo::WindowStart start;
        if (line.kind == zavazo::CommandLine::Kind::OpenProject)
            start.projectFile = line.text;
        return zavazo::RunWindowFromLibrary(argc, argv, start);
    }

    // A request never shows a window, so it never needs a display: a logging program on a
    // headless box or in a cron job gets its card all the same.
    zavazo::PrepareHeadlessRun();
    zavazo::StartFontconfigWithFirstDrawing();
    // A request with all its data will draw: fontconfig starts beside the application and the
    // project's reading. One that is rejected never starts it.
    const zavazo::ExternalRequest parsed = zavazo::ParseExternalRequest(line.text);
    if (parsed.hasHeader && parsed.complete()) {
        // A kept drawing's box needs only its own family; anything else lists every font.
        if (qEnvironmentVariableIsEmpty(kAllFontsVariable))
            zavazo::ListOnlyFamily(zavazo::BoxFamily());
        zavazo::StartFontconfigInBackground();
    }
    RequestRun run = RunRequest(argc, argv, line.text);
    if (run.outcome == zavazo::RequestOutcome::AgainWithAllFonts)
        RunAgainWithAllFonts(givenArguments);
    if (run.outcome != zavazo::RequestOutcome::Abandoned) {
        // Everything the request writes is closed by now; only the application is left.
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(run.exitStatus);
    }

    // A project that could not be loaded is shown to the user who is there to see it; the
    // window's application follows the request's. fontconfig is settled before it: the
    // window's widgets use fonts before any drawing would start it.
    if (!zavazo::UseAllFonts())
        RunAgainWithAllFonts(givenArguments);
    run.renderer.reset();
    run.app.reset();
    if (!zavazo::PrepareWindowPlatform(platformAsked))
        return run.exitStatus;
    return zavazo::RunWindowFromLibrary(
        argc, argv, { std::move(run.design), run.result.projectPath, run.result.reason, {} });
}
