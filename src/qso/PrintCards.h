#pragma once

#include <QString>

#include "qso/BatchEngine.h"
#include "render/PdfOutput.h"

namespace zavazo {

struct PrintOptions {
    QString pdfPath;
    PdfLayout layout;
    // Also leave the cards' JPEG files in the batch's output folder; otherwise they are made
    // in a temporary folder that goes when the PDF is written.
    bool keepCards = true;
};

struct PrintResult {
    BatchResult batch;
    bool pdfWritten = false;
    // Why the PDF was not written; "" when it was, or when the batch made no card or was
    // stopped (the batch's result says why).
    QString pdfError;
};

// Makes the cards of `entries` as RunBatch does and lays them out in one PDF, one page
// place per card in list order. Cards that could not be written are left out (the batch's
// failures name them); a batch that was stopped or aborted, or that made no card, writes
// no PDF.
PrintResult RunBatchToPdf(const QslDesign& design, DesignRenderer& renderer,
    const LogEntries& entries, LogKind kind, Platform& platform, BatchOptions options,
    const PrintOptions& print);

} // namespace zavazo
