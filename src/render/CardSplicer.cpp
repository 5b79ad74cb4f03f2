#include "render/CardSplicer.h"

#include "render/AnotherCore.h"
#include "render/CardSurface.h"

#include <algorithm>
#include <cstring>

namespace zavazo {

namespace {

// RST0 to RST7, and EOI.
constexpr char kRestartMarkers[]
    = "\xFF\xD0\xFF\xD1\xFF\xD2\xFF\xD3\xFF\xD4\xFF\xD5\xFF\xD6\xFF\xD7";
constexpr char kEndOfImage[] = "\xFF\xD9";
// Strip rows (of 16 lines) from which a card's encode on two cores pays for the thread.
constexpr int kLinesToSplit = 4;

bool lineDiffers(const QImage& card, const QImage& layer, int y, const QRect& columns)
{
    const qsizetype offset = qsizetype(columns.left()) * 4;
    return std::memcmp(card.constScanLine(y) + offset, layer.constScanLine(y) + offset,
               std::size_t(columns.width()) * 4)
        != 0;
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
    return joined(encodePieces(surface, quality, error));
}

std::span<const QByteArrayView> CardSplicer::encodePieces(
    const CardSurface& surface, int quality, QString* error)
{
    std::optional<QRegion> drawn;
    if (m_layer)
        drawn = surface.drawnSince(m_layer->image());
    // Spliced, only the MCU rows with something drawn on are read: the surface need not
    // have copied the others from its drawing. Encoded whole, it must have.
    return splice(surface.drawnImage(), quality, drawn, error, &surface);
}

QByteArrayView CardSplicer::encode(
    const QImage& card, int quality, const std::optional<QRegion>& drawn, QString* error)
{
    return joined(splice(card, quality, drawn, error, nullptr));
}

QByteArrayView CardSplicer::joined(std::span<const QByteArrayView> pieces)
{
    if (pieces.size() == 1)
        return pieces.front();
    m_out.clear();
    for (const QByteArrayView piece : pieces)
        m_out.insert(m_out.end(), piece.begin(), piece.end());
    return QByteArrayView(m_out.data(), qsizetype(m_out.size()));
}

std::span<const QByteArrayView> CardSplicer::splice(const QImage& card, int quality,
    const std::optional<QRegion>& drawn, QString* error, const CardSurface* surface)
{
    const auto whole = [&]() -> const QImage& { return surface ? surface->image() : card; };
    m_lastSpliced = false;
    const JpegLayer* layer = m_layer.get();
    if (!drawn || !layer || card.isNull() || card.size() != layer->image().size()
        || card.format() != layer->image().format() || card.depth() != 32
        || std::clamp(quality, 1, 100) != layer->quality())
        return only(encodeWhole(whole(), quality, error));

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
        return only(layer->jpeg());
    }
    if (changedCount > kMaxSplicedShare * total)
        return only(encodeWhole(whole(), quality, error));

    const bool direct
        = card.format() == QImage::Format_RGB32 || card.format() == QImage::Format_ARGB32;
    const QImage pixels = direct ? card : card.convertToFormat(QImage::Format_RGB32);
    if (pixels.isNull())
        return only(encodeWhole(whole(), quality, error));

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

    // The card is the layer's bytes with the new intervals in their places, handed over as
    // pieces: a copy into one buffer would touch a card's worth of fresh memory.
    m_parts.clear();
    m_parts.push_back(layer->header());
    int copiedUpTo = 0;
    // Adds the encoded interval `at` (its entropy-coded bytes without a marker) after the
    // layer's intervals before it, and the marker that follows it in the card.
    const auto place = [&](int at, QByteArrayView data) {
        if (copiedUpTo < at)
            m_parts.push_back(layer->intervals(copiedUpTo, at));
        m_parts.push_back(data);
        if (at + 1 < total)
            m_parts.push_back(QByteArrayView(kRestartMarkers + 2 * (at % 8), 2));
        copiedUpTo = at + 1;
    };
    // Entropy-coded bytes of piece k of an encode split into `pieces`, without its marker.
    const auto piece = [](const JpegIntervals& found, QByteArrayView jpeg, int k, int pieces) {
        const qsizetype begin = found.starts[std::size_t(k)];
        const qsizetype end = found.starts[std::size_t(k) + 1] - (k + 1 < pieces ? 2 : 0);
        return jpeg.sliced(begin, end - begin);
    };
    if (count > 0) {
        const int restartMcus = perRow == 1 ? 0 : layer->intervalMcus();
        const int stripLinesTotal = int(m_lines.size()) / kMcu;
        const int slotsPerLine = stripSlots / stripLinesTotal;
        // Split, the calling thread takes the larger half: the other starts a little later.
        const int firstLines = m_twoCores && stripLinesTotal >= kLinesToSplit
            ? (stripLinesTotal + 1) / 2
            : stripLinesTotal;
        const int firstSlots = firstLines * slotsPerLine;
        struct Second {
            CardSplicer* splicer;
            int firstLine, lineCount, width, quality, restartMcus, pieces;
            QByteArrayView strip {};
        } second { this, firstLines * kMcu, (stripLinesTotal - firstLines) * kMcu, stripWidth,
            quality, restartMcus, stripSlots - firstSlots };
        const auto encodeSecond = [](void* data) -> void* {
            auto* job = static_cast<Second*>(data);
            job->strip = job->splicer->encodeStrip(*job->splicer->m_secondEncoder,
                job->splicer->m_secondStrip, job->firstLine, job->lineCount, job->width,
                job->quality, job->restartMcus, job->pieces);
            return nullptr;
        };
        pthread_t thread {};
        bool threaded = false;
        if (firstLines < stripLinesTotal) {
            if (!m_secondEncoder)
                m_secondEncoder = std::make_unique<JpegEncoder>();
            threaded = StartOnAnotherCore(encodeSecond, &second, false, &thread);
        }
        const QByteArrayView firstStrip = encodeStrip(
            m_encoder, m_strip, 0, firstLines * kMcu, stripWidth, quality, restartMcus, firstSlots);
        if (threaded)
            ::pthread_join(thread, nullptr);
        else if (firstLines < stripLinesTotal)
            encodeSecond(&second);
        if (firstStrip.isEmpty() || (firstLines < stripLinesTotal && second.strip.isEmpty()))
            return only(encodeWhole(whole(), quality, error));
        for (int k = 0; k < std::min(count, firstSlots); ++k)
            place(m_pieces[std::size_t(k)], piece(m_strip, firstStrip, k, firstSlots));
        for (int k = firstSlots; k < count; ++k)
            place(m_pieces[std::size_t(k)],
                piece(m_secondStrip, second.strip, k - firstSlots, second.pieces));
    }
    const int lastRowStart = stripRows * perRow;
    if (lastRowStart < total
        && std::count(m_changed.begin() + lastRowStart, m_changed.end(), char(1)) > 0) {
        const int top = stripRows * kMcu;
        // An encoder of its own: the strips' bytes are pieces of the card until it is written.
        if (!m_tailEncoder)
            m_tailEncoder = std::make_unique<JpegEncoder>();
        const QByteArrayView tail = m_tailEncoder->encode(
            pixels, quality, nullptr, top, card.height() - top, layer->restarts());
        if (tail.isEmpty() || !FindJpegIntervals(tail, perRow, &m_strip))
            return only(encodeWhole(whole(), quality, error));
        for (int k = 0; k < perRow; ++k) {
            if (m_changed[std::size_t(lastRowStart + k)])
                place(lastRowStart + k, piece(m_strip, tail, k, perRow));
        }
    }
    if (copiedUpTo < total)
        m_parts.push_back(layer->intervals(copiedUpTo, total));
    m_parts.push_back(QByteArrayView(kEndOfImage, 2));

    m_lastEncodedRows = changedRows;
    m_lastEncodedMcus = changedCount * layer->intervalMcus();
    m_lastSpliced = true;
    return m_parts;
}

QByteArrayView CardSplicer::encodeStrip(JpegEncoder& encoder, JpegIntervals& found, int firstLine,
    int lineCount, int width, int quality, int restartMcus, int pieces)
{
    const QByteArrayView strip = encoder.encodeLines(
        m_lines.data() + firstLine, lineCount, width, quality, nullptr, restartMcus);
    if (strip.isEmpty() || !FindJpegIntervals(strip, pieces, &found))
        return {};
    return strip;
}

std::span<const QByteArrayView> CardSplicer::only(QByteArrayView jpeg)
{
    m_parts.assign(jpeg.isEmpty() ? 0 : 1, jpeg);
    return m_parts;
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
