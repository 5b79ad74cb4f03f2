#pragma once

#include <QImage>
#include <QString>

#include <optional>

#include "render/PdfOutput.h"

namespace zavazo {

class Platform;
class ProgramFolder;

// Where a PDF to print goes and how its cards are laid out.
struct PdfTarget {
    QString path;
    PdfLayout layout;
};

// The layouts, in the order the print dialog offers them as its file types.
inline constexpr PdfLayout kPdfDialogLayouts[] = {
    { PdfSheet::Card, false },
    { PdfSheet::Card, true },
    { PdfSheet::A4, false },
    { PdfSheet::Letter, false },
};

// The save dialog of a PDF to print, in `initialFolder` proposing `proposedName`: its file
// types are the layouts (kPdfDialogLayouts). A name typed without ".pdf" gets it, and an
// existing file is asked about before it is replaced. Nothing when the user cancels.
std::optional<PdfTarget> ChoosePdfTarget(
    Platform& platform, const QString& initialFolder, const QString& proposedName);

// What the user is told after a PDF was written or not: the reason, or the question
// "PDF: name Guardado!  Desea verlo?", whose Yes opens it with the desktop's viewer.
void ReportPdf(Platform& platform, const QString& path, bool written, const QString& error);

// "Imprimir la QSL (PDF) ...": the card in the window, as its JPEG at quality 80, in a PDF
// the user places and lays out. True when it was written.
bool PrintCardToPdf(const QImage& card, const ProgramFolder& folder, Platform& platform);

} // namespace zavazo
