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
// MCUs in a strip row of changed MCUs (libjpeg takes pictures up to 65 500 pixels wide).
constexpr std::size_t kStripMcus = 1024;

// Entropy-coded bytes of interval k of `jpeg`, cut into `intervals` at `found`, without the
// marker after it.
QByteArrayView IntervalBytes(const JpegIntervals& found, QByteArrayView jpeg, int k, int intervals)
{
    const qsizetype begin = found.starts[std::size_t(k)];
    const qsizetype end = found.starts[std::size_t(k) + 1] - (k + 1 < intervals ? 2 : 0);
    return jpeg.sliced(begin, end - begin);
}

bool LineDiffers(const QImage& card, const QImage& layer, int y, const QRect& columns)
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
    // Per MCU row, the columns drawn on: the only ones that may differ.
    m_drawnColumns.assign(std::size_t(layer->mcuRows()), { card.width(), -1 });
    for (const QRect& drawnArea : *drawn) {
        const QRect area = drawnArea.intersected(card.rect());
        if (area.isEmpty())
            continue;
        for (int row = area.top() / kMcu; row <= area.bottom() / kMcu; ++row) {
            auto& [left, right] = m_drawnColumns[std::size_t(row)];
            left = std::min(left, area.left());
            right = std::max(right, area.right());
        }
        const int firstPiece = area.left() / pieceWidth;
        const int lastPiece = area.right() / pieceWidth;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            char* changed = &m_changed[std::size_t(y / kMcu * perRow)];
            for (int piece = firstPiece; piece <= lastPiece; ++piece) {
                if (changed[piece])
                    continue;
                const int left = std::max(area.left(), piece * pieceWidth);
                const int right = std::min(area.right(), (piece + 1) * pieceWidth - 1);
                if (LineDiffers(card, base, y, QRect(left, y, right - left + 1, 1)))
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
    // With a marker at each MCU row, each changed row gets only its changed MCUs encoded; on
    // two cores, for one card in a program just started, whole rows shared between the cores
    // take less time (nothing to find, copy or read back).
    const bool byMcus = perRow == 1 && layer->scan() != nullptr && !m_twoCores;
    // Whole rows are read in place; intervals are copied side by side, about as many a strip
    // row as the card has (fewer rows are cheaper for libjpeg) but spread evenly over the
    // rows, the slots left over in the last row filled with the last interval again and not
    // used.
    const int stripLines = std::max(1, (count + perRow - 1) / perRow);
    const int perStripRow = std::max(1, (count + stripLines - 1) / stripLines);
    const int stripSlots = (count + perStripRow - 1) / perStripRow * perStripRow;
    const int stripWidth = perStripRow * pieceWidth;
    m_lines.clear();
    if (perRow == 1 && !byMcus) {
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
    int encodedMcus = changedCount * layer->intervalMcus();
    if (count > 0 && byMcus) {
        if (!encodeMcuRows(pixels, *layer, quality))
            return only(encodeWhole(whole(), quality, error));
        encodedMcus = m_lastEncodedMcus;
        for (std::size_t k = 0; k < m_pieces.size(); ++k)
            place(m_pieces[k], m_rowBytes[k]);
    } else if (count > 0) {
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
            place(m_pieces[std::size_t(k)], IntervalBytes(m_strip, firstStrip, k, firstSlots));
        for (int k = firstSlots; k < count; ++k)
            place(m_pieces[std::size_t(k)],
                IntervalBytes(m_secondStrip, second.strip, k - firstSlots, second.pieces));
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
                place(lastRowStart + k, IntervalBytes(m_strip, tail, k, perRow));
        }
    }
    if (copiedUpTo < total)
        m_parts.push_back(layer->intervals(copiedUpTo, total));
    m_parts.push_back(QByteArrayView(kEndOfImage, 2));

    m_lastEncodedRows = changedRows;
    m_lastEncodedMcus = encodedMcus;
    m_lastSpliced = true;
    return m_parts;
}

// Each changed row's new bits are the layer's up to its first changed MCU, the changed MCUs
// and the one after them (whose DC is coded against the last changed one) encoded anew, and
// the layer's again after them, padded to a byte as an encoder ends an interval. An MCU's
// coefficients depend on its own pixels alone, and the DC of each span's first MCU is coded
// against the MCU left of it, which goes before it in the strip (a mid-grey MCU, whose DC is
// zero, for a span at the row's start, coded as after a marker). The strip is encoded as one
// interval and cut at its MCUs.
bool CardSplicer::encodeMcuRows(const QImage& pixels, const JpegLayer& layer, int quality)
{
    constexpr int kMcu = JpegEncoder::kMcuRowHeight;
    constexpr int kMcuBytes = kMcu * 4;
    const QImage& base = layer.image();
    const int width = pixels.width();
    const int rowMcus = (width + kMcu - 1) / kMcu;
    // Where the last MCU of a row is partial and the picture's blocks end halfway through it,
    // the encoder codes its right blocks as no more than the DC of those left of them, not
    // as pixels: a row that changes there is encoded whole, as a picture of its own.
    const bool padsWithBlocks = width % kMcu != 0 && (width + 7) / 8 % 2 != 0;
    m_spans.clear();
    m_wholeRows.clear();
    m_rowBytes.assign(m_pieces.size(), {});
    m_lastEncodedMcus = 0;
    std::size_t mcus = 0;
    for (const int row : m_pieces) {
        // The first and last MCU with a changed pixel, among the columns drawn on: a line
        // that differs there is looked at an MCU at a time from either end.
        const auto [left, right] = m_drawnColumns[std::size_t(row)];
        int first = rowMcus;
        int last = -1;
        for (int y = row * kMcu; y < (row + 1) * kMcu && left <= right; ++y) {
            const uchar* card = pixels.constScanLine(y);
            const uchar* drawn = base.constScanLine(y);
            const auto differs = [&](int mcu) {
                const int from = std::max(left, mcu * kMcu);
                const int to = std::min(right, mcu * kMcu + kMcu - 1);
                return std::memcmp(
                           card + from * 4, drawn + from * 4, std::size_t(to - from + 1) * 4)
                    != 0;
            };
            if (std::memcmp(card + left * 4, drawn + left * 4, std::size_t(right - left + 1) * 4)
                == 0)
                continue;
            for (int mcu = left / kMcu; mcu < first; ++mcu) {
                if (differs(mcu)) {
                    first = mcu;
                    break;
                }
            }
            for (int mcu = right / kMcu; mcu > last; --mcu) {
                if (differs(mcu)) {
                    last = mcu;
                    break;
                }
            }
        }
        // A row whose MCUs' bits are not known is encoded whole.
        if (last < first || layer.mcuBits(row).empty()) {
            first = 0;
            last = rowMcus - 1;
        }
        const McuSpan span { row, first, std::min(last + 1, rowMcus - 1) };
        if (padsWithBlocks && span.to == rowMcus - 1) {
            m_wholeRows.push_back(row);
            m_lastEncodedMcus += rowMcus;
            continue;
        }
        m_spans.push_back(span);
        m_lastEncodedMcus += span.to - span.from + 1;
        mcus += std::size_t(span.to - span.from + 2);
    }
    if (!m_wholeRows.empty()) {
        // One strip of the whole rows, each its own interval.
        m_lines.clear();
        for (const int row : m_wholeRows) {
            for (int y = row * kMcu; y < (row + 1) * kMcu; ++y)
                m_lines.push_back(pixels.constScanLine(y));
        }
        if (!m_rowEncoder)
            m_rowEncoder = std::make_unique<JpegEncoder>();
        const int count = int(m_wholeRows.size());
        const QByteArrayView strip
            = encodeStrip(*m_rowEncoder, m_strip, 0, int(m_lines.size()), width, quality, 0, count);
        if (strip.isEmpty())
            return false;
        std::size_t at = 0;
        for (int k = 0; k < count; ++k) {
            while (m_pieces[at] != m_wholeRows[std::size_t(k)])
                ++at;
            m_rowBytes[at] = IntervalBytes(m_strip, strip, k, count);
        }
    }
    if (m_spans.empty())
        return true;

    // The strip: each span after the MCU left of it, in rows of at most kStripMcus MCUs, the
    // last MCUs grey. Mid-grey's samples are 128 in every component, its DC zero.
    constexpr QRgb kGrey = 0xFF808080u;
    McuStrip& strip = m_mcuStrip;
    const std::size_t perLine = std::min<std::size_t>(mcus, kStripMcus);
    const std::size_t stripLines = (mcus + perLine - 1) / perLine;
    const std::size_t lineBytes = perLine * kMcuBytes;
    strip.pixels.resize(lineBytes * stripLines * kMcu);
    std::size_t slot = 0;
    // MCU `mcu` of MCU row `row` into the next slot; a grey one with no row.
    const auto put = [&](int row, int mcu) {
        uchar* to = strip.pixels.data() + (slot / perLine * kMcu) * lineBytes
            + slot % perLine * kMcuBytes;
        ++slot;
        for (int y = 0; y < kMcu; ++y, to += lineBytes) {
            auto* line = reinterpret_cast<QRgb*>(to);
            if (row < 0) {
                std::fill(line, line + kMcu, kGrey);
                continue;
            }
            const auto* source
                = reinterpret_cast<const QRgb*>(pixels.constScanLine(row * kMcu + y)) + mcu * kMcu;
            // A partial MCU at the right edge is padded with its last column, as an encoder
            // pads the picture.
            const int inside = std::min(kMcu, width - mcu * kMcu);
            if (inside == kMcu) {
                std::memcpy(line, source, kMcuBytes);
            } else {
                std::copy(source, source + inside, line);
                std::fill(line + inside, line + kMcu, source[inside - 1]);
            }
        }
    };
    for (const McuSpan& span : m_spans) {
        put(span.from > 0 ? span.row : -1, span.from - 1);
        for (int mcu = span.from; mcu <= span.to; ++mcu)
            put(span.row, mcu);
    }
    while (slot < perLine * stripLines)
        put(-1, 0);
    strip.lines.clear();
    for (std::size_t at = 0; at < strip.pixels.size(); at += lineBytes)
        strip.lines.push_back(strip.pixels.data() + at);
    const QByteArrayView jpeg = m_encoder.encodeLines(strip.lines.data(), int(strip.lines.size()),
        int(perLine) * kMcu, quality, nullptr, JpegEncoder::kNoRestarts);
    if (jpeg.isEmpty() || !FindJpegIntervals(jpeg, 1, &strip.found))
        return false;
    const QByteArrayView data
        = jpeg.sliced(strip.found.starts[0], strip.found.starts[1] - strip.found.starts[0]);
    UnstuffJpegData(data, &strip.unstuffed);
    if (!FindMcuBits(*layer.scan(), strip.unstuffed, int(mcus), &strip.bits))
        return false;

    // Each row: the layer's bits before the span, the span's from the strip, the layer's after.
    if (m_rowWriters.size() < m_spans.size())
        m_rowWriters.resize(m_spans.size());
    std::size_t at = 0;
    std::size_t piece = 0;
    for (std::size_t k = 0; k < m_spans.size(); ++k) {
        const McuSpan& span = m_spans[k];
        const std::size_t newFirst = at + 1;
        const std::size_t newEnd = newFirst + std::size_t(span.to - span.from + 1);
        at = newEnd;
        JpegBitWriter& writer = m_rowWriters[k];
        writer.clear();
        if (span.from > 0 || span.to + 1 < rowMcus) {
            QByteArrayView row = layer.intervals(span.row, span.row + 1);
            if (span.row + 1 < layer.mcuRows())
                row.chop(2);
            UnstuffJpegData(row, &strip.row);
        }
        const std::span<const quint32> kept = layer.mcuBits(span.row);
        if ((span.from > 0 && !writer.copy(strip.row, 0, kept[std::size_t(span.from)]))
            || !writer.copy(strip.unstuffed, strip.bits[newFirst], strip.bits[newEnd])
            || (span.to + 1 < rowMcus
                && !writer.copy(
                    strip.row, kept[std::size_t(span.to) + 1], kept[std::size_t(rowMcus)])))
            return false;
        while (m_pieces[piece] != span.row)
            ++piece;
        m_rowBytes[piece] = writer.finish();
    }
    return true;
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
