#include "render/CardSplicer.h"

#include "render/CardSurface.h"

#include <algorithm>
#include <cstring>

namespace zavazo {

namespace {

constexpr char kMarker = static_cast<char>(0xFF);
constexpr int kRst0 = 0xD0;
constexpr char kEoi = static_cast<char>(0xD9);

bool rowDiffers(const QImage& card, const QImage& layer, int y, const QRect& columns)
{
    const qsizetype offset = qsizetype(columns.left()) * 4;
    return std::memcmp(card.constScanLine(y) + offset, layer.constScanLine(y) + offset,
               std::size_t(columns.width()) * 4)
        != 0;
}

void append(std::vector<char>& out, QByteArrayView bytes)
{
    out.insert(out.end(), bytes.begin(), bytes.end());
}

} // namespace

bool CardSplicer::useLayer(const QImage& image, int quality, QString* error)
{
    if (m_layer && m_layer->isOf(image, quality))
        return true;
    m_layer = JpegLayer::make(image, quality, error);
    return m_layer != nullptr;
}

QByteArrayView CardSplicer::encode(const CardSurface& surface, int quality, QString* error)
{
    std::optional<QRect> drawn;
    if (m_layer)
        drawn = surface.drawnSince(m_layer->image());
    return encode(surface.image(), quality, drawn, error);
}

QByteArrayView CardSplicer::encode(
    const QImage& card, int quality, const std::optional<QRect>& drawn, QString* error)
{
    m_lastSpliced = false;
    const JpegLayer* layer = m_layer.get();
    if (!drawn || !layer || card.isNull() || card.size() != layer->image().size()
        || card.format() != layer->image().format() || card.depth() != 32
        || std::clamp(quality, 1, 100) != layer->quality())
        return encodeWhole(card, quality, error);

    // The band as drawn is generous (a text's whole cell and more); the rows that really
    // changed are usually fewer MCU rows.
    const QImage& base = layer->image();
    const QRect area = drawn->intersected(card.rect());
    int top = area.top();
    int bottom = area.bottom();
    while (top <= bottom && !rowDiffers(card, base, top, area))
        ++top;
    while (bottom >= top && !rowDiffers(card, base, bottom, area))
        --bottom;
    if (area.isEmpty() || top > bottom) {
        // Nothing differs: the card's JPEG is the layer's.
        m_lastEncodedRows = 0;
        return layer->jpeg();
    }

    constexpr int kMcu = JpegEncoder::kMcuRowHeight;
    const int first = top / kMcu;
    const int end = bottom / kMcu + 1;
    const int count = end - first;
    const int total = layer->mcuRows();
    if (count > kMaxSplicedShare * total)
        return encodeWhole(card, quality, error);

    // The strip is a picture of its own: only its entropy-coded rows are used, the header
    // (with the card's height) is the layer's.
    const int firstPixel = first * kMcu;
    const int pixelRows = std::min(card.height(), end * kMcu) - firstPixel;
    const QByteArrayView strip = m_encoder.encode(card, quality, nullptr, firstPixel, pixelRows);
    if (strip.isEmpty() || !FindJpegRows(strip, count, &m_strip))
        return encodeWhole(card, quality, error);

    const QByteArrayView header = layer->header();
    const QByteArrayView above = layer->rows(0, first);
    const QByteArrayView below = layer->rows(end, total);
    const qsizetype stripStart = m_strip.headerSize;
    const qsizetype stripEnd = m_strip.rows.back();
    m_out.clear();
    m_out.reserve(
        std::size_t(header.size() + above.size() + (stripEnd - stripStart) + 2 + below.size() + 2));
    append(m_out, header);
    append(m_out, above);
    const qsizetype at = qsizetype(m_out.size()) - stripStart;
    append(m_out, strip.sliced(stripStart, stripEnd - stripStart));
    // The strip counts its markers from RST0; in the card they go on from the rows above.
    for (int k = 0; k + 1 < count; ++k)
        m_out[std::size_t(at + m_strip.rows[std::size_t(k) + 1] - 1)]
            = static_cast<char>(kRst0 + (first + k) % 8);
    if (end < total) {
        m_out.push_back(kMarker);
        m_out.push_back(static_cast<char>(kRst0 + (end - 1) % 8));
    }
    append(m_out, below);
    m_out.push_back(kMarker);
    m_out.push_back(kEoi);

    m_lastEncodedRows = count;
    m_lastSpliced = true;
    return QByteArrayView(m_out.data(), qsizetype(m_out.size()));
}

QByteArrayView CardSplicer::encodeWhole(const QImage& card, int quality, QString* error)
{
    m_lastEncodedRows = card.isNull()
        ? 0
        : (card.height() + JpegEncoder::kMcuRowHeight - 1) / JpegEncoder::kMcuRowHeight;
    return m_encoder.encode(card, quality, error);
}

} // namespace zavazo
