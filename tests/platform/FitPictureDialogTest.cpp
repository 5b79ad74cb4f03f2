/*
 * Drives FitPictureDialog with simulated mouse and key events to check that its frame follows the
 * user, keeps its size, and stops at the photo's edges. It also checks that QtPlatform turns the
 * buttons of that dialog and of the too-wide message into answers. The FitWindow fixture shows a
 * dialog on a plain 4032x3024 photo with the starting frame and keeps its FitFrameView. Its at()
 * maps photo pixels to window points through the view's scale, and drag() sends a press, two moves
 * and a release to the window. The platform test queues its clicks on zero-delay timers, because
 * chooseFitFrame and showMessage return only after the modal dialog closes.
 */
#include <gtest/gtest.h>

#include "platform/FitPictureDialog.h"
#include "platform/QtPlatform.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <cmath>
#include <functional>

namespace zavazo {
namespace {

// A photo of a phone, 4:3, and the card-shaped frame the program starts it with.
const QSize kPhoto(4032, 3024);
// The frame is as wide as the photo and centred in height: (3024 − 2592) / 2 = 216. Its top can
// therefore range only from 0 to 432.
const QRect kStart(0, 216, 4032, 2592);

class FitWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // One flat colour is enough, because the tests look only at the frame's geometry.
        QImage photo(kPhoto, QImage::Format_RGB32);
        photo.fill(QColor(90, 140, 60));
        m_dialog = std::make_unique<FitPictureDialog>(photo, kStart);
        m_dialog->show();
        // Mouse events are mapped through the shown layout, so the window must be exposed before
        // any test sends one.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_dialog.get()));
        m_dialog->activateWindow();
        // Offscreen windows may never become active; the key tests send to the view itself.
        (void)QTest::qWaitForWindowActive(m_dialog.get());
        // The view belongs to the dialog and is valid only while m_dialog lives.
        m_view = m_dialog->view();
    }

    void TearDown() override
    {
        // QApplication tracks the mouse buttons for the whole program, so a left button still held
        // at the end of a test is released here and does not leak into the next test.
        if (QApplication::mouseButtons() & Qt::LeftButton)
            QTest::mouseRelease(m_dialog->windowHandle(), Qt::LeftButton, {}, QPoint(1, 1));
    }

    // Window coordinates of a photo pixel.
    QPoint at(QPoint photoPixel) const
    {
        // scale() is the number of screen pixels per photo pixel. For example, if the view were
        // 960 wide, the scale would be 960/4032 ≈ 0.238, and photo pixel (2016, 1512) would map to
        // (480, 360).
        const QPoint inView(int(std::lround(photoPixel.x() * m_view->scale())),
            int(std::lround(photoPixel.y() * m_view->scale())));
        // The events go to the dialog's window, so the point is moved by the view's offset inside
        // the dialog.
        return m_view->mapTo(m_dialog.get(), inView);
    }

    // The halfway move lets the view see motion between the press and the release, not only a
    // jump.
    void drag(QPoint from, QPoint by)
    {
        QWindow* window = m_dialog->windowHandle();
        QTest::mousePress(window, Qt::LeftButton, {}, from);
        QTest::mouseMove(window, from + by / 2);
        QTest::mouseMove(window, from + by);
        QTest::mouseRelease(window, Qt::LeftButton, {}, from + by);
    }

    std::unique_ptr<FitPictureDialog> m_dialog;
    FitFrameView* m_view = nullptr;
};

TEST_F(FitWindow, TheFrameFollowsTheMouseAndStaysOnThePhoto)
{
    EXPECT_EQ(m_dialog->windowTitle(), QString::fromUtf8("Ajustar imagen"));
    EXPECT_EQ(m_dialog->frame(), kStart);
    // The view is at most 960 wide and keeps the photo's 4:3 shape, so scale() is the same on both
    // axes.
    EXPECT_LE(m_view->width(), 960);
    EXPECT_NEAR(m_view->width() / double(m_view->height()), 4.0 / 3.0, 0.01);
    const double pixel = 1 / m_view->scale(); // photo pixels under one screen pixel

    // Down by 20 screen pixels; sideways it cannot go, the frame is as wide as the photo.
    drag(at(kStart.center()), QPoint(15, 20));
    // The tolerance of one photo pixel absorbs the rounding in at(). With a scale near 0.238, 20
    // screen pixels are about 84 photo pixels, so the top moves from 216 to about 300.
    EXPECT_NEAR(m_dialog->frame().y(), kStart.y() + 20 * pixel, pixel);
    EXPECT_EQ(m_dialog->frame().x(), 0);
    EXPECT_EQ(m_dialog->frame().size(), kStart.size());

    // Far up: it stops at the photo's edge.
    drag(at(m_dialog->frame().center()), QPoint(0, -300));
    // The 300-pixel drag asks for more than the 0..432 range allows, so the top is clamped to 0.
    EXPECT_EQ(m_dialog->frame(), QRect(QPoint(0, 0), kStart.size()));

    // A press below the frame brings it there (down to the bottom edge).
    drag(at(QPoint(2000, kPhoto.height() - 5)), QPoint(0, 0));
    // The frame moves toward the press but is clamped at the bottom, so its top lands at 3024 −
    // 2592 = 432.
    EXPECT_EQ(
        m_dialog->frame(), QRect(QPoint(0, kPhoto.height() - kStart.height()), kStart.size()));
}

TEST_F(FitWindow, ArrowKeysMoveTheFrameAndEnterOrEscAnswer)
{
    const double pixel = 1 / m_view->scale();
    QTest::keyClick(m_view, Qt::Key_Up);
    // A plain arrow key moves the frame 4 screen pixels and Shift+arrow moves it 40. After Up and
    // then Shift+Down, the net move is −4 + 40 = 36 screen pixels.
    EXPECT_NEAR(m_dialog->frame().y(), kStart.y() - 4 * pixel, 1);
    QTest::keyClick(m_view, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_NEAR(m_dialog->frame().y(), kStart.y() + 36 * pixel, 1);
    // Ten more steps of 40 screen pixels each overshoot the 432 limit, and the frame stops at the
    // bottom edge.
    for (int i = 0; i < 10; ++i)
        QTest::keyClick(m_view, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(m_dialog->frame().y(), kPhoto.height() - kStart.height());
    // Left does nothing here, because a frame as wide as the photo has no room to move sideways.
    QTest::keyClick(m_view, Qt::Key_Left);
    EXPECT_EQ(m_dialog->frame().x(), 0);
    EXPECT_EQ(m_dialog->frame().size(), kStart.size());

    // The arrow keys went to the frame, Enter to "Ajustar".
    QTest::keyClick(m_view, Qt::Key_Return);
    // Return accepts the dialog, because the arrow keys are taken by the view and do not consume
    // Enter.
    EXPECT_FALSE(m_dialog->isVisible());
    EXPECT_EQ(m_dialog->result(), QDialog::Accepted);

    // The same dialog is shown again, so Escape is tested on a dialog that was already accepted
    // once.
    m_dialog->show();
    QTest::keyClick(m_view, Qt::Key_Escape);
    EXPECT_FALSE(m_dialog->isVisible());
    EXPECT_EQ(m_dialog->result(), QDialog::Rejected);
}

// The platform's two ways out of a check: the fit window, and the too-wide message.
TEST(FitThroughThePlatform, TheButtonPressedIsTheAnswer)
{
    QtPlatform platform;
    // A zero-delay timer fires on the first pass of an event loop, which here is the modal
    // dialog's own loop. At that point activeModalWidget is the dialog that the platform call
    // opened.
    const auto whenShown = [](std::function<void(QWidget*)> act) {
        QTimer::singleShot(0, [act] {
            QWidget* modal = QApplication::activeModalWidget();
            ASSERT_TRUE(modal);
            act(modal);
        });
    };
    // Finds a button by its visible text and clicks the first match; if no button matches, the
    // test fails.
    const auto click = [](QWidget* window, const QString& text) {
        for (QPushButton* button : window->findChildren<QPushButton*>()) {
            if (button->text() == text)
                return QTest::mouseClick(button, Qt::LeftButton);
        }
        FAIL() << "no button " << text.toStdString();
    };

    QImage photo(kPhoto, QImage::Format_RGB32);
    photo.fill(Qt::gray);
    whenShown([&](QWidget* modal) {
        auto* dialog = qobject_cast<FitPictureDialog*>(modal);
        ASSERT_TRUE(dialog);
        // Shift+Down moves the frame before it is accepted, so the returned frame can be told
        // apart from kStart.
        QTest::keyClick(dialog->view(), Qt::Key_Down, Qt::ShiftModifier);
        click(dialog, QStringLiteral("Ajustar"));
    });
    const std::optional<QRect> moved = platform.chooseFitFrame(photo, kStart);
    ASSERT_TRUE(moved);
    EXPECT_GT(moved->y(), kStart.y());
    EXPECT_EQ(moved->size(), kStart.size());

    whenShown([&](QWidget* modal) { click(modal, QStringLiteral("Cancelar")); });
    // Cancelar gives no frame at all, not the starting one.
    EXPECT_FALSE(platform.chooseFitFrame(photo, kStart));

    // A FitCancel box whose default is Fit; the next lines show that Ajustar gives Fit, while both
    // Cancelar and Escape give Cancel.
    const MessageBox tooWide { QStringLiteral("es demasiado grande"), MessageIcon::Exclamation,
        MessageButtons::FitCancel, Answer::Fit };
    whenShown([&](QWidget* modal) { click(modal, QStringLiteral("Ajustar")); });
    EXPECT_EQ(platform.showMessage(tooWide), Answer::Fit);
    whenShown([&](QWidget* modal) { click(modal, QStringLiteral("Cancelar")); });
    EXPECT_EQ(platform.showMessage(tooWide), Answer::Cancel);
    whenShown([&](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); });
    EXPECT_EQ(platform.showMessage(tooWide), Answer::Cancel);
}

} // namespace
} // namespace zavazo
