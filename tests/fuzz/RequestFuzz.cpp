// The whole request in a program folder with the example project: whatever it holds, a
// card is written only inside "Salida".
#include "FuzzSupport.h"
#include "design/QslDesign.h"
#include "files/DebugLog.h"
#include "qso/ExternalRequest.h"

#include <QFile>
#include <QFileInfo>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const zavazo::ProgramFolder& folder = zavazo::fuzz::Folder(true);
    zavazo::Platform& platform = zavazo::fuzz::QuietPlatform();
    zavazo::DesignRenderer& renderer = zavazo::fuzz::Renderer();
    const zavazo::DebugLog log(folder.debugLogFile());

    zavazo::QslDesign design;
    const zavazo::RequestResult result
        = zavazo::HandleExternalRequest(QString::fromUtf8(zavazo::fuzz::Bytes(data, size)), folder,
            design, renderer, platform, log);
    // An empty card path means no card was named. Otherwise the card's folder, made absolute, must
    // equal the output folder exactly, so no request places a card elsewhere or in a subfolder.
    if (!result.cardPath.isEmpty()) {
        const QFileInfo card(result.cardPath);
        if (card.absolutePath() != QFileInfo(folder.outputFolder()).absoluteFilePath())
            std::abort();
        // The card is removed only on CardWritten, so the output folder does not fill up over the
        // run.
        if (result.outcome == zavazo::RequestOutcome::CardWritten)
            QFile::remove(result.cardPath);
    }
    // The debug log is removed after each input so it does not grow.
    QFile::remove(folder.debugLogFile());
    return 0;
}
