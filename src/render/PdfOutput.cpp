#include "render/PdfOutput.h"

#include "files/AtomicSave.h"
#include "files/InputFile.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace zavazo {

namespace {

constexpr double kPointsPerMm = 72.0 / 25.4;
// Crop marks of a card page stand this far outside the bleed, this long; the page ends
// kCropSlugMm beyond the bleed.
constexpr double kCropGapMm = 1.0;
constexpr double kCropMarkMm = 5.0;
constexpr double kCropSlugMm = 7.0;
// Cut marks of a sheet end this far from the cards, in the margin.
constexpr double kCutGapMm = 2.0;
constexpr double kCutMarkMm = 6.0;
constexpr double kMarkWidthPt = 0.3;
// A picture edge this close to its place's edge counts as touching it (a background a few
// pixels off 14:9): the bleed then covers the sliver too.
constexpr double kTouchMm = 1.0;
// Cards asked of the disk ahead of the one being put into the PDF.
constexpr int kCardsReadAhead = 8;

QSizeF SheetSize(PdfSheet sheet)
{
    switch (sheet) {
    case PdfSheet::A4:
        return { 210.0, 297.0 };
    case PdfSheet::Letter:
        return { 215.9, 279.4 };
    case PdfSheet::Card:
        break;
    }
    return { kPdfCardWidthMm, kPdfCardHeightMm };
}

// Marks along the lines x = each of `xs` above and below [top, bottom], and along y = each
// of `ys` left and right of [left, right], from `gap` to `gap` + `length` outside.
QList<QLineF> MarksAround(
    const QList<double>& xs, const QList<double>& ys, const QRectF& area, double gap, double length)
{
    QList<QLineF> marks;
    for (const double x : xs) {
        marks.append(QLineF(x, area.top() - gap, x, area.top() - gap - length));
        marks.append(QLineF(x, area.bottom() + gap, x, area.bottom() + gap + length));
    }
    for (const double y : ys) {
        marks.append(QLineF(area.left() - gap, y, area.left() - gap - length, y));
        marks.append(QLineF(area.right() + gap, y, area.right() + gap + length, y));
    }
    return marks;
}

struct JpegSize {
    int width = 0;
    int height = 0;
};

std::optional<JpegSize> ReadJpegSize(const QByteArray& jpeg)
{
    struct Handle {
        tjhandle handle = tjInitDecompress();
        ~Handle()
        {
            if (handle)
                tjDestroy(handle);
        }
    };
    thread_local Handle decompressor;
    if (!decompressor.handle)
        return std::nullopt;
    JpegSize size;
    int subsampling = 0;
    int colorspace = 0;
    if (tjDecompressHeader3(decompressor.handle,
            reinterpret_cast<const unsigned char*>(jpeg.constData()),
            static_cast<unsigned long>(jpeg.size()), &size.width, &size.height, &subsampling,
            &colorspace)
            != 0
        || size.width <= 0 || size.height <= 0)
        return std::nullopt;
    return size;
}

cairo_status_t WriteToFile(void* closure, const unsigned char* data, unsigned int length)
{
    auto* writer = static_cast<AtomicFileWriter*>(closure);
    return writer->write(QByteArrayView(reinterpret_cast<const char*>(data), length))
        ? CAIRO_STATUS_SUCCESS
        : CAIRO_STATUS_WRITE_ERROR;
}

void DrawMarks(cairo_t* cr, const PdfPageGeometry& page)
{
    if (page.marks.isEmpty())
        return;
    cairo_save(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_line_width(cr, kMarkWidthPt / kPointsPerMm);
    for (const QLineF& mark : page.marks) {
        cairo_move_to(cr, mark.x1(), mark.y1());
        cairo_line_to(cr, mark.x2(), mark.y2());
    }
    cairo_stroke(cr);
    cairo_restore(cr);
}

void ShowPage(cairo_t* cr, const PdfPageGeometry& page)
{
    DrawMarks(cr, page);
    cairo_show_page(cr);
}

// Buffers of cards cairo is done with, for the next cards to be read into. The cards of a
// sheet are let go together, and their memory would go back to the system and be taken
// again fresh for the next sheet: for a thousand cards, tens of thousands of page faults
// that made A4 sheets a third slower than a card a page.
struct SpareBuffers {
    static constexpr std::size_t kKept = 8;
    std::vector<QByteArray> buffers;

    QByteArray take()
    {
        if (buffers.empty())
            return {};
        QByteArray buffer = std::move(buffers.back());
        buffers.pop_back();
        return buffer;
    }
};

// A card's bytes while cairo holds them; handed back as a spare when cairo lets go, unless
// the PDF is done by then or the bytes are shared with their source.
struct HeldCard {
    QByteArray bytes;
    std::weak_ptr<SpareBuffers> spares;

    ~HeldCard()
    {
        const std::shared_ptr<SpareBuffers> alive = spares.lock();
        if (alive && bytes.isDetached() && alive->buffers.size() < SpareBuffers::kKept)
            alive->buffers.push_back(std::move(bytes));
    }
};

// Draws one card from its JPEG bytes, which the PDF takes as they are.
bool DrawCard(cairo_t* cr, const QRectF& place, double bleed, QByteArray jpeg,
    const std::shared_ptr<SpareBuffers>& spares, QString* error)
{
    const std::optional<JpegSize> size = ReadJpegSize(jpeg);
    if (!size) {
        *error = QStringLiteral("no es una imagen JPEG");
        return false;
    }
    // The PDF takes the JPEG attached to the surface, at the JPEG's own pixel size, and
    // never looks at the surface's pixels. A surface of one pixel is enough to carry it: one
    // of the card's size would be allocated, cleared and copied into the page's snapshot for
    // nothing, which made the PDF several times slower than reading the cards. The tests
    // check that the image comes out at the card's size, where the card belongs.
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
    if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
        *error = QString::fromUtf8(cairo_status_to_string(cairo_surface_status(image)));
        cairo_surface_destroy(image);
        return false;
    }
    auto* held = new HeldCard { std::move(jpeg), spares };
    const cairo_status_t attached = cairo_surface_set_mime_data(
        image, CAIRO_MIME_TYPE_JPEG,
        reinterpret_cast<const unsigned char*>(held->bytes.constData()),
        static_cast<unsigned long>(held->bytes.size()),
        [](void* data) { delete static_cast<HeldCard*>(data); }, held);
    if (attached != CAIRO_STATUS_SUCCESS) {
        delete held;
        cairo_surface_destroy(image);
        *error = QString::fromUtf8(cairo_status_to_string(attached));
        return false;
    }
    const QRectF rect = PdfCardRect(place, QSize(size->width, size->height), bleed);
    const QRectF clip = place.adjusted(-bleed, -bleed, bleed, bleed);
    cairo_save(cr);
    cairo_rectangle(cr, clip.x(), clip.y(), clip.width(), clip.height());
    cairo_clip(cr);
    cairo_translate(cr, rect.x(), rect.y());
    cairo_scale(cr, rect.width(), rect.height());
    cairo_set_source_surface(cr, image, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_destroy(image);
    return true;
}

} // namespace

PdfPageGeometry PdfPageFor(const PdfLayout& layout)
{
    PdfPageGeometry geometry;
    const QSizeF card(kPdfCardWidthMm, kPdfCardHeightMm);
    if (layout.sheet == PdfSheet::Card) {
        if (!layout.bleed) {
            geometry.page = card;
            geometry.places.append(QRectF(QPointF(0, 0), card));
            return geometry;
        }
        const double edge = kPdfBleedMm + kCropSlugMm;
        geometry.page = card + QSizeF(2 * edge, 2 * edge);
        const QRectF place(QPointF(edge, edge), card);
        geometry.places.append(place);
        geometry.bleed = kPdfBleedMm;
        geometry.marks = MarksAround({ place.left(), place.right() },
            { place.top(), place.bottom() }, place, kPdfBleedMm + kCropGapMm, kCropMarkMm);
        return geometry;
    }
    geometry.page = SheetSize(layout.sheet);
    const int columns = std::max(
        1, int(std::floor((geometry.page.width() - 2 * kPdfSheetMarginMm) / kPdfCardWidthMm)));
    const int rows = std::max(
        1, int(std::floor((geometry.page.height() - 2 * kPdfSheetMarginMm) / kPdfCardHeightMm)));
    const QRectF grid(QPointF((geometry.page.width() - columns * kPdfCardWidthMm) / 2,
                          (geometry.page.height() - rows * kPdfCardHeightMm) / 2),
        QSizeF(columns * kPdfCardWidthMm, rows * kPdfCardHeightMm));
    QList<double> xs;
    QList<double> ys;
    for (int column = 0; column <= columns; ++column)
        xs.append(grid.left() + column * kPdfCardWidthMm);
    for (int row = 0; row <= rows; ++row)
        ys.append(grid.top() + row * kPdfCardHeightMm);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column)
            geometry.places.append(QRectF(QPointF(xs[column], ys[row]), card));
    }
    geometry.marks = MarksAround(xs, ys, grid, kCutGapMm, kCutMarkMm);
    return geometry;
}

QRectF PdfCardRect(const QRectF& place, QSize pixels, double bleed)
{
    if (pixels.isEmpty() || place.isEmpty())
        return place;
    const double scale = std::min(place.width() / pixels.width(), place.height() / pixels.height());
    QSizeF size(pixels.width() * scale, pixels.height() * scale);
    if (bleed > 0) {
        double grow = 1.0;
        if (size.width() >= place.width() - kTouchMm)
            grow = std::max(grow, (place.width() + 2 * bleed) / size.width());
        if (size.height() >= place.height() - kTouchMm)
            grow = std::max(grow, (place.height() + 2 * bleed) / size.height());
        size *= grow;
    }
    return QRectF(
        QPointF(place.center().x() - size.width() / 2, place.center().y() - size.height() / 2),
        size);
}

std::optional<PdfSheet> PdfSheetFromName(QStringView name)
{
    if (name.compare(u"card", Qt::CaseInsensitive) == 0)
        return PdfSheet::Card;
    if (name.compare(u"a4", Qt::CaseInsensitive) == 0)
        return PdfSheet::A4;
    if (name.compare(u"letter", Qt::CaseInsensitive) == 0)
        return PdfSheet::Letter;
    return std::nullopt;
}

bool WriteCardsPdf(const QString& path, int count, const PdfCardSource& source,
    const PdfLayout& layout, QString* error)
{
    QString reason;
    const auto failed = [&](const QString& why) {
        if (error)
            *error = QStringLiteral("No se pudo escribir el PDF %1: %2").arg(path, why);
        return false;
    };
    if (count <= 0)
        return failed(QStringLiteral("no hay QSLs"));

    AtomicFileWriter file(path);
    if (!file.open(&reason))
        return failed(reason);

    const PdfPageGeometry page = PdfPageFor(layout);
    cairo_surface_t* pdf = cairo_pdf_surface_create_for_stream(
        WriteToFile, &file, page.page.width() * kPointsPerMm, page.page.height() * kPointsPerMm);
    cairo_pdf_surface_set_metadata(pdf, CAIRO_PDF_METADATA_CREATOR, "ZA VAZo");
    cairo_t* cr = cairo_create(pdf);
    cairo_scale(cr, kPointsPerMm, kPointsPerMm);

    const auto spares = std::make_shared<SpareBuffers>();
    bool ok = true;
    for (int index = 0; index < count && ok; ++index) {
        const int place = index % int(page.places.size());
        if (place == 0 && index > 0)
            ShowPage(cr, page);
        QByteArray jpeg = spares->take();
        QString why;
        if (!source(index, &jpeg, &why)) {
            reason = why;
            ok = false;
        } else if (!DrawCard(cr, page.places[place], page.bleed, std::move(jpeg), spares, &why)) {
            reason = QStringLiteral("QSL %1: %2").arg(index + 1).arg(why);
            ok = false;
        }
    }
    if (ok)
        ShowPage(cr, page);
    cairo_destroy(cr);
    cairo_surface_finish(pdf);
    const cairo_status_t status = cairo_surface_status(pdf);
    cairo_surface_destroy(pdf);
    if (!ok)
        return failed(reason);
    // A failed write stops cairo with a write error; then the file knows the reason, and
    // commit() gives it.
    if (status != CAIRO_STATUS_SUCCESS && !file.failed())
        return failed(QString::fromUtf8(cairo_status_to_string(status)));
    if (!file.commit(SaveMode::Durable, &reason))
        return failed(reason);
    return true;
}

bool WriteCardsPdf(
    const QString& path, const QStringList& jpegFiles, const PdfLayout& layout, QString* error)
{
    const auto read = [&](int index, QByteArray* jpeg, QString* why) {
        // The disk reads the next cards while this one goes into the PDF.
        const int first = index == 0 ? 1 : index + kCardsReadAhead;
        for (int next = first; next <= index + kCardsReadAhead && next < jpegFiles.size(); ++next)
            AskToReadSoon(jpegFiles[next]);
        return ReadInputFileInto(jpegFiles[index], kMaxPictureFileSize, *jpeg, why);
    };
    return WriteCardsPdf(path, int(jpegFiles.size()), read, layout, error);
}

} // namespace zavazo
