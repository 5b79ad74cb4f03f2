/*
 * Shows the aspect-ratio warning: a drawn 14-by-9 card with dimension arrows labelled "ancho" and
 * "alto", beside the message in bold blue on grey, above either Ajustar and Cancelar or a single
 * Aceptar. LayOutAspectSketch computes the card and label rectangles from an area size, and the
 * sketch widget calls it on each paint with its own fixed size. The dialog itself only places the
 * sketch, the message and the buttons in a window that keeps the size its contents ask for.
 */
#include "platform/AspectWarningDialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace zavazo {

namespace {

// The sketch's fixed size, from which LayOutAspectSketch derives the card; the message is given
// the same height so that the row lines up.
constexpr QSize kSketchSize(210, 150);
constexpr int kMessageWidth = 230;
constexpr int kLabelHeight = 18;
constexpr int kHeightLabelWidth = 40;

// A double-headed arrow, the draughtsman's way of saying "this distance".
void DrawDimension(QPainter& painter, QPointF from, QPointF to)
{
    painter.drawLine(from, to);
    // A unit vector along the line; the max keeps a zero-length line from dividing by zero.
    const QPointF along = (to - from) / std::max(1.0, QLineF(from, to).length());
    const QPointF across(-along.y(), along.x());
    constexpr double kHead = 6;
    // Two arrowheads, one at each end, each pointing outward: a triangle 6 pixels long and 6 wide,
    // filled with the pen's colour.
    for (const auto& [tip, back] : { std::pair { from, along }, std::pair { to, -along } }) {
        QPainterPath head;
        head.moveTo(tip);
        head.lineTo(tip + back * kHead + across * kHead / 2);
        head.lineTo(tip + back * kHead - across * kHead / 2);
        head.closeSubpath();
        painter.fillPath(head, painter.pen().color());
    }
}

class AspectSketch : public QWidget {
public:
    explicit AspectSketch(QWidget* parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("sketch"));
        setFixedSize(kSketchSize);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // The layout is recomputed from the current size on every paint.
        const AspectSketchLayout layout = LayOutAspectSketch(size());
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);

        painter.setPen(QPen(Qt::black, 2));
        painter.setBrush(Qt::white);
        painter.drawRect(layout.card);

        painter.setPen(QPen(QColor(0, 0, 0xC0), 1));
        const QRect& card = layout.card;
        // The arrows run 8 pixels outside the card; the labels begin 12 pixels out, past the
        // arrowheads.
        const int below = card.bottom() + 8;
        DrawDimension(painter, QPointF(card.left(), below), QPointF(card.right(), below));
        const int beside = card.right() + 8;
        DrawDimension(painter, QPointF(beside, card.top()), QPointF(beside, card.bottom()));

        QFont font = painter.font();
        font.setBold(true);
        painter.setFont(font);
        painter.drawText(layout.widthLabel, Qt::AlignCenter, QStringLiteral("ancho"));
        painter.drawText(layout.heightLabel, Qt::AlignCenter, QStringLiteral("alto"));
    }
};

} // namespace

AspectSketchLayout LayOutAspectSketch(QSize area)
{
    // A QSL card is 14 by 9: leave room for the arrow and name under it and to its right.
    constexpr int kMargin = 8;
    // For the 210 by 150 sketch: width room 210 − 16 − 40 − 12 = 142, height room 150 − 16 − 18 −
    // 12 = 104.
    const int roomWidth = area.width() - 2 * kMargin - kHeightLabelWidth - 12;
    const int roomHeight = area.height() - 2 * kMargin - kLabelHeight - 12;
    int width = roomWidth;
    // Integer arithmetic: 142 * 9 / 14 = 91, which fits under 104, so the card is 142 by 91 at (8,
    // 8).
    int height = width * 9 / 14;
    // When the width-led card would be too tall, the height leads instead and the width follows
    // from it.
    if (height > roomHeight) {
        height = roomHeight;
        width = height * 14 / 9;
    }
    AspectSketchLayout layout;
    layout.card = QRect(kMargin, kMargin, width, height);
    layout.widthLabel
        = QRect(layout.card.left(), layout.card.bottom() + 12, layout.card.width(), kLabelHeight);
    layout.heightLabel = QRect(layout.card.right() + 12,
        layout.card.center().y() - kLabelHeight / 2, kHeightLabelWidth, kLabelHeight);
    return layout;
}

AspectWarningDialog::AspectWarningDialog(const QString& message, bool offerFit, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("Form7"));
    setWindowTitle(QStringLiteral("Aviso Relación Ancho/Alto"));
    setModal(true);

    m_sketch = new AspectSketch(this);

    m_message = new QLabel(message, this);
    m_message->setObjectName(QStringLiteral("message"));
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    m_message->setFixedWidth(kMessageWidth);
    // At least as tall as the sketch, so the grey background covers the whole row.
    m_message->setMinimumHeight(kSketchSize.height());
    m_message->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_message->setMargin(8);
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSizeF(9.75);
    font.setBold(true);
    m_message->setFont(font);
    QPalette palette = m_message->palette();
    palette.setColor(QPalette::WindowText, QColor(0, 0, 0xC0));
    palette.setColor(QPalette::Window, QColor(0xE0, 0xE0, 0xE0));
    m_message->setPalette(palette);
    m_message->setAutoFillBackground(true);

    auto* buttons = new QDialogButtonBox(this);
    // offerFit chooses between a choice (Ajustar accepts, Cancelar rejects) and a plain notice
    // whose Aceptar accepts.
    if (offerFit) {
        m_accept = buttons->addButton(QStringLiteral("Ajustar"), QDialogButtonBox::AcceptRole);
        m_accept->setObjectName(QStringLiteral("ajustar"));
        m_cancel = buttons->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
        m_cancel->setObjectName(QStringLiteral("cancelar"));
    } else {
        m_accept = buttons->addButton(QStringLiteral("Aceptar"), QDialogButtonBox::AcceptRole);
        m_accept->setObjectName(QStringLiteral("aceptar"));
    }
    m_accept->setDefault(true);
    // The button roles map onto accept and reject, so exec() returns Accepted for Ajustar or
    // Aceptar and Rejected for Cancelar.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* row = new QHBoxLayout;
    row->addWidget(m_sketch, 0, Qt::AlignTop);
    row->addWidget(m_message);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);
    // The window keeps the size its contents ask for: the user cannot stretch it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

} // namespace zavazo
