#include "render/CardSplicer.h"

#include "render/CardSurface.h"

#include <algorithm>
#include <cstring>

namespace zavazo {

namespace {

constexpr char kMarker = static_cast<char>(0xFF);
constexpr int kRst0 = 0xD0;
constexpr char kEoi = static_cast<char>(0xD9);

bool lineDiffers(const QImage& card, const QImage& layer, int y, const QRect& columns)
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
    std::optional<QRegion> drawn;
    if (m_layer)
        drawn = surface.drawnSince(m_layer->image());
    // Spliced, only the MCU rows with something drawn on are read: the surface need not
    // have copied the others from its drawing. Encoded whole, it must have.
    return encode(surface.drawnImage(), quality, drawn, error, &surface);
}

QByteArrayView CardSplicer::encode(
    const QImage& card, int quality, const std::optional<QRegion>& drawn, QString* error)
{
    return encode(card, quality, drawn, error, nullptr);
}

QByteArrayView CardSplicer::encode(const QImage& card, int quality,
    const std::optional<QRegion>& drawn, QString* error, const CardSurface* surface)
{
    const auto whole = [&]() -> const QImage& { return surface ? surface->image() : card; };
    m_lastSpliced = false;
    const JpegLayer* layer = m_layer.get();
    if (!drawn || !layer || card.isNull() || card.size() != layer->image().size()
        || card.format() != layer->image().format() || card.depth() != 32
        || std::clamp(quality, 1, 100) != layer->quality())
        return encodeWhole(whole(), quality, error);

    // What was drawn is generous (a text's whole cell and more) and spans the gaps between
    // the lines of text: only the MCU rows with a pixel that really changed are encoded,
    // each run of them as a strip of its own.
    constexpr int kMcu = JpegEncoder::kMcuRowHeight;
    const QImage& base = layer->image();
    const int total = layer->mcuRows();
    m_changed.assign(std::size_t(total), 0);
    for (const QRect& drawnArea : *drawn) {
        const QRect area = drawnArea.intersected(card.rect());
        for (int y = area.top(); y <= area.bottom(); ++y) {
            char& changed = m_changed[std::size_t(y / kMcu)];
            if (!changed && lineDiffers(card, base, y, area))
                changed = 1;
        }
    }
    m_runs.clear();
    int changedRows = 0;
    for (int row = 0; row < total; ++row) {
        if (!m_changed[std::size_t(row)])
            continue;
        ++changedRows;
        if (!m_runs.empty() && m_runs.back().second == row)
            ++m_runs.back().second;
        else
            m_runs.emplace_back(row, row + 1);
    }
    if (m_runs.empty()) {
        // Nothing differs: the card's JPEG is the layer's.
        m_lastEncodedRows = 0;
        return layer->jpeg();
    }
    if (changedRows > kMaxSplicedShare * total)
        return encodeWhole(whole(), quality, error);

    m_out.clear();
    m_out.reserve(std::size_t(layer->jpeg().size()) + 4096);
    append(m_out, layer->header());
    int copiedUpTo = 0;
    for (const auto& [first, end] : m_runs) {
        append(m_out, layer->rows(copiedUpTo, first));
        // The strip is a picture of its own: only its entropy-coded rows are used, the
        // header (with the card's height) is the layer's.
        const int count = end - first;
        const int firstPixel = first * kMcu;
        const int pixelRows = std::min(card.height(), end * kMcu) - firstPixel;
        const QByteArrayView strip
            = m_encoder.encode(card, quality, nullptr, firstPixel, pixelRows);
        if (strip.isEmpty() || !FindJpegRows(strip, count, &m_strip))
            return encodeWhole(whole(), quality, error);
        const qsizetype stripStart = m_strip.headerSize;
        const qsizetype at = qsizetype(m_out.size()) - stripStart;
        append(m_out, strip.sliced(stripStart, m_strip.rows.back() - stripStart));
        // The strip counts its markers from RST0; in the card they go on from the rows above.
        for (int k = 0; k + 1 < count; ++k)
            m_out[std::size_t(at + m_strip.rows[std::size_t(k) + 1] - 1)]
                = static_cast<char>(kRst0 + (first + k) % 8);
        if (end < total) {
            m_out.push_back(kMarker);
            m_out.push_back(static_cast<char>(kRst0 + (end - 1) % 8));
        }
        copiedUpTo = end;
    }
    append(m_out, layer->rows(copiedUpTo, total));
    m_out.push_back(kMarker);
    m_out.push_back(kEoi);

    m_lastEncodedRows = changedRows;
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
