#pragma once

#include <QImage>
#include <QPointF>
#include <QScrollArea>

#include <optional>

namespace zavazo {

class CardCanvas;

// The card at its full pixel size in a scrollable view, or fitted to the window on request.
// Pixel p of the card is twips p * 15 from its top-left corner, whatever the scroll position
// or the scale, so the pointer positions it reports are those the design is written in.
class CardView : public QScrollArea {
    Q_OBJECT

public:
    explicit CardView(QWidget* parent = nullptr);

    // Repaints; the scroll position stays (a card of another size may clamp it).
    void setCard(const QImage& card);
    const QImage& card() const;

    // The whole card in the window (never larger than full size), or full size and scrolled.
    void setFitToWindow(bool fit);
    bool fitToWindow() const { return m_fit; }
    // Screen pixels per card pixel: 1 at full size.
    double scale() const;

    // The widget the card is painted on ("Picture1").
    QWidget* canvas() const;

    // The point of the card under a global screen position, in twips from the card's
    // top-left corner; nothing when the position is not over the visible card.
    std::optional<QPointF> twipsAt(const QPoint& globalPos) const;
    std::optional<QPointF> twipsAt(const QPointF& globalPos) const;

signals:
    // Any pointer move over the card, in twips (the position readouts).
    void pointerMoved(QPointF twips);
    // The view scrolled or was resized.
    void viewChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void updateScale();

    CardCanvas* m_canvas;
    bool m_fit = false;
};

} // namespace zavazo
