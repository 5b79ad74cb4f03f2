#include "editor/CardView.h"

#include "render/Twips.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace zavazo {

namespace {

// Half-open, as pixels are: the point (width, 0) lies beside the card, not on it.
bool inside(const QSize& size, QPointF point)
{
    return point.x() >= 0 && point.y() >= 0 && point.x() < size.width()
        && point.y() < size.height();
}

} // namespace

// Paints the card one to one, or smaller when the view fits it to the window; only the
// exposed part, so a repaint during a drag costs the visible area and not the whole card.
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
    double scale() const { return m_scale; }

    void setCard(const QImage& card)
    {
        const bool resized = card.size() != m_card.size();
        m_card = card;
        if (resized)
            resize(shownSize());
        update();
    }

    void setScale(double scale)
    {
        if (scale == m_scale)
            return;
        m_scale = scale;
        resize(shownSize());
        update();
    }

    // A point of this widget as a pixel position on the card.
    QPointF toCard(QPointF local) const { return local / m_scale; }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        const QRect exposed = event->rect();
        if (m_scale == 1.0) {
            const QRect drawn = exposed.intersected(m_card.rect());
            if (!drawn.isEmpty())
                painter.drawImage(drawn.topLeft(), m_card, drawn);
            return;
        }
        const QRectF drawn = QRectF(exposed).intersected(QRectF(QPointF(0, 0), shownSize()));
        if (drawn.isEmpty())
            return;
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF source(drawn.topLeft() / m_scale, drawn.size() / m_scale);
        painter.drawImage(drawn, m_card, source);
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        const QPointF local = toCard(event->position());
        if (inside(m_card.size(), local))
            emit m_view.pointerMoved(QPointF(pixelsToTwips(local.x()), pixelsToTwips(local.y())));
        QWidget::mouseMoveEvent(event);
    }

private:
    QSize shownSize() const
    {
        return m_scale == 1.0
            ? m_card.size()
            : QSize(qRound(m_card.width() * m_scale), qRound(m_card.height() * m_scale));
    }

    CardView& m_view;
    QImage m_card;
    double m_scale = 1.0;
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
    const bool resized = card.size() != m_canvas->card().size();
    m_canvas->setCard(card);
    if (resized)
        updateScale();
}

void CardView::setFitToWindow(bool fit)
{
    m_fit = fit;
    updateScale();
}

double CardView::scale() const
{
    return m_canvas->scale();
}

void CardView::updateScale()
{
    const QSize card = m_canvas->card().size();
    double scale = 1.0;
    // Never larger than the card itself: what is shown at full size is what is written.
    if (m_fit && !card.isEmpty()) {
        const QSize room = maximumViewportSize();
        scale = std::min(
            { 1.0, double(room.width()) / card.width(), double(room.height()) / card.height() });
    }
    m_canvas->setScale(scale);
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
    const QPointF onCard = m_canvas->toCard(m_canvas->mapFromGlobal(globalPos));
    if (!inside(m_canvas->card().size(), onCard))
        return std::nullopt;
    return QPointF(pixelsToTwips(onCard.x()), pixelsToTwips(onCard.y()));
}

void CardView::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    if (m_fit)
        updateScale();
    emit viewChanged();
}

void CardView::scrollContentsBy(int dx, int dy)
{
    QScrollArea::scrollContentsBy(dx, dy);
    emit viewChanged();
}

} // namespace zavazo
