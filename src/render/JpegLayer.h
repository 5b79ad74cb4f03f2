#pragma once

#include "render/JpegBits.h"
#include "render/JpegEncoder.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QString>

#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace zavazo {

// Where the restart intervals of a JpegEncoder picture lie in its bytes: starts[i] is where
// interval i's entropy-coded bytes begin, starts[count] where the closing EOI marker is.
// Interval i < count - 1 ends with its restart marker, the two bytes before starts[i + 1].
struct JpegIntervals {
    qsizetype headerSize = 0; // SOI up to and with the SOS segment
    std::vector<qsizetype> starts;
};

// Splits `jpeg` at its restart markers; false unless it is one scan of exactly `count`
// intervals with markers RST0..RST7 in turn between them (what JpegEncoder writes). Stuffed
// 0xFF 0x00 pairs are data.
bool FindJpegIntervals(QByteArrayView jpeg, int count, JpegIntervals* intervals);

// A picture encoded once by JpegEncoder and cut into one piece per restart interval: the
// part all the cards of a run share (the drawn design), which CardSplicer copies around the
// intervals a card changes. It keeps a shared copy of the pixels it was encoded from, so it
// always matches them. Immutable once made: threads share one.
class JpegLayer {
public:
    // Nothing, with the reason in `error`, when `image` cannot be encoded.
    static std::shared_ptr<const JpegLayer> make(const QImage& image, int quality,
        QString* error = nullptr, JpegEncoder::Restarts restarts = JpegEncoder::Restarts::Rows);

    // A layer whose encode was made earlier (kept on disk): `jpeg` must be JpegEncoder's
    // encode of `image` at `quality`, with either restart style; nothing when it is not one
    // scan of the image's intervals.
    static std::shared_ptr<const JpegLayer> fromEncoded(
        const QImage& image, int quality, QByteArray jpeg);

    // Made from these very pixels (the same cacheKey, so unchanged since) at this quality.
    bool isOf(const QImage& image, int quality) const;

    const QImage& image() const { return m_image; }
    int quality() const { return m_quality; }
    int mcuRows() const { return m_mcuRows; }
    // Restart intervals in each MCU row, and MCUs in each interval.
    int rowIntervals() const { return m_rowIntervals; }
    int intervalMcus() const { return m_intervalMcus; }
    int intervalCount() const { return static_cast<int>(m_intervals.starts.size()) - 1; }
    // The restart style the layer was encoded with: its cards are encoded with it too.
    JpegEncoder::Restarts restarts() const { return m_restarts; }

    // The layer's own JPEG, what JpegEncoder writes for its image.
    QByteArrayView jpeg() const { return m_jpeg; }
    // SOI up to and with the SOS segment: the header of every card of the layer's size.
    QByteArrayView header() const { return QByteArrayView(m_jpeg).first(m_intervals.headerSize); }
    // The entropy-coded bytes of intervals [first, end) (in the scan's order, row by row)
    // with the restart markers after them (none after the picture's last interval).
    QByteArrayView intervals(int first, int end) const;

    // With a restart marker at each MCU row only: the scan's tables, and where each MCU of MCU
    // row `row` begins in the row's bits and where its last one ends (FindMcuBits), so that a
    // card may take the bits of the MCUs it leaves unchanged from here. Found the first time
    // a row is asked for, on whichever thread asks. Nothing when they cannot be found.
    const JpegScan* scan() const { return m_scan.get(); }
    std::span<const quint32> mcuBits(int row) const;

private:
    JpegLayer() = default;
    static std::shared_ptr<const JpegLayer> cut(
        const QImage& image, int quality, QByteArray jpeg, JpegEncoder::Restarts restarts);

    QImage m_image;
    int m_quality = 0;
    int m_mcuRows = 0;
    int m_rowIntervals = 0;
    int m_intervalMcus = 0;
    JpegEncoder::Restarts m_restarts = JpegEncoder::Restarts::Rows;
    QByteArray m_jpeg;
    JpegIntervals m_intervals;
    std::unique_ptr<const JpegScan> m_scan;
    int m_rowMcus = 0;
    // Per MCU row, m_rowMcus + 1 offsets, found once (m_rowFound) and then read only.
    mutable std::vector<quint32> m_mcuBits;
    mutable std::unique_ptr<std::once_flag[]> m_rowFound;
    mutable std::vector<char> m_rowKnown;
};

} // namespace zavazo
