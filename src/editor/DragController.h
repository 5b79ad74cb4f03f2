#pragma once

#include <QHash>
#include <QObject>
#include <QPoint>
#include <QPointF>
#include <QSizeF>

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

signals:
    // The pointer over the card during a drag, in twips (the box holds the mouse, so the card
    // sees none of these moves itself).
    void pointerOverCard(QPointF twips);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void start(ItemKind item);
    void moveTo(const QPointF& globalPos);
    void finish();
    void setPointerShape(Qt::CursorShape shape);

    DesignDocument& m_document;
    DesignRenderer& m_renderer;
    const CardView& m_cardView;
    QHash<QObject*, ItemKind> m_sources;
    // A left press that may become a drag, on this box, at this global position.
    QObject* m_pressedOn = nullptr;
    QPointF m_pressPos;
    bool m_dragging = false;
    bool m_cursorSet = false;
};

} // namespace zavazo
