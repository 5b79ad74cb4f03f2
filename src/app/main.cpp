#include <QGuiApplication>
#include <QStringList>

#include <cstdio>
#include <cstdlib>

#include "files/DebugLog.h"
#include "app/Headless.h"
#include "files/ProgramFolder.h"
#include "app/Startup.h"
#include "design/QslDesign.h"
#include "platform/ConsolePlatform.h"
#include "qso/ExternalRequest.h"
#include "render/DesignRenderer.h"
#include "render/Fonts.h"

// Exit status: 0 when the requested card was written; 1 when the request was rejected, no
// project matched, the card could not be written or the request was abandoned.
int main(int argc, char** argv)
{
    // The request is taken before Qt looks at the arguments, exactly as the caller wrote it.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const QString request = zavazo::RequestTextFromArguments(arguments);

    // A request never shows a window, so it never needs a display: a logging program on a
    // headless box or in a cron job gets its card all the same.
    if (!request.isEmpty())
        zavazo::PrepareHeadlessRun();

    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("ZA VAZo"));
    zavazo::registerProgramFonts();

    zavazo::AppContext context = zavazo::StartUp(zavazo::ProgramFolder::locate());
    if (!context.folderError.isEmpty())
        std::fprintf(stderr, "%s\n", qPrintable(context.folderError));

    if (request.isEmpty()) {
        std::printf("ZA VAZo: carpeta del programa %s\n", qPrintable(context.folder.root()));
        return EXIT_SUCCESS;
    }

    zavazo::ConsolePlatform platform;
    zavazo::DesignRenderer renderer;
    zavazo::QslDesign design;
    const zavazo::DebugLog log(context.folder.debugLogFile());
    const zavazo::RequestResult result =
        zavazo::HandleExternalRequest(request, context.folder, design, renderer, platform, log);

    switch (result.outcome) {
    case zavazo::RequestOutcome::CardWritten:
        std::printf("%s\n", result.cardPath.toLocal8Bit().constData());
        return EXIT_SUCCESS;
    case zavazo::RequestOutcome::Abandoned:
    case zavazo::RequestOutcome::CardNotWritten:
        std::fprintf(stderr, "%s\n", result.reason.toLocal8Bit().constData());
        return EXIT_FAILURE;
    case zavazo::RequestOutcome::Rejected:
    case zavazo::RequestOutcome::NoProject:
        return EXIT_FAILURE;
    }
    return EXIT_FAILURE;
}
