#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QRect>
#include <QRegion>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace zavazo {

// Colour references are 0x00BBGGRR (red in the low byte), as designs store them.
QRgb RgbFromColorRef(std::int32_t colorRef);
std::int32_t ColorRefFromRgb(QRgb rgb);

// The card as the renderer draws it: a picture of the background's own pixel size with the
// drawing operations the design, the box and the data fill need, all positions in twips.
// It keeps a drawing state (font, colour, line width, text position) that carries over from
// one operation to the next and is never restored. Not shared between threads: a worker
// makes its own surface and starts it from a copy of a finished card (setCard).
class CardSurface {
public:
    CardSurface();

    // Reads a picture file as the card takes it: decided by content, not by name; without
    // EXIF rotation; converted to RGB32 (transparent parts on white) at 96 dpi. On failure
    // returns a null image, with `errorNumber` 53 when the file is missing and 481 when it
    // is not a picture, is not a regular file, is larger than kMaxPictureFileSize or is a
    // JPEG with hundreds of scans. A JPEG read with damage (cut short) gives its picture
    // and says so in *warning, naming the file.
    static QImage readPicture(const QString& path, QString* error = nullptr,
        int* errorNumber = nullptr, QString* warning = nullptr);
    // How many times this process has handed a picture's pixels to a decoder (either one):
    // no picture is ever decoded twice, which the tests check with this.
    static int pictureDecodes();

    // The surface takes the picture's pixel size; whatever was drawn before is gone. The
    // pixels are shared until the first drawing copies them (none when passed as an rvalue).
    void setPicture(QImage picture);
    // On failure the surface keeps what it held.
    bool loadPicture(const QString& path, QString* error = nullptr, int* errorNumber = nullptr);
    // Continues from a card composed elsewhere (the batch redraws once and fills copies).
    void setCard(QImage card) { setPicture(std::move(card)); }
    // Puts back, from `card`, the rows drawn on since the surface last took `card` whole or
    // was restored from it: the same pixels as setCard(card) without copying the rows
    // nothing touched. Any other card (other pixels, size or format) is taken whole.
    void restoreCard(const QImage& card);
    // The same for a card whose rows above `firstRow` are not its own (a drawing kept on
    // disk holds only the rows of its box): taken whole, the rows from `firstRow` down are
    // `card`'s, and the rows above are black. Nothing may be drawn there; the caller checks
    // with drawnSince. The rows are copied an MCU row (JpegEncoder::kMcuRowHeight) at a
    // time when first drawn on or read, so a card touches the memory of the rows its
    // contact fills, not of the whole box.
    void restoreCard(const QImage& card, int firstRow);
    // The same on `view`, the surface's own image of `card`'s size and format holding
    // `card`'s rows from its first kept row down (a copy-on-write mapping of where they are
    // stored): drawn on in place, nothing copied. Another size or format takes `card` whole.
    void restoreCardOnView(const QImage& card, QImage view);
    // What was painted since the surface took `card` whole or was restored from it: the
    // rectangles drawn, in pixels, within the card (empty when nothing was). Every pixel
    // outside them is still `card`'s. Kept as a region rather than one bounding rectangle:
    // the box's texts cover a small part of the box, and each card copies back and compares
    // only that part. Nothing when the surface's card does not come from `card`'s pixels, so
    // a stale `card` can never pass for the source.
    std::optional<QRegion> drawnSince(const QImage& card) const;

    void setFontFace(const QString& face);
    // Points at 96 dpi; sizes below kMinFontSize are drawn at kMinFontSize.
    void setFontSize(float points);
    void setFontBold(bool bold);
    void setFontItalic(bool italic);
    const QString& fontFace() const { return m_face; }
    float fontSize() const { return m_fontSize; }
    bool fontBold() const { return m_font.bold(); }
    bool fontItalic() const { return m_font.italic(); }

    // In twips, whole pixels: width of `text`, and the height of the current font's text
    // cell (its line height), internal leading included.
    double textWidth(const QString& text) const;
    double textHeight(const QString& text = QString()) const;

    // The colour reference at a point, or -1 outside the card.
    std::int32_t readPixel(double x, double y) const;
    // Paints one pixel in the drawing colour (when on the card) and moves the text position
    // there in any case.
    void setPixel(double x, double y);

    void setDrawColor(std::int32_t colorRef) { m_drawColor = colorRef; }
    std::int32_t drawColor() const { return m_drawColor; }
    // Pixels; the pen straddles the edge, the extra pixel of an even width going outwards
    // on the top and left edges.
    void setLineWidth(int pixels) { m_lineWidth = pixels < 1 ? 1 : pixels; }
    int lineWidth() const { return m_lineWidth; }

    // Both corners are included; corners may come in any order.
    void fillRectangle(double x1, double y1, double x2, double y2, std::int32_t colorRef);
    void outlineRectangle(double x1, double y1, double x2, double y2, std::int32_t colorRef);

    // Stretched into the rectangle (x, y)-(x + width, y + height), smooth scaling.
    void paintPicture(const QImage& picture, double x, double y, double width, double height);

    // Top-left of the text cell at the text position, transparent background; then the text
    // position goes to the left edge of the next line. An empty text only moves it.
    void printText(const QString& text);

    double currentX() const { return m_x; }
    double currentY() const { return m_y; }

    double widthTwips() const;
    double heightTwips() const;
    const QImage& image() const;
    // The card without the rows restoreCard(card, firstRow) has not copied yet (black
    // there): every MCU row with something drawn since is whole. What CardSplicer reads
    // when it encodes only those rows.
    const QImage& drawnImage() const { return m_image; }

    static constexpr float kMinFontSize = 0.1f;

private:
    // The current font's text cell and how its bold is drawn, in pixels.
    struct TextCell {
        int ascent = 0;
        int height = 0;
        // A bold whose face has regular strokes is thickened: outlines widened by this many
        // pixels, bitmaps struck twice.
        double boldStroke = 0;
        bool strikeTwice = false;
    };

    const QFontMetrics& metrics() const;
    const TextCell& cell() const;
    void fontChanged();
    void drawThickened(const QRect& area, QPoint baseline, const QString& text);
    void fillPixels(int left, int top, int right, int bottom, QRgb rgb);
    void markDrawn(const QRect& area);
    void markClean();
    // Copies the MCU rows holding pixel rows [top, bottom] from the card restoreCard(card,
    // firstRow) left to copy, those not copied yet.
    void takeRows(int top, int bottom) const;
    void forgetPendingRows();

    QImage m_image;
    QFont m_font;
    QString m_face;
    float m_fontSize = 8.25f;
    std::int32_t m_drawColor = 0;
    int m_lineWidth = 1;
    double m_x = 0;
    double m_y = 0;
    mutable std::optional<QFontMetrics> m_metrics;
    mutable std::optional<TextCell> m_cell;
    // Drawn on since the last whole card or restore, clipped to the card.
    QRegion m_drawn;
    // The cacheKey of the pixels the surface last took whole or was restored from: an image
    // keeps its key only while nobody changes its pixels.
    qint64 m_sourceKey = 0;
    // The card restoreCard(card, firstRow) took, while some of its rows from m_pendingFirst
    // down are not copied yet; which MCU rows are (by index from the top).
    mutable QImage m_pending;
    mutable std::vector<bool> m_taken;
    int m_pendingFirst = 0;
};

} // namespace zavazo
