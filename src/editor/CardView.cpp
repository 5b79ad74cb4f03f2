#include "editor/CardView.h"

#include "render/Twips.h"

#include <QAccessibleWidget>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

namespace zavazo {

namespace {

// Half-open, as pixels are: the point (width, 0) lies beside the card, not on it.
bool Inside(const QSize& size, QPointF point)
{
    return point.x() >= 0 && point.y() >= 0 && point.x() < size.width()
        && point.y() < size.height();
}

constexpr auto kAccessibleName = "Tarjeta";

// A card that follows the one before within this time is drawn the quick way (see paintEvent).
constexpr int kSettleMs = 120;

QAccessibleInterface* CardAccessible(const QString& className, QObject* object);

// A screen reader finds the card as a picture called "Tarjeta". Before a widget's name is
// set: setting it asks for the widget's accessible interface, which is then kept.
void InstallCardAccessible()
{
    static const bool installed = [] {
        QAccessible::installFactory(CardAccessible);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace

// Paints the card one to one, or smaller when the view fits it to the window; only the
// exposed part, so a repaint at full size during a drag costs the visible area and not the
// whole card.
class CardCanvas : public QWidget {
public:
    explicit CardCanvas(CardView& view, QWidget* parent)
        : QWidget(parent)
        , m_view(view)
    {
        setObjectName(QStringLiteral("Picture1"));
        InstallCardAccessible();
        setAccessibleName(QString::fromUtf8(kAccessibleName));
        setMouseTracking(true);
        setAttribute(Qt::WA_OpaquePaintEvent);
        resize(0, 0);
        m_settle.setSingleShot(true);
        m_settle.setInterval(kSettleMs);
        QObject::connect(&m_settle, &QTimer::timeout, this, [this] {
            m_changing = false;
            update();
        });
    }

    const QImage& card() const { return m_card; }
    double scale() const { return m_scale; }

    void setCard(const QImage& card)
    {
        const bool resized = card.size() != m_card.size();
        m_card = card;
        m_scaled = QImage();
        // Cards that follow each other quickly are a drag or typing.
        m_changing = m_sinceCard.isValid() && m_sinceCard.elapsed() < kSettleMs;
        m_sinceCard.start();
        if (m_changing)
            m_settle.start();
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
        // Smaller, the card is scaled as a whole with every pixel averaged in, once per card
        // and size: a painter's scaled drawing samples a few pixels per point and drops the
        // thin lines of the box. That costs a few milliseconds, too many on every move of a
        // drag: while cards keep coming the painter draws them, and the whole scaling follows
        // once they stop.
        if (m_scaled.size() != shownSize() && m_changing) {
            const QRectF drawn = QRectF(exposed).intersected(QRectF(QPointF(0, 0), shownSize()));
            if (drawn.isEmpty())
                return;
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(
                drawn, m_card, QRectF(drawn.topLeft() / m_scale, drawn.size() / m_scale));
            return;
        }
        if (m_scaled.size() != shownSize())
            m_scaled = m_card.scaled(shownSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const QRect drawn = exposed.intersected(m_scaled.rect());
        if (!drawn.isEmpty())
            painter.drawImage(drawn.topLeft(), m_scaled, drawn);
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        const QPointF local = toCard(event->position());
        if (Inside(m_card.size(), local))
            emit m_view.pointerMoved(QPointF(PixelsToTwips(local.x()), PixelsToTwips(local.y())));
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
    // The card at the size shown when that is not its own; made when first painted.
    QImage m_scaled;
    // A card came shortly after the one before; m_settle ends that when none follows.
    bool m_changing = false;
    QElapsedTimer m_sinceCard;
    QTimer m_settle;
    double m_scale = 1.0;
};

CardView::CardView(QWidget* parent)
    : QScrollArea(parent)
    , m_canvas(new CardCanvas(*this, this))
{
    setObjectName(QStringLiteral("ScrollableContainer"));
    InstallCardAccessible();
    setAccessibleName(QString::fromUtf8(kAccessibleName));
    setAccessibleDescription(QStringLiteral("La QSL tal como se escribe"));
    setBackgroundRole(QPalette::Dark);
    // The canvas keeps the card's size; the scroll bars appear when the card is larger.
    setWidgetResizable(false);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setWidget(m_canvas);
}

namespace {

QAccessibleInterface* CardAccessible(const QString& /*className*/, QObject* object)
{
    if (auto* view = dynamic_cast<CardView*>(object))
        return new QAccessibleWidget(view, QAccessible::Graphic);
    if (auto* canvas = dynamic_cast<CardCanvas*>(object))
        return new QAccessibleWidget(canvas, QAccessible::Graphic);
    return nullptr;
}

} // namespace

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
    if (!Inside(viewport()->size(), inViewport))
        return std::nullopt;
    const QPointF onCard = m_canvas->toCard(m_canvas->mapFromGlobal(globalPos));
    if (!Inside(m_canvas->card().size(), onCard))
        return std::nullopt;
    return QPointF(PixelsToTwips(onCard.x()), PixelsToTwips(onCard.y()));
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
