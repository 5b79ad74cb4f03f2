#pragma once

#include <QByteArray>
#include <QLineF>
#include <QList>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <optional>

namespace zavazo {

// How the cards are put on paper: one card per page at its real size (for print services),
// or as many cards as fit on an A4 or US Letter sheet, with cut marks.
enum class PdfSheet { Card, A4, Letter };

struct PdfLayout {
    PdfSheet sheet = PdfSheet::Card;
    // One card per page only: the picture reaches kBleedMm beyond each trimmed edge, and the
    // page grows to hold crop marks outside that. Sheets ignore it: their cards abut.
    bool bleed = false;
};

// The standard card, in millimetres, and what surrounds it on paper.
inline constexpr double kPdfCardWidthMm = 140.0;
inline constexpr double kPdfCardHeightMm = 90.0;
inline constexpr double kPdfBleedMm = 3.0;
inline constexpr double kPdfSheetMarginMm = 10.0;

// One page of a layout, in millimetres from its top-left corner: its size, the trimmed
// places of the cards in the order they are filled (left to right, top to bottom), the
// cut or crop marks, and how far a picture may reach beyond its place.
struct PdfPageGeometry {
    QSizeF page;
    QList<QRectF> places;
    QList<QLineF> marks;
    double bleed = 0;
};
PdfPageGeometry PdfPageFor(const PdfLayout& layout);

// Where a card of `pixels` is drawn in `place`: as large as fits and centred, never
// stretched (a card wider than 14:9 fills the width, a taller one the height). With a
// bleed, the picture grows about its centre until it reaches `bleed` beyond every edge of
// the place that it touches.
QRectF PdfCardRect(const QRectF& place, QSize pixels, double bleed = 0);

// "card", "a4" or "letter" (any letter case).
std::optional<PdfSheet> PdfSheetFromName(QStringView name);

// The JPEG bytes of card `index` (from 0, in page order); false with the reason in Spanish.
// `jpeg` may come holding a buffer of an earlier card, to be read into or replaced.
using PdfCardSource = std::function<bool(int index, QByteArray* jpeg, QString* error)>;

// Writes a PDF of `count` cards laid out as `layout` says. Each card's JPEG bytes are
// embedded as they are (DCTDecode): nothing is decoded or compressed again, so the print is
// the card itself and the PDF about as large as the cards. The file is written beside its
// name and renamed into place: it appears whole or not at all. False, with the reason in
// Spanish in *error, when nothing was written.
bool WriteCardsPdf(const QString& path, int count, const PdfCardSource& source,
    const PdfLayout& layout, QString* error = nullptr);

// The same for cards in JPEG files, in the order given.
bool WriteCardsPdf(const QString& path, const QStringList& jpegFiles, const PdfLayout& layout,
    QString* error = nullptr);

} // namespace zavazo
