/*
 * Turns mouse presses and moves into drags of design items, either from the text boxes registered
 * with addSource or from the texts printed on the card's canvas. One event filter watches both
 * kinds of object: canvas events go to cardEvent, box events are handled inline. Both paths keep a
 * pending press in m_pressedOn and m_pressPos until the pointer travels the start distance, and
 * then call start. After that, moveTo converts each global position to twips and places the item
 * through the document. finish closes the drag, clears the press and restores the override cursor.
 * Whether m_pressedOn is the canvas is what tells start and moveTo which path they serve.
 */
#include "editor/DragController.h"

#include "design/Numbers.h"
#include "editor/CardView.h"
#include "editor/DesignDocument.h"
#include "render/DesignRenderer.h"

#include <QApplication>
#include <QCursor>
#include <QLineEdit>
#include <QMouseEvent>

namespace zavazo {

DragController::DragController(
    DesignDocument& document, DesignRenderer& renderer, const CardView& cardView, QObject* parent)
    : QObject(parent)
    , m_document(document)
    , m_renderer(renderer)
    , m_cardView(cardView)
    , m_canvas(cardView.canvas())
{
    // The filter sees the canvas's mouse events before the canvas handles them, so cardEvent can
    // consume a press on a text by returning true.
    m_canvas->installEventFilter(this);
}

DragController::~DragController()
{
    // A drag still open at this point would otherwise never reach endDrag, and the override cursor
    // pushed by setPointerShape would never be restored.
    if (m_dragging)
        finish();
}

void DragController::addSource(QLineEdit* box, ItemKind item)
{
    // Several boxes may carry the same item. Registering a box again only replaces its item in the
    // table.
    m_sources.insert(box, item);
    box->installEventFilter(this);
    // If a box is deleted in the middle of a press, m_pressedOn would be left pointing at it. The
    // handler drops the box from the table and ends any drag it was holding. `gone` is only
    // compared as a pointer.
    connect(box, &QObject::destroyed, this, [this](QObject* gone) {
        m_sources.remove(gone);
        if (m_pressedOn == gone) {
            m_pressedOn = nullptr;
            if (m_dragging)
                finish();
        }
    });
}

bool DragController::eventFilter(QObject* watched, QEvent* event)
{
    // The card view may go before the boxes do, when the window is taken down.
    if (m_canvas && watched == m_canvas.data())
        return cardEvent(event);
    // Objects that are neither the canvas nor a registered box pass through untouched.
    const auto source = m_sources.constFind(watched);
    if (source == m_sources.constEnd())
        return false;

    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // While a drag is on, a further press is swallowed so the box does not act on it.
        if (m_dragging)
            return true;
        // button() is the button that changed and buttons() is the state after the press, so both
        // equal LeftButton only for a left press with no other button held.
        if (mouse->button() == Qt::LeftButton && mouse->buttons() == Qt::LeftButton) {
            m_pressedOn = watched;
            m_pressPos = mouse->globalPosition();
        } else {
            // A second button, or another button alone: nothing is dragged.
            m_pressedOn = nullptr;
        }
        // The press still reaches the box, so a click places the caret and the box receives Qt's
        // implicit grab.
        return false;
    }
    case QEvent::MouseMove: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (m_dragging) {
            if (!(mouse->buttons() & Qt::LeftButton)) {
                // The release went elsewhere (a grab lost to another window).
                finish();
                return false;
            }
            moveTo(mouse->globalPosition());
            // Consuming the move keeps the box from selecting text while the pointer runs over the
            // card.
            return true;
        }
        // Moves over a box other than the pressed one, or after the press was dropped, go to the
        // box unchanged.
        if (m_pressedOn != watched)
            return false;
        if (mouse->buttons() != Qt::LeftButton) {
            m_pressedOn = nullptr;
            return false;
        }
        // The box does not see these moves: with the left button held they are a drag in
        // the making, not a selection.
        const QPointF travelled = mouse->globalPosition() - m_pressPos;
        // With Qt's default start distance of 10 pixels, a move of 6 right and 3 down (Manhattan
        // length 9) is eaten without starting, while 6 and 4 (length 10) starts the drag.
        if (travelled.manhattanLength() < QApplication::startDragDistance())
            return true;
        // m_pressedOn is this box, not the canvas, so start picks the forbidden cursor; the moveTo
        // call right after replaces it once the pointer is over the card.
        start(*source);
        moveTo(mouse->globalPosition());
        return true;
    }
    case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // A release counts when it is the left button, or when the left button is no longer held
        // (its own release went astray). Releasing a second button while the left is still down
        // keeps the drag going.
        if (mouse->button() == Qt::LeftButton || !(mouse->buttons() & Qt::LeftButton)) {
            m_pressedOn = nullptr;
            if (m_dragging) {
                finish();
                return true;
            }
        }
        return false;
    }
    case QEvent::Hide:
    case QEvent::EnabledChange:
        // The box can no longer hold the mouse; the drag stops where it is.
        if (m_pressedOn == watched) {
            m_pressedOn = nullptr;
            if (m_dragging)
                finish();
        }
        return false;
    default:
        return false;
    }
}

// Walks kItemKinds from last to first and returns the first item whose printed rectangle contains
// the point and that has an enabled box. A hit on an item with no enabled box lets the search go
// on to the items beneath it.
std::optional<ItemKind> DragController::draggableTextAt(const QPointF& twips) const
{
    // The last text printed is the one on top.
    for (auto kind = kItemKinds.rbegin(); kind != kItemKinds.rend(); ++kind) {
        if (!m_renderer.textRect(*kind).contains(twips))
            continue;
        for (auto source = m_sources.constBegin(); source != m_sources.constEnd(); ++source) {
            // The cast holds because addSource registers only QLineEdit boxes.
            if (source.value() == *kind && static_cast<QWidget*>(source.key())->isEnabled())
                return *kind;
        }
    }
    return std::nullopt;
}

bool DragController::cardEvent(QEvent* event)
{
    // Compared with m_pressedOn to tell a press on the card apart from a press on a box.
    QObject* canvas = m_canvas.data();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (m_dragging)
            return true;
        // Any press on the card clears an earlier pending press, whether or not it hits a text.
        m_pressedOn = nullptr;
        if (mouse->button() != Qt::LeftButton || mouse->buttons() != Qt::LeftButton)
            return false;
        const std::optional<QPointF> twips = m_cardView.twipsAt(mouse->globalPosition());
        // When twipsAt gives no point, no text is looked up and the press is left to the canvas.
        const std::optional<ItemKind> item = twips ? draggableTextAt(*twips) : std::nullopt;
        if (!item)
            return false;
        m_pressedOn = canvas;
        m_pressPos = mouse->globalPosition();
        m_cardItem = *item;
        // For example, a press at (1200, 800) twips on a text whose rectangle starts at (1000,
        // 700) keeps the offset (200, 100), so every later move puts the corner at the pointer
        // minus (200, 100).
        m_grabOffset = *twips - m_renderer.textRect(*item).topLeft();
        // The press is consumed, so the canvas does not act on it, and the closed hand shows even
        // before any travel.
        m_canvas->setCursor(Qt::ClosedHandCursor);
        return true;
    }
    case QEvent::MouseMove: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (m_dragging) {
            // During a drag that started from a box, the canvas's moves are not this path's to
            // handle.
            if (m_pressedOn != canvas)
                return false;
            if (!(mouse->buttons() & Qt::LeftButton)) {
                finish();
                // The drag ended without a release here, so the pointer shape is worked out again
                // for where the pointer now is.
                showHoverPointer(mouse->globalPosition());
                return false;
            }
            moveTo(mouse->globalPosition());
            return false;
        }
        if (m_pressedOn != canvas) {
            if (mouse->buttons() == Qt::NoButton)
                showHoverPointer(mouse->globalPosition());
            return false;
        }
        if (mouse->buttons() != Qt::LeftButton) {
            m_pressedOn = nullptr;
            return false;
        }
        const QPointF travelled = mouse->globalPosition() - m_pressPos;
        if (travelled.manhattanLength() < QApplication::startDragDistance())
            return false;
        // m_cardItem was fixed at the press, so the text that moves is the one under the press,
        // whatever lies under the pointer now.
        start(m_cardItem);
        moveTo(mouse->globalPosition());
        // The card's own handler still shows the pointer's place in the readouts.
        return false;
    }
    case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (m_pressedOn != canvas)
            return false;
        if (mouse->button() == Qt::LeftButton || !(mouse->buttons() & Qt::LeftButton)) {
            m_pressedOn = nullptr;
            // A press released before reaching the drag distance also drops its offset, so a later
            // drag from a box centres its text instead.
            m_grabOffset.reset();
            if (m_dragging)
                finish();
            // Back to the open hand if the pointer is still over a draggable text, otherwise the
            // default cursor.
            showHoverPointer(mouse->globalPosition());
            return true;
        }
        return false;
    }
    case QEvent::Leave:
        // The closed hand set at a press stays while that press is pending or a drag is on.
        if (!m_dragging && m_pressedOn != canvas)
            m_canvas->unsetCursor();
        return false;
    case QEvent::Hide:
        if (m_pressedOn == canvas) {
            m_pressedOn = nullptr;
            if (m_dragging)
                finish();
        }
        return false;
    default:
        return false;
    }
}

void DragController::showHoverPointer(const QPointF& globalPos)
{
    const std::optional<QPointF> twips = m_cardView.twipsAt(globalPos);
    if (twips && draggableTextAt(*twips))
        m_canvas->setCursor(Qt::OpenHandCursor);
    else
        m_canvas->unsetCursor();
}

QPointF CentredTextPosition(const QPointF& pointer, const QSizeF& size)
{
    // For example, pointer (3000, 2000) and a text 1200 by 300 give the corner (2400, 1850).
    return { pointer.x() - size.width() / 2, pointer.y() - size.height() / 2 };
}

void DragController::start(ItemKind item)
{
    m_dragging = true;
    m_document.beginDrag(item);
    // A drag from a box starts on the forbidden cursor, since the pointer is still over the box
    // and not yet over the card.
    setPointerShape(m_pressedOn == m_canvas.data() ? Qt::ClosedHandCursor : Qt::ForbiddenCursor);
}

void DragController::moveTo(const QPointF& globalPos)
{
    const std::optional<QPointF> twips = m_cardView.twipsAt(globalPos);
    // Off the card nothing moves: the item stays where the last move over the card left it.
    if (!twips) {
        setPointerShape(Qt::ForbiddenCursor);
        return;
    }
    const bool onCard = m_pressedOn && m_pressedOn == m_canvas.data();
    setPointerShape(onCard ? Qt::ClosedHandCursor : Qt::DragMoveCursor);
    emit pointerOverCard(*twips);
    const ItemKind item = m_document.dragItem();
    QPointF corner;
    // Only a press on the card sets a grab offset. A drag from a box centres the text on the
    // pointer using the item's measured size; when no size can be measured, the size counts as
    // zero and the corner sits on the pointer.
    if (onCard && m_grabOffset) {
        corner = *twips - *m_grabOffset;
    } else {
        const QSizeF size
            = m_renderer.measureText(m_document.design().item(item)).value_or(QSizeF());
        corner = CentredTextPosition(*twips, size);
    }
    // Both coordinates are written through WriteDesignNumber before they reach the document.
    m_document.dragItemTo(WriteDesignNumber(corner.x()), WriteDesignNumber(corner.y()));
}

void DragController::finish()
{
    m_dragging = false;
    m_pressedOn = nullptr;
    m_grabOffset.reset();
    m_document.endDrag();
    // The cursor is restored only when this controller pushed an override, which keeps Qt's
    // override stack balanced.
    if (m_cursorSet) {
        QApplication::restoreOverrideCursor();
        m_cursorSet = false;
    }
}

void DragController::setPointerShape(Qt::CursorShape shape)
{
    // One override per drag: the first shape pushes it, later shapes change it in place, and an
    // unchanged shape is skipped so the cursor is not reset on every move.
    if (!m_cursorSet) {
        QApplication::setOverrideCursor(QCursor(shape));
        m_cursorSet = true;
    } else if (QApplication::overrideCursor()->shape() != shape) {
        QApplication::changeOverrideCursor(QCursor(shape));
    }
}

} // namespace zavazo
