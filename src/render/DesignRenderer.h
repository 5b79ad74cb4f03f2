#pragma once

#include "design/QslDesign.h"
#include "design/QsoRecord.h"
#include "render/CardSurface.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace zavazo {

// How a card's box is laid out and what it prints beside the contacts: the design's box
// options, the number of data rows, and the station's call (for the QR code).
struct CardBox {
    BoxOptions options;
    int rows = 1;
    QString stationCall;

    bool operator==(const CardBox&) const = default;
};

// The box a design draws for a card of `rows` contacts.
CardBox CardBoxFor(const QslDesign& design, int rows = 1);

// A call sign as the box prints it: with "Ø" for the digit zero when asked.
QString DisplayedCall(const QString& call, bool slashedZero);

// The family the box's texts are drawn in.
QString BoxFamily();
// Every character a fill of `contacts` may print, with repeats: their texts, and what the box
// adds to them ("via", "TNX QSL", "PSE", the notes' joins, "Ø").
QString BoxTexts(const std::vector<CardQso>& contacts);

// What the QR code beside the box holds: the station's and the worked call, then one line
// per contact with its date, time (UTC), band or frequency as the box shows it, and mode.
QString QrCodeText(
    const QString& stationCall, const std::vector<CardQso>& contacts, BandShown bandShown);

// Draws cards: the design on its background (RedrawDesign), the QSO box (DrawQsoBox) and one
// contact into the box (FillQsoData), on a CardSurface of its own.
// One renderer per thread. Only the font-height memo and the badge are shared, both guarded.
// The renderer only draws: it shows nothing and changes no design.
class DesignRenderer {
public:
    // Failure numbers of the redraw, as the program has always reported them.
    static constexpr int kTypeMismatch = 13;
    static constexpr int kFileNotFound = 53;
    static constexpr int kInvalidPropertyValue = 380;
    static constexpr int kInvalidPicture = 481;

    // Font sizes the redraw accepts, in points.
    static constexpr float kMaxFontSize = 2160.0f;

    // FitFontSize tries sizes 1 to kFitLimit and answers kFitLimit + 1 when none is tall
    // enough.
    static constexpr int kFitLimit = 500;

    // Fixed size of the badge beside the box, in twips (113 x 41 pixels).
    static constexpr double kBadgeWidth = 1695;
    static constexpr double kBadgeHeight = 615;

    struct Failure {
        int number = 0;
        QString description;
        // What the user reads: the description, ". Error:", the number and CR LF.
        QString message() const;
        // The background could not be found or read.
        bool isPicture() const { return number == kFileNotFound || number == kInvalidPicture; }
        // "Falta la imagen: NAME", or that it cannot be read; for a failure of the picture.
        QString pictureText(const QString& name) const;
    };

    // What a redraw gives back: nothing failed, or the failure. Read with ok(), never as a
    // truth value, so a failure can't pass for a success.
    struct [[nodiscard]] Result {
        std::optional<Failure> failure;
        // The background was read with damage (see CardSurface::readPicture) and drawn as
        // far as it could be read: for the user to hear of, the card is made all the same.
        QString warning;
        bool ok() const { return !failure; }
    };

    DesignRenderer() = default;

    CardSurface& surface() { return m_surface; }
    const CardSurface& surface() const { return m_surface; }

    // Repaints the card from the design's picture: background, box (titled for SWL when
    // `swl`), then the four texts. An empty ImagePath draws nothing and succeeds. The design
    // is only read: what a failure means to the user is the caller's business (the window
    // resets its design, the batch and the request stop). What was drawn stays.
    // The box has `rows` data rows, one per contact of the card.
    Result RedrawDesign(const QslDesign& design, bool swl = false, int rows = 1);
    // The same with the background already decoded (a batch decodes it once).
    Result RedrawDesign(
        const QslDesign& design, const QImage& background, bool swl = false, int rows = 1);

    // Where the last redraw printed each text (Call, Nombres, Domicilio, Otro), in twips:
    // the text cell's top-left corner and its width and height in the item's font. The
    // editor hit-tests and centres dragged texts with these.
    const std::array<QRectF, 4>& textRects() const { return m_textRects; }
    QRectF textRect(ItemKind kind) const { return m_textRects[static_cast<int>(kind)]; }
    // The width and height in twips of an item's text in its font, measured on this surface.
    // Nothing when the font size is not a usable number.
    std::optional<QSizeF> measureText(const TextItem& item);

    // The empty QSO box in the scheme of the design, with the SWL or QSO title and the badge,
    // and `rows` data rows. A box of several rows that would pass the card's bottom edge is
    // moved up as far as it needs.
    void DrawQsoBox(const QslDesign& design, bool swl = false, int rows = 1);

    // Prints one contact into the box drawn by DrawQsoBox. It reads pixels only to place the
    // texts, so a copy of a redrawn card filled here matches a redraw filled here.
    void FillQsoData(const QsoRecord& record);
    // Prints the contacts of one card into a box drawn for `box` (the first box.rows of
    // them, one per row), with what the box's options add: "via", "TNX"/"PSE", the
    // frequency, "Ø" and the QR code. One contact with the default options prints exactly
    // what FillQsoData(record) prints.
    void FillQsoData(const std::vector<CardQso>& contacts, const CardBox& box);

    // A text the last fill printed, and the cell it belongs in, in twips.
    struct BoxText {
        QString text;
        QRectF rect;
        QRectF cell;
    };
    const std::vector<BoxText>& boxTexts() const { return m_boxTexts; }
    // The rectangle the last drawn box covers, frame, badge and QR area included, in twips.
    const QRectF& boxRect() const { return m_boxRect; }

    // The first size from 1 to 500 whose "Hola" is at least `targetTwips` high, or 501;
    // leaves the surface's font at that size. Heights are remembered per face, bold, italic
    // and size, so only the first call for a font measures anything.
    int FitFontSize(double targetTwips, const QString& face, bool bold, bool italic);
    // The heights measured so far in this process, as bytes for MeasuredHeightsFrom() of
    // another process with the same fonts (a kept drawing carries them, so that a run that
    // finds it measures nothing).
    static QByteArray MeasuredHeights();
    // Adds heights saved by MeasuredHeights() that this process has not measured yet; false,
    // adding nothing, when `bytes` are not such heights.
    static bool MeasuredHeightsFrom(QByteArrayView bytes);

    // The box grid of the current card, in twips: W / 20 and H / 20 - 30.
    double ColumnUnit() const;
    double RowUnit() const;

    // The badge picture (2733 x 774), drawn by the program once.
    static const QImage& badgePicture();

    // The top of a box of `rows` rows on a card of this size, in twips: the first row its
    // texts may reach (the worked call's text cell starts 0.1 row unit above the box).
    static double BoxTop(double heightTwips, int rows);

    // The box grid with its data rows (see DesignRenderer.cpp).
    struct Grid;

private:
    Grid grid(int rows) const;
    Result redraw(const QslDesign& design, QImage background, bool swl, int rows);
    std::optional<Failure> drawDesign(const QslDesign& design, bool swl, int rows);
    void moveTo(double x, double y);
    void printFitted(
        const QString& text, double centre, double y, double maxWidth, const QRectF& cell);
    // `width` when the caller has measured it already.
    void recordText(const QString& text, const QRectF& cell, double width = -1);
    void drawQrCode(const QString& text, const Grid& g);
    std::optional<Failure> setItemFont(const TextItem& item);
    void printAt(const QString& text, double x, double y, bool onBoxColor);

    CardSurface m_surface;
    std::array<QRectF, 4> m_textRects;
    std::int32_t m_boxColor = 0;
    std::int32_t m_letterColor = 0;
    std::vector<BoxText> m_boxTexts;
    QRectF m_boxRect;
};

} // namespace zavazo
