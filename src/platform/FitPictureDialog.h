#pragma once

#include <QDialog>
#include <QImage>
#include <QPixmap>
#include <QPointF>
#include <QRect>

class QPushButton;

namespace zavazo {

// The photo, shrunk to fit the window, with a frame over it that the user moves: dragged
// with the mouse (a press outside the frame brings the frame there first) or stepped with
// the arrow keys, Shift for long steps. The frame keeps its size and never leaves the photo.
// What lies outside it is shaded, so the user sees the card that will be cut.
class FitFrameView : public QWidget {
    Q_OBJECT
public:
    FitFrameView(const QImage& picture, const QRect& frame, QSize room, QWidget* parent = nullptr);

    // In the photo's pixels.
    QRect frame() const { return m_frame; }
    // Photo pixels to view pixels (1 or less).
    double scale() const { return m_scale; }
    // Where a photo rectangle shows in the view.
    QRect toView(const QRect& pictureRect) const;

    QSize sizeHint() const override { return m_shown.size(); }

signals:
    void frameMoved(const QRect& frame);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Puts the frame's top-left corner at `topLeft` (photo pixels), kept inside the photo.
    void moveFrameTo(QPointF topLeft);

    QPixmap m_shown;
    QSize m_pictureSize;
    QRect m_frame;
    double m_scale = 1;
    bool m_dragging = false;
    QPointF m_pressAt;
    QPointF m_frameAtPress;
};

// The fit window "Ajustar imagen": the view above with "Ajustar" (the default, accepts) and
// "Cancelar" (rejects, as do Esc and the close box).
class FitPictureDialog : public QDialog {
    Q_OBJECT
public:
    FitPictureDialog(const QImage& picture, const QRect& frame, QWidget* parent = nullptr);

    QRect frame() const;
    FitFrameView* view() const { return m_view; }
    QPushButton* fitButton() const { return m_fit; }
    QPushButton* cancelButton() const { return m_cancel; }

private:
    FitFrameView* m_view = nullptr;
    QPushButton* m_fit = nullptr;
    QPushButton* m_cancel = nullptr;
};

} // namespace zavazo
