/*
 * Encodes a picture once and indexes its bytes by restart interval, so that cards can reuse the
 * pieces. FindJpegIntervals walks the marker segments up to SOS, then scans the entropy-coded data
 * for restart markers and EOI, recording where each interval starts. make encodes and then cuts;
 * fromEncoded tries both restart styles. cut checks that the interval count matches the image's
 * MCU grid. With one interval per row, it also prepares per-row MCU bit offsets, which mcuBits
 * fills lazily under a per-row once_flag.
 */
#include "render/JpegLayer.h"

#include "render/JpegEncoder.h"

#include <algorithm>
#include <cstring>

namespace zavazo {

namespace {

constexpr unsigned char kMarker = 0xFF;
constexpr unsigned char kRst0 = 0xD0;
constexpr unsigned char kEoi = 0xD9;
constexpr unsigned char kSos = 0xDA;

} // namespace

bool FindJpegIntervals(QByteArrayView jpeg, int count, JpegIntervals* intervals)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(jpeg.data());
    const qsizetype size = jpeg.size();
    // The data must start with SOI, and any file shorter than one marker segment is rejected.
    if (count < 1 || size < 4 || bytes[0] != kMarker || bytes[1] != 0xD8)
        return false;
    // Marker segments up to the scan: FF, code, two length bytes that count themselves.
    qsizetype at = 2;
    for (;;) {
        if (at + 4 > size || bytes[at] != kMarker)
            return false;
        const unsigned char code = bytes[at + 1];
        // The big-endian length includes its own two bytes, so the next marker lies at at + 2 +
        // length.
        const qsizetype length = bytes[at + 2] << 8 | bytes[at + 3];
        if (length < 2)
            return false;
        at += 2 + length;
        if (code == kSos)
            break;
    }
    intervals->headerSize = at;
    // starts[0] is the first entropy-coded byte, just past the SOS segment.
    intervals->starts.assign(1, at);
    intervals->starts.reserve(static_cast<std::size_t>(count) + 1);
    for (;;) {
        const void* found = std::memchr(bytes + at, kMarker, static_cast<std::size_t>(size - at));
        if (!found)
            return false;
        at = static_cast<const unsigned char*>(found) - bytes;
        if (at + 1 >= size)
            return false;
        const unsigned char code = bytes[at + 1];
        // A stuffed 0xFF 0x00 pair is data, so both bytes are skipped.
        if (code == 0x00) {
            at += 2;
            continue;
        }
        const int interval = static_cast<int>(intervals->starts.size()) - 1;
        if (code == kEoi) {
            intervals->starts.push_back(at);
            // Success needs exactly `count` intervals, and EOI must be the file's last two bytes.
            return interval == count - 1 && at + 2 == size;
        }
        // Interval i must end with RST(i % 8); for example, interval 9 ends with 0xFF 0xD1. A
        // marker after the last interval fails.
        if (code != kRst0 + interval % 8 || interval >= count - 1)
            return false;
        at += 2;
        intervals->starts.push_back(at);
    }
}

std::shared_ptr<const JpegLayer> JpegLayer::make(
    const QImage& image, int quality, QString* error, JpegEncoder::Restarts restarts)
{
    JpegEncoder encoder;
    const QByteArrayView jpeg = encoder.encode(image, quality, error, 0, -1, restarts);
    if (jpeg.isEmpty())
        return nullptr;
    // Copied because the bytes belong to the local encoder, which is destroyed on return.
    auto layer = cut(image, quality, jpeg.toByteArray(), restarts);
    if (!layer && error)
        *error = QStringLiteral("la imagen codificada no tiene las marcas de reinicio esperadas");
    return layer;
}

std::shared_ptr<const JpegLayer> JpegLayer::fromEncoded(
    const QImage& image, int quality, QByteArray jpeg)
{
    // The markers say which style it was encoded with.
    if (auto rows = cut(image, quality, jpeg, JpegEncoder::Restarts::Rows))
        return rows;
    // Rows is tried first; a width where both styles give whole-row intervals is accepted there.
    return cut(image, quality, std::move(jpeg), JpegEncoder::Restarts::Intervals);
}

std::shared_ptr<const JpegLayer> JpegLayer::cut(
    const QImage& image, int quality, QByteArray jpeg, JpegEncoder::Restarts restarts)
{
    if (image.isNull())
        return nullptr;
    constexpr int kMcu = JpegEncoder::kMcuRowHeight;
    std::shared_ptr<JpegLayer> layer(new JpegLayer);
    layer->m_image = image;
    layer->m_quality = std::clamp(quality, 1, 100);
    layer->m_jpeg = std::move(jpeg);
    layer->m_mcuRows = (image.height() + kMcu - 1) / kMcu;
    layer->m_intervalMcus = JpegEncoder::restartInterval(image.width(), restarts);
    // A width whose intervals would be whole rows is encoded the same either way.
    layer->m_rowIntervals = (image.width() + kMcu - 1) / kMcu / layer->m_intervalMcus;
    layer->m_restarts = layer->m_rowIntervals == 1 ? JpegEncoder::Restarts::Rows
                                                   : JpegEncoder::Restarts::Intervals;
    // For example, height 100 gives 7 MCU rows, so with Rows exactly 7 intervals are required.
    if (!FindJpegIntervals(
            layer->m_jpeg, layer->m_mcuRows * layer->m_rowIntervals, &layer->m_intervals))
        return nullptr;
    if (layer->m_rowIntervals == 1) {
        auto scan = std::make_unique<JpegScan>();
        if (ReadJpegScan(layer->header(), scan.get())) {
            layer->m_scan = std::move(scan);
            layer->m_rowMcus = (image.width() + kMcu - 1) / kMcu;
            // Each row gets m_rowMcus + 1 offsets: the start of every MCU plus the end of the last
            // one.
            layer->m_mcuBits.resize(std::size_t(layer->m_mcuRows) * (layer->m_rowMcus + 1));
            // One flag per row lets concurrent threads share the layer while each row is decoded
            // only once.
            layer->m_rowFound = std::make_unique<std::once_flag[]>(std::size_t(layer->m_mcuRows));
            layer->m_rowKnown.assign(std::size_t(layer->m_mcuRows), 0);
        }
    }
    return layer;
}

bool JpegLayer::isOf(const QImage& image, int quality) const
{
    // cacheKey is compared together with size, format and clamped quality.
    return image.cacheKey() == m_image.cacheKey() && image.size() == m_image.size()
        && image.format() == m_image.format() && std::clamp(quality, 1, 100) == m_quality;
}

std::span<const quint32> JpegLayer::mcuBits(int row) const
{
    if (!m_scan || row < 0 || row >= m_mcuRows)
        return {};
    const std::size_t width = std::size_t(m_rowMcus) + 1;
    std::call_once(m_rowFound[std::size_t(row)], [&] {
        QByteArrayView data = intervals(row, row + 1);
        // Drops the row's trailing restart marker; the last row has none, since starts[count] is
        // the EOI position.
        if (row + 1 < m_mcuRows)
            data.chop(2);
        std::vector<unsigned char> unstuffed;
        UnstuffJpegData(data, &unstuffed);
        std::vector<quint32> found;
        if (FindMcuBits(*m_scan, unstuffed, m_rowMcus, &found)) {
            std::copy(found.begin(), found.end(), m_mcuBits.begin() + std::ptrdiff_t(row * width));
            m_rowKnown[std::size_t(row)] = 1;
        }
    });
    // A row whose search failed stays unknown, and call_once never retries it, so it always
    // returns empty.
    if (!m_rowKnown[std::size_t(row)])
        return {};
    return std::span<const quint32>(m_mcuBits).subspan(std::size_t(row) * width, width);
}

QByteArrayView JpegLayer::intervals(int first, int end) const
{
    const auto& starts = m_intervals.starts;
    // end is exclusive; starts[end] may be the EOI offset.
    return QByteArrayView(m_jpeg).sliced(starts[static_cast<std::size_t>(first)],
        starts[static_cast<std::size_t>(end)] - starts[static_cast<std::size_t>(first)]);
}

} // namespace zavazo
