#include "render/CardSurface.h"

#include "files/InputFile.h"
#include "render/Fonts.h"
#include "render/JpegEncoder.h"
#include "render/Twips.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace zavazo {

namespace {

// The decoder's reasons are English; the user reads them in Spanish. The common ones by what
// they begin with, the rest as damaged data.
QString DecoderReason(const QString& english)
{
    static const struct {
        const char* prefix;
        const char* spanish;
    } kReasons[] = {
        { "Premature end of JPEG file", "el archivo termina antes de tiempo" },
        { "Corrupt JPEG data", "hay datos JPEG dañados" },
        { "Not a JPEG file", "no es un archivo JPEG" },
        { "Invalid JPEG file structure", "la estructura del archivo JPEG no es válida" },
        { "Unsupported", "usa una forma de JPEG que no se admite" },
        { "Improper call", "usa una forma de JPEG que no se admite" },
        { "Bogus", "tiene valores JPEG imposibles" },
        { "Huffman", "tiene una tabla Huffman dañada" },
        { "Empty input file", "el archivo está vacío" },
    };
    const QString text = english.trimmed();
    for (const auto& reason : kReasons) {
        if (text.startsWith(QLatin1String(reason.prefix), Qt::CaseInsensitive))
            return QString::fromUtf8(reason.spanish);
    }
    return QStringLiteral("hay datos JPEG que no se pueden leer");
}

// Metrics are taken against a 96-dpi device, so that a point is 4/3 pixel on every card.
const QPaintDevice* MeasuringDevice()
{
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        SetCardResolution(image);
        return image;
    }();
    return &device;
}

std::atomic<int> g_pictureDecodes { 0 };

// Taken by value: a picture nobody else holds becomes the card without a copy.
QImage ToCardImage(QImage picture)
{
    QImage card;
    if (picture.hasAlphaChannel()) {
        card = QImage(picture.size(), QImage::Format_RGB32);
        card.fill(Qt::white);
        QPainter painter(&card);
        painter.drawImage(0, 0, picture);
    } else if (picture.format() == QImage::Format_RGB32) {
        card = std::move(picture);
    } else {
        card = picture.convertToFormat(QImage::Format_RGB32);
    }
    SetCardResolution(card);
    return card;
}

// Both corners included, whatever order they come in.
struct PixelRect {
    int left;
    int top;
    int right;
    int bottom;
};

PixelRect ToPixelRect(double x1, double y1, double x2, double y2)
{
    const int px1 = TwipsToPixel(x1);
    const int px2 = TwipsToPixel(x2);
    const int py1 = TwipsToPixel(y1);
    const int py2 = TwipsToPixel(y2);
    return { std::min(px1, px2), std::min(py1, py2), std::max(px1, px2), std::max(py1, py2) };
}

// libjpeg-turbo's own bound on the scans of a progressive picture; a real one has about ten.
constexpr int kMaxJpegScans = 500;

// A PNG whose chunks do not fit in the file: one length of a damaged chunk claims
// gigabytes, and the PNG decoder takes that much memory before it finds the file short.
bool PngChunkRunsPastTheEnd(QByteArrayView bytes)
{
    static constexpr char kSignature[] = "\x89PNG\r\n\x1a\n";
    if (!bytes.startsWith(QByteArrayView(kSignature, 8)))
        return false;
    qsizetype at = 8;
    while (bytes.size() - at >= 8) {
        const auto byte = [&](qsizetype i) { return quint32(quint8(bytes[at + i])); };
        const quint64 length = (byte(0) << 24) | (byte(1) << 16) | (byte(2) << 8) | byte(3);
        // Length, type, data and CRC.
        if (length + 12 > quint64(bytes.size() - at))
            return true;
        if (QByteArrayView(bytes.data() + at + 4, 4) == "IEND")
            return false;
        at += qsizetype(length) + 12;
    }
    return false;
}

bool IsJpeg(QByteArrayView bytes)
{
    return bytes.size() >= 4 && static_cast<unsigned char>(bytes[0]) == 0xFF
        && static_cast<unsigned char>(bytes[1]) == 0xD8;
}

// Start-of-scan markers, up to `stopAfter`. In the coded data a 0xFF byte is always followed
// by 0x00 or a restart marker, so only markers count (and, by chance, bytes of metadata:
// never hundreds of them).
int ScanCount(QByteArrayView bytes, int stopAfter)
{
    int count = 0;
    for (qsizetype at = bytes.indexOf("\xFF\xDA"); at >= 0 && count <= stopAfter;
         at = bytes.indexOf("\xFF\xDA", at + 2))
        ++count;
    return count;
}

struct JpegDecode {
    enum class Outcome {
        NotTaken, // not a JPEG this road takes (CMYK included): the image plugin reads it
        Decoded,
        Refused, // a JPEG that no decoder should try again
    };
    Outcome outcome = Outcome::NotTaken;
    QImage card;
    // The decoder's words for a JPEG it read to the end with damage (cut short, corrupt
    // data); the card holds what could be read. Else the reason for a refusal.
    QString message;
};

// Most backgrounds are JPEGs: decoded straight into the card's RGB32 buffer, several times
// faster than through the image plugin, with the same decoder settings (accurate DCT, smooth
// upsampling) and so the same pixels. A warning of the decoder keeps the picture (the plugin
// would only decode it again, to the same pixels), an error after a good header refuses it.
JpegDecode DecodeJpeg(const QByteArray& bytes)
{
    using Outcome = JpegDecode::Outcome;
    struct Handle {
        tjhandle handle = tjInitDecompress();
        ~Handle()
        {
            if (handle)
                tjDestroy(handle);
        }
    };
    thread_local Handle decompressor;
    tjhandle handle = decompressor.handle;
    if (!handle)
        return {};
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const auto size = static_cast<unsigned long>(bytes.size());
    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colorspace = 0;
    if (tjDecompressHeader3(handle, data, size, &width, &height, &subsampling, &colorspace) != 0
        || colorspace == TJCS_CMYK || colorspace == TJCS_YCCK)
        return {};
    // Beyond the image plugin's allocation limit the plugin refuses the file, and so do we.
    const qint64 limit = qint64(QImageReader::allocationLimit()) * 1024 * 1024;
    if (limit > 0 && qint64(width) * height * 4 > limit)
        return {};
    QImage card(width, height, QImage::Format_RGB32);
    if (card.isNull())
        return {};
    constexpr int kPixelFormat
        = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? TJPF_BGRX : TJPF_XRGB;
    ++g_pictureDecodes;
    if (tjDecompress2(handle, data, size, card.bits(), width, static_cast<int>(card.bytesPerLine()),
            height, kPixelFormat, TJFLAG_LIMITSCANS)
        != 0) {
        const QString message = DecoderReason(QString::fromLocal8Bit(tjGetErrorStr2(handle)));
        if (tjGetErrorCode(handle) != TJERR_WARNING)
            return { Outcome::Refused, {}, message };
        return { Outcome::Decoded, std::move(card), message };
    }
    // The decoder sets the X byte to 0xFF, as RGB32 wants it.
    return { Outcome::Decoded, std::move(card), {} };
}

void ReportFailure(QString* error, int* errorNumber, int number, const QString& text)
{
    if (error)
        *error = text;
    if (errorNumber)
        *errorNumber = number;
}

} // namespace

QRgb RgbFromColorRef(std::int32_t colorRef)
{
    const auto ref = static_cast<std::uint32_t>(colorRef);
    return qRgb(ref & 0xFF, (ref >> 8) & 0xFF, (ref >> 16) & 0xFF);
}

std::int32_t ColorRefFromRgb(QRgb rgb)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(qRed(rgb))
        | static_cast<std::uint32_t>(qGreen(rgb)) << 8
        | static_cast<std::uint32_t>(qBlue(rgb)) << 16);
}

CardSurface::CardSurface()
{
    // Grey antialiasing and full hinting, whatever the desktop's font settings say, so that
    // the preview, the batch and the request draw the same pixels. Full hinting also keeps
    // glyphs on whole pixels: with fractional positioning Qt 6.4 places large (outline-drawn)
    // glyphs differently once other sizes of the same face have been drawn.
    m_font.setStyleStrategy(
        QFont::StyleStrategy(QFont::PreferAntialias | QFont::NoSubpixelAntialias));
    m_font.setHintingPreference(QFont::PreferFullHinting);
    m_font.setPointSizeF(m_fontSize);
    setFontFace(QStringLiteral("MS Sans Serif"));
}

QImage CardSurface::readPicture(
    const QString& path, QString* error, int* errorNumber, QString* warning)
{
    const QFileInfo info(path);
    if (!info.exists() || info.isDir()) {
        ReportFailure(error, errorNumber, 53, QStringLiteral("No se encontró el archivo"));
        return {};
    }
    QString reason;
    const auto bytes = ReadInputFile(path, kMaxPictureFileSize, &reason);
    if (!bytes) {
        ReportFailure(error, errorNumber, 481, reason);
        return {};
    }
    const QString shown = QDir::toNativeSeparators(path);
    // Thousands of scans keep either decoder busy for many seconds, for a picture no
    // program writes.
    if (IsJpeg(*bytes) && ScanCount(*bytes, kMaxJpegScans) > kMaxJpegScans) {
        ReportFailure(error, errorNumber, 481,
            QStringLiteral("No se puede usar la imagen %1: es una JPEG con más de %2 barridos "
                           "(una real tiene unos diez)")
                .arg(shown)
                .arg(kMaxJpegScans));
        return {};
    }
    if (IsJpeg(*bytes)) {
        JpegDecode jpeg = DecodeJpeg(*bytes);
        switch (jpeg.outcome) {
        case JpegDecode::Outcome::Decoded:
            if (warning && !jpeg.message.isEmpty()) {
                *warning = QStringLiteral("La imagen %1 está dañada o incompleta (%2); se usa lo "
                                          "que se pudo leer de ella")
                               .arg(shown, jpeg.message);
            }
            return ToCardImage(std::move(jpeg.card));
        case JpegDecode::Outcome::Refused:
            ReportFailure(error, errorNumber, 481,
                QStringLiteral("No se puede leer la imagen %1: %2").arg(shown, jpeg.message));
            return {};
        case JpegDecode::Outcome::NotTaken:
            break;
        }
    }
    if (PngChunkRunsPastTheEnd(*bytes)) {
        ReportFailure(error, errorNumber, 481,
            QStringLiteral("No se puede leer la imagen %1: es una PNG dañada (una parte dice ser "
                           "más larga que el archivo)")
                .arg(shown));
        return {};
    }
    // From the bytes already read: the path is not opened a second time.
    QBuffer buffer;
    buffer.setData(*bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    // Pictures are kept as they are stored; the cards have never been turned by EXIF.
    reader.setAutoTransform(false);
    ++g_pictureDecodes;
    QImage picture = reader.read();
    if (picture.isNull()) {
        ReportFailure(error, errorNumber, 481, QStringLiteral("Imagen no válida"));
        return {};
    }
    return ToCardImage(std::move(picture));
}

int CardSurface::pictureDecodes()
{
    return g_pictureDecodes;
}

void CardSurface::setPicture(QImage picture)
{
    // An RGB32 picture is taken with its pixels as they are, so its key names the card's
    // pixels too, even when setting the resolution gave the card a key of its own.
    const bool asItComes = picture.format() == QImage::Format_RGB32;
    const qint64 pictureKey = picture.cacheKey();
    forgetPendingRows();
    m_image = ToCardImage(std::move(picture));
    m_sourceKey = asItComes ? pictureKey : m_image.cacheKey();
    markClean();
}

void CardSurface::restoreCard(const QImage& card)
{
    const std::optional<QRegion> drawn = drawnSince(card);
    if (!drawn) {
        setCard(card);
        return;
    }
    for (const QRect& area : *drawn) {
        const qsizetype offset = qsizetype(area.left()) * 4;
        const qsizetype bytes = qsizetype(area.width()) * 4;
        for (int y = area.top(); y <= area.bottom(); ++y)
            std::memcpy(m_image.scanLine(y) + offset, card.constScanLine(y) + offset, bytes);
    }
    markClean();
}

void CardSurface::restoreCard(const QImage& card, int firstRow)
{
    if (firstRow <= 0 || firstRow >= card.height() || card.format() != QImage::Format_RGB32
        || drawnSince(card)) {
        restoreCard(card);
        return;
    }
    // Zeroed pages the rows above never touch: a card from a kept drawing costs the memory
    // of its box, not of the whole card.
    const qsizetype lineBytes = card.bytesPerLine();
    void* buffer = std::calloc(std::size_t(card.height()) * std::size_t(lineBytes), 1);
    if (!buffer) {
        restoreCard(card);
        return;
    }
    QImage rows(
        static_cast<uchar*>(buffer), card.width(), card.height(), lineBytes, card.format(),
        [](void* data) { std::free(data); }, buffer);
    SetCardResolution(rows);
    forgetPendingRows();
    m_image = std::move(rows);
    m_sourceKey = card.cacheKey();
    markClean();
    m_pending = card;
    m_pendingFirst = firstRow;
    constexpr int kMcu = JpegEncoder::kMcuRowHeight;
    m_taken.assign(std::size_t((card.height() + kMcu - 1) / kMcu), false);
}

void CardSurface::restoreCardOnView(const QImage& card, QImage view)
{
    if (view.size() != card.size() || view.format() != card.format()) {
        restoreCard(card);
        return;
    }
    forgetPendingRows();
    m_image = std::move(view);
    m_sourceKey = card.cacheKey();
    markClean();
}

void CardSurface::takeRows(int top, int bottom) const
{
    if (m_pending.isNull())
        return;
    constexpr int kMcu = JpegEncoder::kMcuRowHeight;
    top = std::max(top, m_pendingFirst);
    bottom = std::min(bottom, m_image.height() - 1);
    const qsizetype lineBytes = m_image.bytesPerLine();
    for (int row = top / kMcu; top <= bottom && row <= bottom / kMcu; ++row) {
        if (m_taken[std::size_t(row)])
            continue;
        m_taken[std::size_t(row)] = true;
        const int first = std::max(row * kMcu, m_pendingFirst);
        const int end = std::min((row + 1) * kMcu, m_image.height());
        // The surface's own buffer, never shared while rows are pending (image() takes them
        // all before anyone can hold a copy): written without detaching it.
        std::memcpy(const_cast<uchar*>(m_image.constScanLine(first)),
            m_pending.constScanLine(first), std::size_t(end - first) * std::size_t(lineBytes));
    }
}

void CardSurface::forgetPendingRows()
{
    m_pending = QImage();
    m_taken.clear();
    m_pendingFirst = 0;
}

const QImage& CardSurface::image() const
{
    if (!m_pending.isNull()) {
        takeRows(m_pendingFirst, m_image.height() - 1);
        m_pending = QImage();
        m_taken.clear();
    }
    return m_image;
}

std::optional<QRegion> CardSurface::drawnSince(const QImage& card) const
{
    if (card.isNull() || card.cacheKey() != m_sourceKey || card.size() != m_image.size()
        || card.format() != m_image.format())
        return std::nullopt;
    return m_drawn;
}

void CardSurface::markDrawn(const QRect& area)
{
    const QRect onCard = area.intersected(m_image.rect());
    if (onCard.isEmpty())
        return;
    takeRows(onCard.top(), onCard.bottom());
    m_drawn += onCard;
}

void CardSurface::markClean()
{
    m_drawn = QRegion();
}

bool CardSurface::loadPicture(const QString& path, QString* error, int* errorNumber)
{
    QImage picture = readPicture(path, error, errorNumber);
    if (picture.isNull())
        return false;
    forgetPendingRows();
    m_image = std::move(picture);
    m_sourceKey = m_image.cacheKey();
    markClean();
    return true;
}

void CardSurface::setFontFace(const QString& face)
{
    m_face = face;
    m_font.setFamily(ResolveFontFamily(face));
    fontChanged();
}

void CardSurface::setFontSize(float points)
{
    m_fontSize = points;
    m_font.setPointSizeF(std::max(points, kMinFontSize));
    fontChanged();
}

void CardSurface::setFontBold(bool bold)
{
    m_font.setBold(bold);
    fontChanged();
}

void CardSurface::setFontItalic(bool italic)
{
    m_font.setItalic(italic);
    fontChanged();
}

void CardSurface::fontChanged()
{
    m_metrics.reset();
    m_cell.reset();
}

const QFontMetrics& CardSurface::metrics() const
{
    if (!m_metrics)
        m_metrics.emplace(m_font, MeasuringDevice());
    return *m_metrics;
}

const CardSurface::TextCell& CardSurface::cell() const
{
    if (m_cell)
        return *m_cell;
    const FontTraits traits = TraitsOfFont(m_font);
    TextCell cell;
    // Points at 96 dpi, as the measuring device and every card have them.
    const double em = m_font.pointSizeF() * 96.0 / 72.0;
    if (traits.cellAscent > 0) {
        cell.ascent = qRound(traits.cellAscent * em);
        cell.height = cell.ascent + qRound(traits.cellDescent * em);
    } else {
        cell.ascent = metrics().ascent();
        cell.height = metrics().height();
    }
    // A real bold's advances are about a sixteenth of an em wider per letter than its
    // regular's, and so are its stems: the outline grows by that much.
    if (traits.thinBold && traits.scalable)
        cell.boldStroke = em / 16;
    cell.strikeTwice = traits.thinBold && !traits.scalable;
    m_cell = cell;
    return *m_cell;
}

double CardSurface::textWidth(const QString& text) const
{
    return PixelsToTwips(metrics().horizontalAdvance(text));
}

double CardSurface::textHeight(const QString&) const
{
    return PixelsToTwips(cell().height);
}

std::int32_t CardSurface::readPixel(double x, double y) const
{
    const int px = TwipsToPixel(x);
    const int py = TwipsToPixel(y);
    if (px < 0 || py < 0 || px >= m_image.width() || py >= m_image.height())
        return -1;
    // A row not yet taken from a restored card is read where it is: a look is no reason to
    // copy its MCU row.
    constexpr int kMcu = JpegEncoder::kMcuRowHeight;
    const bool pending
        = !m_pending.isNull() && py >= m_pendingFirst && !m_taken[std::size_t(py / kMcu)];
    const QImage& rows = pending ? m_pending : m_image;
    const auto* line = reinterpret_cast<const QRgb*>(rows.constScanLine(py));
    return ColorRefFromRgb(line[px]);
}

void CardSurface::setPixel(double x, double y)
{
    const int px = TwipsToPixel(x);
    const int py = TwipsToPixel(y);
    fillPixels(px, py, px, py, RgbFromColorRef(m_drawColor));
    m_x = x;
    m_y = y;
}

void CardSurface::fillPixels(int left, int top, int right, int bottom, QRgb rgb)
{
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, m_image.width() - 1);
    bottom = std::min(bottom, m_image.height() - 1);
    if (left > right || top > bottom)
        return;
    markDrawn(QRect(QPoint(left, top), QPoint(right, bottom)));
    for (int y = top; y <= bottom; ++y) {
        auto* line = reinterpret_cast<QRgb*>(m_image.scanLine(y));
        std::fill(line + left, line + right + 1, rgb);
    }
}

void CardSurface::fillRectangle(double x1, double y1, double x2, double y2, std::int32_t colorRef)
{
    const PixelRect r = ToPixelRect(x1, y1, x2, y2);
    fillPixels(r.left, r.top, r.right, r.bottom, RgbFromColorRef(colorRef));
}

void CardSurface::outlineRectangle(
    double x1, double y1, double x2, double y2, std::int32_t colorRef)
{
    const PixelRect r = ToPixelRect(x1, y1, x2, y2);
    const QRgb rgb = RgbFromColorRef(colorRef);
    const int before = m_lineWidth / 2;
    const int after = m_lineWidth - 1 - before;
    fillPixels(r.left - before, r.top - before, r.right + after, r.top + after, rgb);
    fillPixels(r.left - before, r.bottom - before, r.right + after, r.bottom + after, rgb);
    fillPixels(r.left - before, r.top - before, r.left + after, r.bottom + after, rgb);
    fillPixels(r.right - before, r.top - before, r.right + after, r.bottom + after, rgb);
}

void CardSurface::paintPicture(
    const QImage& picture, double x, double y, double width, double height)
{
    if (picture.isNull() || m_image.isNull())
        return;
    const int left = TwipsToPixel(x);
    const int top = TwipsToPixel(y);
    const int w = TwipsToPixel(x + width) - left;
    const int h = TwipsToPixel(y + height) - top;
    if (w <= 0 || h <= 0)
        return;
    markDrawn(QRect(left, top, w, h));
    QPainter painter(&m_image);
    if (picture.width() == w && picture.height() == h) {
        painter.drawImage(left, top, picture);
    } else {
        painter.drawImage(
            left, top, picture.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
}

void CardSurface::printText(const QString& text)
{
    if (!text.isEmpty() && !m_image.isNull()) {
        const TextCell& textCell = cell();
        const QPoint baseline(TwipsToPixel(m_x), TwipsToPixel(m_y) + textCell.ascent);
        const int stroke = int(std::ceil(textCell.boldStroke)) + (textCell.strikeTwice ? 1 : 0);
        // The glyphs' own bounding box, which reaches past the cell where they do (accents
        // on capitals, italics, overhangs) and covers every pixel the text paints; a few
        // pixels more for the edges of antialiasing and hinting, and for thickened strokes.
        const int margin = 2 + textCell.height / 8;
        const QRect area = metrics().boundingRect(text).translated(baseline).adjusted(
            -margin, -margin, margin + stroke, margin);
        markDrawn(area);
        if (textCell.boldStroke > 0) {
            drawThickened(area, baseline, text);
        } else {
            QPainter painter(&m_image);
            painter.setFont(m_font);
            painter.setPen(QColor::fromRgb(RgbFromColorRef(m_drawColor)));
            painter.drawText(baseline, text);
            // Bitmaps have no outline to thicken: struck again a pixel to the right.
            if (textCell.strikeTwice)
                painter.drawText(baseline + QPoint(1, 0), text);
        }
    }
    m_x = 0;
    m_y += textHeight(text);
}

// The text is drawn into a mask and each stroke widened to the right by the pen's width,
// as a real bold's stems are wider inside its wider advances; the capitals keep their height
// and the letters their baseline (the top of a large call at its default place stays on the
// card). Only the part of the text on the card is drawn.
void CardSurface::drawThickened(const QRect& area, QPoint baseline, const QString& text)
{
    const int stroke = std::max(1, int(std::lround(cell().boldStroke)));
    // What lies up to a stroke left of the card still reaches onto it.
    const QRect visible = area.intersected(m_image.rect());
    const QRect drawn = visible.adjusted(-stroke, 0, 0, 0).intersected(area);
    if (visible.isEmpty())
        return;
    QImage mask(drawn.size(), QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
        QPainter painter(&mask);
        painter.setFont(m_font);
        painter.setPen(Qt::black);
        painter.drawText(baseline - drawn.topLeft(), text);
    }
    const QRgb rgb = RgbFromColorRef(m_drawColor);
    const int red = qRed(rgb);
    const int green = qGreen(rgb);
    const int blue = qBlue(rgb);
    std::vector<quint8> row(drawn.width());
    std::vector<quint8> shifted(drawn.width());
    for (int y = visible.top(); y <= visible.bottom(); ++y) {
        const auto* source = reinterpret_cast<const QRgb*>(mask.constScanLine(y - drawn.top()));
        for (int x = 0; x < drawn.width(); ++x)
            row[x] = quint8(qAlpha(source[x]));
        // The greatest coverage of the `stroke` pixels up to each one, by doubling spans.
        for (int span = 1; span < stroke;) {
            const int step = std::min(span, stroke - span);
            shifted = row;
            for (int x = step; x < drawn.width(); ++x)
                row[x] = std::max(shifted[x], shifted[x - step]);
            span += step;
        }
        auto* line = reinterpret_cast<QRgb*>(m_image.scanLine(y));
        for (int x = visible.left(); x <= visible.right(); ++x) {
            const int alpha = row[x - drawn.left()];
            if (alpha == 0)
                continue;
            const QRgb under = line[x];
            const auto mix = [alpha](int over, int below) {
                return (over * alpha + below * (255 - alpha) + 127) / 255;
            };
            line[x]
                = qRgb(mix(red, qRed(under)), mix(green, qGreen(under)), mix(blue, qBlue(under)));
        }
    }
}

double CardSurface::widthTwips() const
{
    return PixelsToTwips(m_image.width());
}

double CardSurface::heightTwips() const
{
    return PixelsToTwips(m_image.height());
}

} // namespace zavazo
