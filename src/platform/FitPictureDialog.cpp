/*
 * Builds the fit window. FitFrameView shows a photo scaled down to the room the screen leaves,
 * with a frame kept in photo pixels. Mouse drags and arrow keys all go through moveFrameTo, which
 * clamps the frame inside the photo, repaints and emits frameMoved. Moves are worked out in photo
 * pixels by dividing view offsets by m_scale, and toView maps back only for painting.
 * FitPictureDialog stacks the advice, the view and an Ajustar/Cancelar button box, fixes its own
 * size to that content, and frame() reads the view's frame once exec has returned.
 */
#include "platform/FitPictureDialog.h"

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace zavazo {

namespace {

// The largest the photo is shown, unless the screen is smaller.
constexpr QSize kLargestView(960, 640);
// Arrow-key steps in view pixels.
constexpr int kShortStep = 4;
constexpr int kLongStep = 40;

// Gives the largest size the view may take: the parent's screen, or else the primary one, less a
// margin, but never more than kLargestView nor less than 200x150. Example: a 1366x768 available
// area leaves 1286x568, so the room is 960x568.
QSize RoomOnScreen(QWidget* parent)
{
    QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return kLargestView;
    // Leave room for the caption, the advice and the buttons.
    const QSize available = screen->availableGeometry().size() - QSize(80, 200);
    return kLargestView.boundedTo(available).expandedTo(QSize(200, 150));
}

} // namespace

// The frame is cut to the photo at once, so a frame larger than the photo, or partly outside it,
// shrinks to the overlap. The scale only shrinks and never enlarges: a 3000x2000 photo in 960x568
// room gets min(1, 0.32, 0.284) = 0.284 and shows at 852x568. A null picture leaves m_shown empty
// and m_scale at 1, and the widget still takes at least 1x1.
FitFrameView::FitFrameView(const QImage& picture, const QRect& frame, QSize room, QWidget* parent)
    : QWidget(parent)
    , m_pictureSize(picture.size())
    , m_frame(frame.intersected(picture.rect()))
{
    setObjectName(QStringLiteral("vista"));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::SizeAllCursor);
    if (!picture.isNull()) {
        m_scale = std::min({ 1.0, double(room.width()) / picture.width(),
            double(room.height()) / picture.height() });
        const QSize shown(std::max(1, int(std::lround(picture.width() * m_scale))),
            std::max(1, int(std::lround(picture.height() * m_scale))));
        m_shown = QPixmap::fromImage(
            picture.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
    setFixedSize(m_shown.size().expandedTo(QSize(1, 1)));
}

// Each edge is scaled and rounded on its own, with the right and bottom taken one past the
// rectangle and then stepped back, so that adjacent photo rectangles meet in the view with no gap
// or overlap. Example: at scale 0.5, left 3 and width 5 give view left lround(1.5) = 2 and right
// lround(4.0) - 1 = 3.
QRect FitFrameView::toView(const QRect& pictureRect) const
{
    const auto at = [this](int value) { return int(std::lround(value * m_scale)); };
    return QRect(QPoint(at(pictureRect.left()), at(pictureRect.top())),
        QPoint(at(pictureRect.left() + pictureRect.width()) - 1,
            at(pictureRect.top() + pictureRect.height()) - 1));
}

// The corner may range from 0 to the photo size minus the frame size, and stays at 0 when the
// frame fills the photo. Example: with a photo 1000 wide and a frame 400 wide, x is held in
// 0..600. An unchanged corner returns before repainting, so frameMoved fires only on real moves.
void FitFrameView::moveFrameTo(QPointF topLeft)
{
    const int x = std::clamp(
        int(std::lround(topLeft.x())), 0, std::max(0, m_pictureSize.width() - m_frame.width()));
    const int y = std::clamp(
        int(std::lround(topLeft.y())), 0, std::max(0, m_pictureSize.height() - m_frame.height()));
    if (QPoint(x, y) == m_frame.topLeft())
        return;
    m_frame.moveTopLeft(QPoint(x, y));
    update();
    emit frameMoved(m_frame);
}

void FitFrameView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_shown);
    // The shade is the view's rectangle minus the frame, filled piece by piece, so the frame's
    // inside stays unshaded.
    const QRect shownFrame = toView(m_frame);
    // What the cut leaves out, shaded.
    QRegion outside(rect());
    outside -= QRegion(shownFrame);
    for (const QRect& part : outside)
        painter.fillRect(part, QColor(0, 0, 0, 140));
    // A frame that shows on a light photo as on a dark one.
    const QRect edge = shownFrame.adjusted(2, 2, -2, -2);
    painter.setPen(QPen(Qt::black, 4));
    painter.drawRect(edge);
    painter.setPen(QPen(Qt::white, 2, Qt::DashLine));
    painter.drawRect(edge);
}

void FitFrameView::mousePressEvent(QMouseEvent* event)
{
    // Coordinates are turned into photo pixels here. The press position and the frame's corner are
    // saved so that each later move is measured from the press, not from the last move, and
    // rounding does not pile up. When the press brought the frame over, the saved corner is the
    // one after that jump.
    if (event->button() != Qt::LeftButton || m_scale <= 0)
        return QWidget::mousePressEvent(event);
    const QPointF at = event->position() / m_scale;
    // A press outside the frame brings its centre there, and the drag goes on from it.
    if (!QRectF(m_frame).contains(at))
        moveFrameTo(at - QPointF(m_frame.width() / 2.0, m_frame.height() / 2.0));
    m_dragging = true;
    m_pressAt = event->position();
    m_frameAtPress = m_frame.topLeft();
}

void FitFrameView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging)
        return QWidget::mouseMoveEvent(event);
    moveFrameTo(m_frameAtPress + (event->position() - m_pressAt) / m_scale);
}

void FitFrameView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_dragging = false;
    QWidget::mouseReleaseEvent(event);
}

// The step is given in view pixels and divided by the scale, so the frame moves the same distance
// on screen at any zoom. At scale 0.5 a short step is 8 photo pixels and a long one 80. Keys not
// handled here go to the base class, so they pass on to the dialog.
void FitFrameView::keyPressEvent(QKeyEvent* event)
{
    const double step = (event->modifiers() & Qt::ShiftModifier ? kLongStep : kShortStep)
        / std::max(m_scale, 1e-6);
    QPointF by;
    switch (event->key()) {
    case Qt::Key_Left:
        by = QPointF(-step, 0);
        break;
    case Qt::Key_Right:
        by = QPointF(step, 0);
        break;
    case Qt::Key_Up:
        by = QPointF(0, -step);
        break;
    case Qt::Key_Down:
        by = QPointF(0, step);
        break;
    default:
        return QWidget::keyPressEvent(event);
    }
    moveFrameTo(QPointF(m_frame.topLeft()) + by);
}

// The view gets the room left on the parent's screen. SetFixedSize makes the dialog exactly as
// large as its contents. The advice is capped at the view's width, or 360 at least, so it wraps
// instead of widening the window. Focus starts on the view so the arrows move the frame at once.
FitPictureDialog::FitPictureDialog(const QImage& picture, const QRect& frame, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("ajustarImagen"));
    setWindowTitle(QStringLiteral("Ajustar imagen"));
    setModal(true);

    auto* advice = new QLabel(QStringLiteral("Mueva el marco sobre la parte de la foto que quiere "
                                             "en la QSL, con el ratón o con las flechas del "
                                             "teclado (Mayúsculas para pasos largos)."),
        this);
    advice->setObjectName(QStringLiteral("consejo"));
    advice->setWordWrap(true);

    m_view = new FitFrameView(picture, frame, RoomOnScreen(parent), this);

    auto* buttons = new QDialogButtonBox(this);
    m_fit = buttons->addButton(QStringLiteral("Ajustar"), QDialogButtonBox::AcceptRole);
    m_fit->setObjectName(QStringLiteral("ajustar"));
    m_fit->setDefault(true);
    m_cancel = buttons->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    m_cancel->setObjectName(QStringLiteral("cancelar"));
    // The arrow keys belong to the frame, not to moving between the buttons.
    m_fit->setFocusPolicy(Qt::ClickFocus);
    m_cancel->setFocusPolicy(Qt::ClickFocus);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(advice);
    layout->addWidget(m_view, 0, Qt::AlignCenter);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    advice->setMaximumWidth(std::max(m_view->width(), 360));
    m_view->setFocus();
}

QRect FitPictureDialog::frame() const
{
    return m_view->frame();
}

} // namespace zavazo
