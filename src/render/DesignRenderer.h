#pragma once

#include "design/QslDesign.h"
#include "qso/QsoRecord.h"
#include "render/CardSurface.h"

#include <QImage>
#include <QString>

#include <optional>

namespace zavazo {

class Platform;

// A position or size of the design read as a single-precision number. Positions are held as
// the text the editor or the file gave them; both "." and "," are taken as the decimal
// separator, so a design reads the same whatever the machine's locale. Nothing for an empty,
// non-numeric, infinite or out-of-range text.
std::optional<float> readDesignNumber(const QString& text);

// Draws cards: the design on its background (RedrawDesign), the QSO box (DrawQsoBox) and one
// contact into the box (FillQsoData), on a CardSurface of its own.
// One renderer per thread. Only the font-height memo and the badge are shared, both guarded;
// the platform is only called to report a failed redraw, and may be null (nothing is shown,
// the failure is kept in lastFailure()).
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
        // What the user reads: the description, "Error:", the number and CR LF.
        QString message() const;
    };

    explicit DesignRenderer(Platform* platform = nullptr);

    CardSurface& surface() { return m_surface; }
    const CardSurface& surface() const { return m_surface; }

    // Repaints the card from the design's picture: background, box, then the four texts.
    // An empty ImagePath draws nothing and succeeds. On a failure the design is reset, one
    // error message goes to the platform and false comes back; what was drawn stays.
    bool RedrawDesign(QslDesign& design);
    // The same with the background already decoded (a batch decodes it once).
    bool RedrawDesign(QslDesign& design, const QImage& background);

    // The empty QSO box in the scheme of the design, with the SWL or QSO title and the badge.
    void DrawQsoBox(const QslDesign& design);

    // Prints one contact into the box drawn by DrawQsoBox. It reads pixels only to place the
    // texts, so a copy of a redrawn card filled here matches a redraw filled here.
    void FillQsoData(const QsoRecord& record);

    // The first size from 1 to 500 whose "Hola" is at least `targetTwips` high, or 501;
    // leaves the surface's font at that size. Heights are remembered per face, bold, italic
    // and size, so only the first call for a font measures anything.
    int FitFontSize(double targetTwips, const QString& face, bool bold, bool italic);

    // The box grid of the current card, in twips: W / 20 and H / 20 - 30.
    double ColumnUnit() const;
    double RowUnit() const;

    const std::optional<Failure>& lastFailure() const { return m_lastFailure; }

    // The badge picture (2733 x 774), drawn by the program once.
    static const QImage& badgePicture();

private:
    bool redraw(QslDesign& design, QImage background);
    std::optional<Failure> drawDesign(const QslDesign& design);
    bool fail(QslDesign& design, Failure failure);
    void printAt(const QString& text, double x, double y, bool onBoxColor);

    Platform* m_platform;
    CardSurface m_surface;
    std::int32_t m_boxColor = 0;
    std::int32_t m_letterColor = 0;
    std::optional<Failure> m_lastFailure;
};

} // namespace zavazo
