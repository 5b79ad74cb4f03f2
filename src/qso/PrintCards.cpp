/*
 * Runs a card batch and lays its cards out in one PDF. When the cards are not kept, they go to a
 * fresh temporary folder that the QTemporaryDir deletes when this function returns, after the PDF
 * has been written from it.
 */
#include "qso/PrintCards.h"

#include "files/AtomicSave.h"

#include <QDir>
#include <QTemporaryDir>

namespace zavazo {

namespace {

const QString kScratchPrefix = QStringLiteral("zavazo-qsls-");

} // namespace

PrintResult RunBatchToPdf(const QslDesign& design, DesignRenderer& renderer,
    const LogEntries& entries, LogKind kind, Platform& platform, BatchOptions options,
    const PrintOptions& print)
{
    PrintResult result;
    std::optional<QTemporaryDir> cards;
    if (!print.keepCards) {
        // The cards of a run that was killed would stay in the temporary folder for good.
        RemoveLeftoverScratchFolders(QDir::tempPath(), kScratchPrefix);
        // Declared before RunBatch and WriteCardsPdf, so its folder outlives both and is removed
        // only on return.
        cards.emplace(ScratchFolderPattern(QDir::tempPath(), kScratchPrefix));
        if (!cards->isValid()) {
            result.pdfError
                = QStringLiteral("No se pudo crear una carpeta temporal para las QSLs: %1")
                      .arg(cards->errorString());
            return result;
        }
        // Only this function's copy of the options changes; the caller's output folder stays as it
        // was.
        options.outputFolder = cards->path();
        options.scratchCards = true;
    }
    result.batch = RunBatch(design, renderer, entries, kind, platform, options);
    // pdfError stays empty here, since the batch result explains why no PDF was made.
    if (result.batch.stopped || result.batch.aborted || result.batch.cardPaths.isEmpty())
        return result;
    result.pdfWritten
        = WriteCardsPdf(print.pdfPath, result.batch.cardPaths, print.layout, &result.pdfError);
    return result;
}

} // namespace zavazo
