#pragma once

#include "render/JpegBits.h"
#include "render/JpegEncoder.h"
#include "render/JpegLayer.h"

#include <QByteArrayView>
#include <QImage>
#include <QRegion>
#include <QString>

#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace zavazo {

class CardSurface;

// Encodes the cards of a run that all start from one picture (the drawn design) and differ
// from it in a few places: only the restart intervals (a few MCUs of one MCU row each, see
// JpegEncoder::restartInterval) where a pixel changed are encoded, together in one strip,
// the others are copied from the picture's own encode (a JpegLayer) and the restart markers
// of the new intervals renumbered to their place. The result is byte for byte JpegEncoder's encode
// of the whole card; whenever that cannot be guaranteed (no layer, another size, quality or format,
// a card not known to come from the layer, a band over most of the card) the card is
// encoded whole. One per thread; the layer may be shared between threads.
class CardSplicer {
public:
    // Keeps the current layer when it was made from these very pixels at this quality, else
    // makes a new one. False, with the reason, when the image cannot be encoded: the cards
    // are then encoded whole.
    bool useLayer(const QImage& image, int quality, QString* error = nullptr,
        JpegEncoder::Restarts restarts = JpegEncoder::Restarts::Rows);
    // A layer made elsewhere (one for all the workers of a batch).
    void useLayer(std::shared_ptr<const JpegLayer> layer) { m_layer = std::move(layer); }
    const std::shared_ptr<const JpegLayer>& layer() const { return m_layer; }

    // The JPEG of the surface's card at `quality`, spliced when the surface says its card is
    // the layer's image with only some rows drawn on since (CardSurface::drawnSince). The
    // bytes stay valid until the next call; empty, with the reason, on failure.
    QByteArrayView encode(const CardSurface& surface, int quality, QString* error = nullptr);
    // The same JPEG as pieces to be written one after another (most of them the layer's own
    // bytes), valid until the next call; none, with the reason, on failure.
    std::span<const QByteArrayView> encodePieces(
        const CardSurface& surface, int quality, QString* error = nullptr);
    // The same for a card whose pixels outside `drawn` are the layer's image's; nothing
    // stands for "any pixel may differ". MCU rows inside `drawn` whose pixels turn out equal
    // to the layer's are not encoded either.
    QByteArrayView encode(const QImage& card, int quality, const std::optional<QRegion>& drawn,
        QString* error = nullptr);

    // With `on`, a card's changed intervals (whole MCU rows with a marker at each row) are
    // encoded in two strips at once, the second on a thread on another core, rather than only
    // the changed MCUs of each row on the calling thread: for a program that makes one card
    // and has nothing else to do meanwhile (a logging program's request), where finding,
    // copying and reading back the MCUs costs more than the whole rows on two cores. The
    // threads of a batch, which already take every core, leave it off. The bytes are the same
    // either way.
    void setEncodeOnTwoCores(bool on) { m_twoCores = on; }

    // How the last card was made: the MCU rows it changed (encoded whole or in part), the
    // MCUs encoded for it, and whether the others came from the layer (false: encoded whole,
    // or the layer's own bytes when nothing differed).
    int lastEncodedRows() const { return m_lastEncodedRows; }
    int lastEncodedMcus() const { return m_lastEncodedMcus; }
    bool lastSpliced() const { return m_lastSpliced; }

    // A card with more than this share of its intervals changed is encoded whole: the copy
    // would save too little to be worth it.
    static constexpr double kMaxSplicedShare = 0.75;

private:
    // With the layer's restart style when the card is of its size, else the cards' usual one.
    QByteArrayView encodeWhole(const QImage& card, int quality, QString* error);
    JpegEncoder::Restarts restartsFor(const QImage& card) const;
    // `card` as the surface has drawn it (see CardSurface::drawnImage), whose whole image
    // the surface gives when the card is encoded whole; `card` itself without a surface.
    std::span<const QByteArrayView> splice(const QImage& card, int quality,
        const std::optional<QRegion>& drawn, QString* error, const CardSurface* surface);
    // `jpeg` as the only piece (none when it is empty).
    std::span<const QByteArrayView> only(QByteArrayView jpeg);
    // The pieces in one buffer (the piece itself when there is one).
    QByteArrayView joined(std::span<const QByteArrayView> pieces);

    // The JPEG of strip lines [firstLine, firstLine + lineCount) as a picture of their own,
    // by `encoder`, with its `pieces` intervals found; empty on failure.
    QByteArrayView encodeStrip(JpegEncoder& encoder, JpegIntervals& found, int firstLine,
        int lineCount, int width, int quality, int restartMcus, int pieces);

    // With a marker at each MCU row only, a changed row's MCUs [from, to] are encoded anew and
    // the others' bits taken from the layer (see encodeMcuRows).
    struct McuSpan {
        int row = 0;
        int from = 0;
        int to = 0;
    };
    // A strip of MCUs from several rows, one after another with no marker between them, each
    // span after the MCU left of it (whose DC its first is coded against).
    struct McuStrip {
        std::vector<uchar> pixels;
        std::vector<const uchar*> lines;
        JpegIntervals found;
        std::vector<unsigned char> unstuffed;
        std::vector<quint32> bits;
        // The unstuffed bytes of the row a span is in.
        std::vector<unsigned char> row;
    };
    // The new bytes of the changed rows of m_pieces (all but a partial last MCU row) in
    // m_rowBytes, and the MCUs encoded in m_lastEncodedMcus; false when they cannot be made.
    bool encodeMcuRows(const QImage& pixels, const JpegLayer& layer, int quality);

    std::shared_ptr<const JpegLayer> m_layer;
    JpegEncoder m_encoder;
    JpegIntervals m_strip;
    bool m_twoCores = false;
    // The second strip's, made the first time a card is split, and a partial last MCU row's.
    std::unique_ptr<JpegEncoder> m_secondEncoder;
    JpegIntervals m_secondStrip;
    std::unique_ptr<JpegEncoder> m_tailEncoder;
    std::vector<std::pair<int, int>> m_drawnColumns;
    std::vector<McuSpan> m_spans;
    // The rows encoded whole instead, by an encoder of their own, and each changed row's new
    // bytes, in m_pieces' order.
    std::vector<int> m_wholeRows;
    std::unique_ptr<JpegEncoder> m_rowEncoder;
    std::vector<QByteArrayView> m_rowBytes;
    McuStrip m_mcuStrip;
    std::vector<JpegBitWriter> m_rowWriters;
    // Per interval of the last card: whether it changed; the changed ones in the strip, and
    // the strip's pixel rows (and pixels, when copied).
    std::vector<char> m_changed;
    std::vector<int> m_pieces;
    std::vector<const uchar*> m_lines;
    std::vector<uchar> m_stripPixels;
    std::vector<QByteArrayView> m_parts;
    std::vector<char> m_out;
    int m_lastEncodedRows = 0;
    int m_lastEncodedMcus = 0;
    bool m_lastSpliced = false;
};

} // namespace zavazo
