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

bool CardSplicer::useLayer(
    const QImage& image, int quality, QString* error, JpegEncoder::Restarts restarts)
{
    if (m_layer && m_layer->isOf(image, quality)
        && m_layer->intervalMcus() == JpegEncoder::restartInterval(image.width(), restarts))
        return true;
    m_layer = JpegLayer::make(image, quality, error, restarts);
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
    // the lines of text and beside them: only the restart intervals with a pixel that really
    // changed are encoded.
    constexpr int kMcu = JpegEncoder::kMcuRowHeight;
    const QImage& base = layer->image();
    const int total = layer->intervalCount();
    const int perRow = layer->rowIntervals();
    // With one interval a row it is the whole row, a partial last MCU included.
    const int pieceWidth = perRow == 1 ? card.width() : layer->intervalMcus() * kMcu;
    m_changed.assign(std::size_t(total), 0);
    for (const QRect& drawnArea : *drawn) {
        const QRect area = drawnArea.intersected(card.rect());
        if (area.isEmpty())
            continue;
        const int firstPiece = area.left() / pieceWidth;
        const int lastPiece = area.right() / pieceWidth;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            char* changed = &m_changed[std::size_t(y / kMcu * perRow)];
            for (int piece = firstPiece; piece <= lastPiece; ++piece) {
                if (changed[piece])
                    continue;
                const int left = std::max(area.left(), piece * pieceWidth);
                const int right = std::min(area.right(), (piece + 1) * pieceWidth - 1);
                if (lineDiffers(card, base, y, QRect(left, y, right - left + 1, 1)))
                    changed[piece] = 1;
            }
        }
    }
    int changedCount = 0;
    int changedRows = 0;
    for (int row = 0; row < layer->mcuRows(); ++row) {
        const auto first = m_changed.begin() + std::ptrdiff_t(row) * perRow;
        const int inRow = int(std::count(first, first + perRow, char(1)));
        changedCount += inRow;
        changedRows += inRow > 0 ? 1 : 0;
    }
    if (changedCount == 0) {
        // Nothing differs: the card's JPEG is the layer's.
        m_lastEncodedRows = 0;
        m_lastEncodedMcus = 0;
        return layer->jpeg();
    }
    if (changedCount > kMaxSplicedShare * total)
        return encodeWhole(whole(), quality, error);

    const bool direct
        = card.format() == QImage::Format_RGB32 || card.format() == QImage::Format_ARGB32;
    const QImage pixels = direct ? card : card.convertToFormat(QImage::Format_RGB32);
    if (pixels.isNull())
        return encodeWhole(whole(), quality, error);

    // The changed intervals, all but those of a partial last MCU row, are gathered into one
    // strip with the card's restart interval, and each of them encodes to the bytes it has
    // in the card: with no padding in either, an MCU's bytes depend on its pixels alone and
    // the markers restart the DC prediction. A partial last row is padded at the card's
    // bottom only, so its intervals come from an encode of that row itself.
    const int stripRows = card.height() % kMcu == 0 ? layer->mcuRows() : layer->mcuRows() - 1;
    m_pieces.clear();
    for (int i = 0; i < stripRows * perRow; ++i) {
        if (m_changed[std::size_t(i)])
            m_pieces.push_back(i);
    }
    const int count = int(m_pieces.size());
    // Whole rows are read in place; intervals are copied side by side, about as many a strip
    // row as the card has (fewer rows are cheaper for libjpeg) but spread evenly over the
    // rows, the slots left over in the last row filled with the last interval again and not
    // used.
    const int stripLines = std::max(1, (count + perRow - 1) / perRow);
    const int perStripRow = std::max(1, (count + stripLines - 1) / stripLines);
    const int stripSlots = (count + perStripRow - 1) / perStripRow * perStripRow;
    const int stripWidth = perStripRow * pieceWidth;
    m_lines.clear();
    if (perRow == 1) {
        for (const int i : m_pieces) {
            for (int y = i * kMcu; y < (i + 1) * kMcu; ++y)
                m_lines.push_back(pixels.constScanLine(y));
        }
    } else if (count > 0) {
        const std::size_t slotBytes = std::size_t(pieceWidth) * 4;
        const std::size_t lineBytes = slotBytes * std::size_t(perStripRow);
        m_stripPixels.resize(lineBytes * std::size_t(stripSlots / perStripRow) * kMcu);
        for (int slot = 0; slot < stripSlots; ++slot) {
            const int i = m_pieces[std::size_t(std::min(slot, count - 1))];
            const int top = i / perRow * kMcu;
            const qsizetype offset = qsizetype(i % perRow) * qsizetype(slotBytes);
            uchar* to = m_stripPixels.data() + std::size_t(slot / perStripRow) * kMcu * lineBytes
                + std::size_t(slot % perStripRow) * slotBytes;
            for (int y = top; y < top + kMcu; ++y, to += lineBytes)
                std::memcpy(to, pixels.constScanLine(y) + offset, slotBytes);
        }
        for (std::size_t at = 0; at < m_stripPixels.size(); at += lineBytes)
            m_lines.push_back(m_stripPixels.data() + at);
    }

    m_out.clear();
    m_out.reserve(std::size_t(layer->jpeg().size()) + 4096);
    append(m_out, layer->header());
    int copiedUpTo = 0;
    // Appends the encoded interval `at` (its entropy-coded bytes without a marker) after the
    // layer's intervals before it, and the marker that follows it in the card.
    const auto place = [&](int at, QByteArrayView data) {
        append(m_out, layer->intervals(copiedUpTo, at));
        append(m_out, data);
        if (at + 1 < total) {
            m_out.push_back(kMarker);
            m_out.push_back(static_cast<char>(kRst0 + at % 8));
        }
        copiedUpTo = at + 1;
    };
    // Entropy-coded bytes of piece k of an encode split into `pieces`, without its marker.
    const auto piece = [this](QByteArrayView jpeg, int k, int pieces) {
        const qsizetype begin = m_strip.starts[std::size_t(k)];
        const qsizetype end = m_strip.starts[std::size_t(k) + 1] - (k + 1 < pieces ? 2 : 0);
        return jpeg.sliced(begin, end - begin);
    };
    if (count > 0) {
        const QByteArrayView strip = m_encoder.encodeLines(m_lines.data(), int(m_lines.size()),
            stripWidth, quality, nullptr, perRow == 1 ? 0 : layer->intervalMcus());
        if (strip.isEmpty() || !FindJpegIntervals(strip, stripSlots, &m_strip))
            return encodeWhole(whole(), quality, error);
        for (int k = 0; k < count; ++k)
            place(m_pieces[std::size_t(k)], piece(strip, k, stripSlots));
    }
    const int lastRowStart = stripRows * perRow;
    if (lastRowStart < total
        && std::count(m_changed.begin() + lastRowStart, m_changed.end(), char(1)) > 0) {
        const int top = stripRows * kMcu;
        const QByteArrayView tail = m_encoder.encode(
            pixels, quality, nullptr, top, card.height() - top, layer->restarts());
        if (tail.isEmpty() || !FindJpegIntervals(tail, perRow, &m_strip))
            return encodeWhole(whole(), quality, error);
        for (int k = 0; k < perRow; ++k) {
            if (m_changed[std::size_t(lastRowStart + k)])
                place(lastRowStart + k, piece(tail, k, perRow));
        }
    }
    append(m_out, layer->intervals(copiedUpTo, total));
    m_out.push_back(kMarker);
    m_out.push_back(kEoi);

    m_lastEncodedRows = changedRows;
    m_lastEncodedMcus = changedCount * layer->intervalMcus();
    m_lastSpliced = true;
    return QByteArrayView(m_out.data(), qsizetype(m_out.size()));
}

QByteArrayView CardSplicer::encodeWhole(const QImage& card, int quality, QString* error)
{
    constexpr int kMcu = JpegEncoder::kMcuRowHeight;
    m_lastEncodedRows = card.isNull() ? 0 : (card.height() + kMcu - 1) / kMcu;
    m_lastEncodedMcus = m_lastEncodedRows * ((card.width() + kMcu - 1) / kMcu);
    return m_encoder.encode(card, quality, error, 0, -1, restartsFor(card));
}

JpegEncoder::Restarts CardSplicer::restartsFor(const QImage& card) const
{
    if (m_layer && m_layer->image().size() == card.size())
        return m_layer->restarts();
    return JpegEncoder::Restarts::Rows;
}

} // namespace zavazo
