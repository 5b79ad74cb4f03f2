#pragma once

#include <QByteArrayView>
#include <QImage>
#include <QString>

#include <memory>

namespace zavazo {

// One JPEG compressor with the settings every card is written with: 4:2:0, the fast integer
// DCT and the standard Huffman tables (as the cards have always been encoded), and a restart
// marker at the start of every MCU row, or after every few MCUs (restartInterval). With the
// markers each interval's entropy-coded bytes depend on its own 16-pixel-high block of
// pixels alone, which is what lets a batch encode only the intervals its contact changed
// (CardSplicer). The compressor and its output buffer are kept between images. One per
// thread.
class JpegEncoder {
public:
    // Pixel rows of one MCU row at 4:2:0.
    static constexpr int kMcuRowHeight = 16;

    // Where the restart markers go. Rows: at each MCU row, as cards have always been written.
    // Intervals: every few MCUs as well, for cards whose contacts cover much of the card's
    // height (several contacts on one card), where copying the unchanged parts of each row
    // pays; the markers cost about 2 % of the file.
    enum class Restarts { Rows, Intervals };

    // The MCUs between two restart markers in a picture `width` pixels wide. With Intervals a
    // divisor of the MCUs of a row near kRestartTarget, so that every row starts an interval,
    // or the whole row when no such divisor exists or the last MCU of a row is partial (its
    // padding is only encoded alike at the picture's right edge).
    static int restartInterval(int width, Restarts restarts = Restarts::Rows);
    static constexpr int kRestartTarget = 8;

    JpegEncoder();
    ~JpegEncoder();
    JpegEncoder(const JpegEncoder&) = delete;
    JpegEncoder& operator=(const JpegEncoder&) = delete;

    // The JPEG of rows [firstRow, firstRow + rowCount) of `image` as a picture of their own
    // (rowCount < 0: down to the last row), quality clamped to 1..100. RGB32 and ARGB32 are
    // read in place, alpha ignored; other formats are converted first. The bytes stay valid
    // until the next call. Empty, with the reason in `error`, on failure.
    QByteArrayView encode(const QImage& image, int quality, QString* error = nullptr,
        int firstRow = 0, int rowCount = -1, Restarts restarts = Restarts::Rows);

    // The JPEG of a picture `width` pixels wide whose pixel rows (RGB32) are at `lines`, with a
    // restart marker after every `restartMcus` MCUs (0: every MCU row; kNoRestarts: none)
    // whatever the width: a strip of pieces gathered from elsewhere, each restart interval of
    // it encoding to the bytes the piece has in its own picture.
    static constexpr int kNoRestarts = -1;
    QByteArrayView encodeLines(const unsigned char* const* lines, int lineCount, int width,
        int quality, QString* error = nullptr, int restartMcus = 0);

    // libjpeg's compressor and buffers; its callbacks, outside the class, reach it too.
    struct State;

private:
    std::unique_ptr<State> m_state;
};

} // namespace zavazo
