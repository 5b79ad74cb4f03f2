#pragma once

#include <QHash>
#include <QObject>
#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <QSizeF>

#include <optional>

#include "design/QslDesign.h"

class QLineEdit;
class QWidget;

namespace zavazo {

class CardView;
class DesignDocument;
class DesignRenderer;

// Where a dragged text goes: its cell's top-left corner, so that a text `size` twips large is
// centred on the pointer. Half a width or height can be .5; nothing is clamped.
QPointF CentredTextPosition(const QPointF& pointer, const QSizeF& size);

// Placing a text by dragging from its text box onto the card. A press of the left button
// alone on a box, then a move beyond the start distance, starts a drag of that box's item;
// every move over the card centres the item's text on the pointer, and the release ends
// it. The moves of one drag are one undo step.
//
// A text can also be dragged on the card itself: a press on the rectangle where the last
// redraw printed it (the topmost text where two overlap), then a move beyond the start
// distance, moves it with the pointer, keeping the point that was pressed under the pointer.
// A press elsewhere on the card does nothing. The pointer is an open hand over a text that
// can be dragged and a closed hand while it is dragged. A text whose box is disabled (no
// picture) is not dragged from the card either.
//
// Qt hands the pressed widget the implicit mouse grab, so the box keeps getting the moves
// with their global positions while the pointer is over the card; a filter on the boxes is
// all it takes, without QDrag (which does not report every move on every display server).
// A press without a move is left alone, so a click still puts the caret in the box.
class DragController : public QObject {
    Q_OBJECT

public:
    DragController(DesignDocument& document, DesignRenderer& renderer, const CardView& cardView,
        QObject* parent = nullptr);
    ~DragController() override;

    // The box whose drags move `item`.
    void addSource(QLineEdit* box, ItemKind item);

    bool dragging() const { return m_dragging; }

    // The topmost text printed at a point of the card (twips) whose box is enabled.
    std::optional<ItemKind> draggableTextAt(const QPointF& twips) const;

signals:
    // The pointer over the card during a drag, in twips (the box holds the mouse, so the card
    // sees none of these moves itself).
    void pointerOverCard(QPointF twips);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool cardEvent(QEvent* event);
    void showHoverPointer(const QPointF& globalPos);
    void start(ItemKind item);
    void moveTo(const QPointF& globalPos);
    void finish();
    void setPointerShape(Qt::CursorShape shape);

    DesignDocument& m_document;
    DesignRenderer& m_renderer;
    const CardView& m_cardView;
    // The widget the card is painted on, where texts are dragged on the card itself.
    QPointer<QWidget> m_canvas;
    QHash<QObject*, ItemKind> m_sources;
    // A left press that may become a drag, on this box, at this global position.
    QObject* m_pressedOn = nullptr;
    QPointF m_pressPos;
    // For a press on a text of the card: that text, and the pressed point's distance from
    // its corner, in twips, kept under the pointer while it moves.
    ItemKind m_cardItem = ItemKind::Call;
    std::optional<QPointF> m_grabOffset;
    bool m_dragging = false;
    bool m_cursorSet = false;
};

} // namespace zavazo
