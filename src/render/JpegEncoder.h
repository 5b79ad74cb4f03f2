#pragma once

#include <QByteArrayView>
#include <QImage>
#include <QString>

#include <memory>

namespace zavazo {

// One JPEG compressor with the settings every card is written with: 4:2:0, the fast integer
// DCT and the standard Huffman tables (as the cards have always been encoded), and a restart
// marker after every MCU row. With the markers each row's entropy-coded bytes depend on that
// row's pixels alone, which is what lets a batch encode only the rows its contact changed
// (CardSplicer); they cost well under 0.1 % of the file. The compressor and its output buffer
// are kept between images. One per thread.
class JpegEncoder {
public:
    // Pixel rows of one MCU row at 4:2:0.
    static constexpr int kMcuRowHeight = 16;

    JpegEncoder();
    ~JpegEncoder();
    JpegEncoder(const JpegEncoder&) = delete;
    JpegEncoder& operator=(const JpegEncoder&) = delete;

    // The JPEG of rows [firstRow, firstRow + rowCount) of `image` as a picture of their own
    // (rowCount < 0: down to the last row), quality clamped to 1..100. RGB32 and ARGB32 are
    // read in place, alpha ignored; other formats are converted first. The bytes stay valid
    // until the next call. Empty, with the reason in `error`, on failure.
    QByteArrayView encode(const QImage& image, int quality, QString* error = nullptr,
        int firstRow = 0, int rowCount = -1);

    // libjpeg's compressor and buffers; its callbacks, outside the class, reach it too.
    struct State;

private:
    std::unique_ptr<State> m_state;
};

} // namespace zavazo
