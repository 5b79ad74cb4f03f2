/*
 * Builds the about box. AboutEmblem paints the mast-and-waves picture at any pixel size, giving
 * every coordinate as a fraction of the side, and the constructor sets that picture at 64 pixels
 * beside the title and version. Below them the dialog puts the description between two rules and
 * an Aceptar button, all in a window that cannot be resized.
 */
#include "platform/AboutDialog.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace zavazo {

namespace {

// A sunken horizontal rule, used above and below the description.
QFrame* Separator(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

} // namespace

QPixmap AboutEmblem(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Every point is a fraction of the side: at 64 pixels the tip is at (32, 17.92) and the feet
    // stand on y = 60.16.
    const double s = size;

    // The ground and the mast: two legs meeting at the top, braced by cross members.
    const QPointF top(s * 0.5, s * 0.28);
    const QPointF leftFoot(s * 0.36, s * 0.94);
    const QPointF rightFoot(s * 0.64, s * 0.94);
    // Pen widths grow with the size but never go below 1 pixel: at 64 the ground is 2, the legs
    // about 2.67 and the braces about 1.33.
    painter.setPen(QPen(QColor(0x40, 0x40, 0x40), std::max(1.0, s / 32)));
    painter.drawLine(QPointF(s * 0.1, s * 0.94), QPointF(s * 0.9, s * 0.94));
    painter.setPen(QPen(QColor(0xB0, 0x20, 0x20), std::max(1.0, s / 24)));
    painter.drawLine(top, leftFoot);
    painter.drawLine(top, rightFoot);
    painter.setPen(QPen(QColor(0xB0, 0x20, 0x20), std::max(1.0, s / 48)));
    constexpr int kBraces = 4;
    // t runs 0.2, 0.4, 0.6, 0.8 down the legs. Each step draws a level rung and a diagonal from
    // the left leg to the right leg one step lower; the last diagonal (next = 1.0) ends at the
    // right foot.
    for (int i = 1; i <= kBraces; ++i) {
        const double t = double(i) / (kBraces + 1);
        const QPointF left = top + (leftFoot - top) * t;
        const QPointF right = top + (rightFoot - top) * t;
        const double next = double(i + 1) / (kBraces + 1);
        painter.drawLine(left, right);
        painter.drawLine(left, top + (rightFoot - top) * next);
    }

    // The waves: arcs on both sides of the tip, fading outwards.
    painter.setBrush(Qt::NoBrush);
    // Three rings with radii 0.1, 0.2 and 0.3 of the side and opacity 1, 0.75 and 0.5.
    for (int ring = 1; ring <= 3; ++ring) {
        const double radius = s * 0.1 * ring;
        QColor blue(0x20, 0x50, 0xC0);
        blue.setAlphaF(1.0 - 0.25 * (ring - 1));
        painter.setPen(QPen(blue, std::max(1.0, s / 28), Qt::SolidLine, Qt::RoundCap));
        const QRectF box(top.x() - radius, top.y() - radius, 2 * radius, 2 * radius);
        // Qt measures arc angles in sixteenths of a degree: the right arc spans -40° to 40°, and
        // the left one 140° to 220°.
        painter.drawArc(box, -40 * 16, 80 * 16);
        painter.drawArc(box, 140 * 16, 80 * 16);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xB0, 0x20, 0x20));
    // The round tip is drawn last so it covers where the legs and arcs meet.
    painter.drawEllipse(top, s / 20, s / 20);
    return pixmap;
}

AboutDialog::AboutDialog(const AboutBox& about, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(about.caption);
    setModal(true);

    m_picture = new QLabel(this);
    m_picture->setObjectName(QStringLiteral("picIcon"));
    m_picture->setPixmap(AboutEmblem(64));
    // Fixed to the emblem's 64 pixels so the layout does not stretch the picture.
    m_picture->setFixedSize(64, 64);

    m_title = new QLabel(about.title, this);
    m_title->setObjectName(QStringLiteral("lblTitle"));
    // Plain text, so the given strings are never read as markup.
    m_title->setTextFormat(Qt::PlainText);
    QFont titleFont = m_title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.8);
    titleFont.setBold(true);
    m_title->setFont(titleFont);

    m_version = new QLabel(about.version, this);
    m_version->setObjectName(QStringLiteral("lblVersion"));
    m_version->setTextFormat(Qt::PlainText);

    m_description = new QLabel(about.description, this);
    m_description->setObjectName(QStringLiteral("lblDescription"));
    m_description->setTextFormat(Qt::PlainText);
    // Word wrap with a 320-pixel minimum width is what sets the width of the description and, with
    // the fixed-size layout, of the whole dialog.
    m_description->setWordWrap(true);
    m_description->setMinimumWidth(320);
    m_description->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    m_ok = new QPushButton(QStringLiteral("Aceptar"), this);
    m_ok->setObjectName(QStringLiteral("cmdOK"));
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* heading = new QVBoxLayout;
    heading->addWidget(m_title);
    heading->addWidget(m_version);
    heading->addStretch();

    auto* top = new QHBoxLayout;
    top->addWidget(m_picture, 0, Qt::AlignTop);
    top->addSpacing(12);
    top->addLayout(heading, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(Separator(this));
    layout->addWidget(m_description);
    layout->addWidget(Separator(this));
    layout->addLayout(buttons);
    // The dialog takes the size its layout asks for and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

} // namespace zavazo
