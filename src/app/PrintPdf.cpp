/*
 * Lets the user pick a PDF file and a layout, writes the card into it and reports the outcome.
 * ChoosePdfTarget repeats the save dialog until a target is kept or the dialog is cancelled.
 * PrintCardToPdf encodes the card once as JPEG and hands those bytes to WriteCardsPdf, then
 * ReportPdf shows the error or offers to open the file. All dialogs and messages go through the
 * Platform.
 */
#include "app/PrintPdf.h"

#include "files/ProgramFolder.h"
#include "platform/Platform.h"
#include "render/JpegOutput.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <iterator>

namespace zavazo {

std::optional<PdfTarget> ChoosePdfTarget(
    Platform& platform, const QString& initialFolder, const QString& proposedName)
{
    FileDialogRequest request;
    request.initialFolder = initialFolder;
    request.proposedName = proposedName;
    // The four file types match kPdfDialogLayouts by position, because the dialog's filter index
    // picks the layout; the two lists must change together.
    request.filter = QStringLiteral("PDF, una QSL por página de 14 × 9 cm|*.pdf"
                                    "|PDF, 14 × 9 cm con sangrado de 3 mm y marcas de corte|*.pdf"
                                    "|PDF, hojas A4 con marcas de corte|*.pdf"
                                    "|PDF, hojas Carta (US Letter) con marcas de corte|*.pdf");
    request.title = QStringLiteral("Imprimir (PDF)");
    for (;;) {
        const FileDialogResult chosen = platform.saveFile(request);
        // An accepted dialog with an empty path is treated like a cancel.
        if (!chosen.accepted || chosen.fullPath.isEmpty())
            return std::nullopt;
        PdfTarget target;
        target.path = chosen.fullPath;
        // The test ignores case, so "QSL.PDF" keeps its name while "QSL" becomes "QSL.pdf".
        if (!target.path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
            target.path += QStringLiteral(".pdf");
        const int layouts = int(std::size(kPdfDialogLayouts));
        // An out-of-range filter index is clamped: -1 gives the plain 14 × 9 cm card and 7 gives
        // US Letter, so the array is never read past either end.
        target.layout = kPdfDialogLayouts[std::clamp(chosen.filterIndex, 0, layouts - 1)];
        // The existence test uses the path with the extension added. A No reopens the dialog with
        // the same request instead of giving up.
        if (!QFileInfo::exists(target.path)
            || platform.ask(QDir::toNativeSeparators(target.path)
                   + QStringLiteral(" ya existe, ¿sobregraba?"))
                == Answer::Yes)
            return target;
    }
}

void ReportPdf(Platform& platform, const QString& path, bool written, const QString& error)
{
    // On failure only the error is shown, and nothing is opened.
    if (!written) {
        platform.error(error);
        return;
    }
    if (platform.ask(QStringLiteral("¡PDF ") + QFileInfo(path).fileName()
            + QStringLiteral(" guardado!\n\n¿Desea verlo?"))
        == Answer::Yes)
        platform.openWithDesktop(path);
}

bool PrintCardToPdf(const QImage& card, const ProgramFolder& folder, Platform& platform)
{
    const std::optional<PdfTarget> target
        = ChoosePdfTarget(platform, folder.outputFolder(), QStringLiteral("QSL.pdf"));
    if (!target)
        return false;
    platform.setBusyPointer(true);
    QString error;
    // The card is encoded once. The source lambda hands those same bytes for the single page and
    // ignores the page index.
    const QByteArray jpeg = EncodeJpeg(card, kCardJpegQuality, &error);
    bool written = false;
    // An empty JPEG means the encoding failed. The encoder's reason is wrapped with the target
    // path, and no PDF is written.
    if (jpeg.isEmpty()) {
        error = QStringLiteral("No se pudo escribir el PDF %1: %2").arg(target->path, error);
    } else {
        const auto source = [&jpeg](int, QByteArray* bytes, QString*) {
            *bytes = jpeg;
            return true;
        };
        written = WriteCardsPdf(target->path, 1, source, target->layout, &error);
    }
    // The busy pointer is reset on both paths before ReportPdf asks or reports.
    platform.setBusyPointer(false);
    ReportPdf(platform, target->path, written, error);
    return written;
}

} // namespace zavazo
