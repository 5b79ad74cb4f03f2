#include "editor/CardView.h"

#include "render/Twips.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

namespace zavazo {

namespace {

// Half-open, as pixels are: the point (width, 0) lies beside the card, not on it.
bool inside(const QSize& size, QPointF point)
{
    return point.x() >= 0 && point.y() >= 0 && point.x() < size.width()
        && point.y() < size.height();
}

} // namespace

// Paints the card one to one; only the exposed part, so a repaint during a drag costs the
// visible area and not the whole card.
class CardCanvas : public QWidget {
public:
    explicit CardCanvas(CardView& view, QWidget* parent)
        : QWidget(parent)
        , m_view(view)
    {
        setObjectName(QStringLiteral("Picture1"));
        setAccessibleName(QStringLiteral("Picture1"));
        setMouseTracking(true);
        setAttribute(Qt::WA_OpaquePaintEvent);
        resize(0, 0);
    }

    const QImage& card() const { return m_card; }

    void setCard(const QImage& card)
    {
        const bool resized = card.size() != m_card.size();
        m_card = card;
        if (resized)
            resize(m_card.size());
        update();
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        const QRect exposed = event->rect();
        const QRect drawn = exposed.intersected(m_card.rect());
        if (!drawn.isEmpty())
            painter.drawImage(drawn.topLeft(), m_card, drawn);
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        const QPointF local = event->position();
        if (inside(m_card.size(), local))
            emit m_view.pointerMoved(QPointF(pixelsToTwips(local.x()), pixelsToTwips(local.y())));
        QWidget::mouseMoveEvent(event);
    }

private:
    CardView& m_view;
    QImage m_card;
};

CardView::CardView(QWidget* parent)
    : QScrollArea(parent)
    , m_canvas(new CardCanvas(*this, this))
{
    setObjectName(QStringLiteral("ScrollableContainer"));
    setAccessibleName(QStringLiteral("ScrollableContainer"));
    setBackgroundRole(QPalette::Dark);
    // The canvas keeps the card's size; the scroll bars appear when the card is larger.
    setWidgetResizable(false);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setWidget(m_canvas);
}

void CardView::setCard(const QImage& card)
{
    m_canvas->setCard(card);
}

const QImage& CardView::card() const
{
    return m_canvas->card();
}

QWidget* CardView::canvas() const
{
    return m_canvas;
}

std::optional<QPointF> CardView::twipsAt(const QPoint& globalPos) const
{
    return twipsAt(QPointF(globalPos));
}

std::optional<QPointF> CardView::twipsAt(const QPointF& globalPos) const
{
    if (m_canvas->card().isNull() || !isVisible())
        return std::nullopt;
    const QPointF inViewport = viewport()->mapFromGlobal(globalPos);
    if (!inside(viewport()->size(), inViewport))
        return std::nullopt;
    const QPointF onCard = m_canvas->mapFromGlobal(globalPos);
    if (!inside(m_canvas->card().size(), onCard))
        return std::nullopt;
    return QPointF(pixelsToTwips(onCard.x()), pixelsToTwips(onCard.y()));
}

void CardView::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    emit viewChanged();
}

void CardView::scrollContentsBy(int dx, int dy)
{
    QScrollArea::scrollContentsBy(dx, dy);
    emit viewChanged();
}

} // namespace zavazo
