#include "qso/PrintCards.h"

#include <QDir>
#include <QTemporaryDir>

namespace zavazo {

PrintResult RunBatchToPdf(const QslDesign& design, DesignRenderer& renderer,
    const LogEntries& entries, LogKind kind, Platform& platform, BatchOptions options,
    const PrintOptions& print)
{
    PrintResult result;
    std::optional<QTemporaryDir> cards;
    if (!print.keepCards) {
        cards.emplace(QDir::tempPath() + QStringLiteral("/zavazo-qsls-XXXXXX"));
        if (!cards->isValid()) {
            result.pdfError
                = QStringLiteral("No se pudo crear una carpeta temporal para las QSLs: %1")
                      .arg(cards->errorString());
            return result;
        }
        options.outputFolder = cards->path();
        options.scratchCards = true;
    }
    result.batch = RunBatch(design, renderer, entries, kind, platform, options);
    if (result.batch.stopped || result.batch.aborted || result.batch.cardPaths.isEmpty())
        return result;
    result.pdfWritten
        = WriteCardsPdf(print.pdfPath, result.batch.cardPaths, print.layout, &result.pdfError);
    return result;
}

} // namespace zavazo
