#include "EditorFixture.h"
#include "TestSupport.h"

#include <QCursor>
#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>

#include "design/Numbers.h"
#include "editor/DragController.h"

using namespace zavazo;
using namespace zavazo::test;

namespace {

class CardDrag : public EditorFixture {
protected:
    // A press of the left button on the box, a first move past the start distance within
    // the panel, then the moves over the card.
    void startDragOn(QLineEdit* box)
    {
        const QPoint start = centreOf(box);
        QTest::mousePress(windowHandle(), Qt::LeftButton, {}, start);
        QTest::mouseMove(windowHandle(), start + QPoint(0, 3 * QApplication::startDragDistance()));
    }
    void moveTo(QPoint windowPos) { QTest::mouseMove(windowHandle(), windowPos); }
    void release(QPoint windowPos)
    {
        QTest::mouseRelease(windowHandle(), Qt::LeftButton, {}, windowPos);
    }
    Qt::CursorShape pointer() const
    {
        return QApplication::overrideCursor() ? QApplication::overrideCursor()->shape()
                                              : Qt::ArrowCursor;
    }
};

} // namespace

TEST_F(CardDrag, CentresTheTextOnThePointerOverTheCard)
{
    // Card pixels are 15 twips apart: pixel (334, 200) is the point (5010, 3000).
    const QPoint target = cardPixel(334, 200);
    ASSERT_EQ(cardView->twipsAt(windowHandle()->mapToGlobal(target)), QPointF(5010, 3000));
    const std::optional<QSizeF> size = renderer.measureText(item(ItemKind::Nombres));
    ASSERT_TRUE(size);
    ASSERT_GT(size->width(), 0);

    startDragOn(panel->textBox(ItemKind::Nombres));
    EXPECT_EQ(pointer(), Qt::ForbiddenCursor);
    moveTo(target);
    EXPECT_EQ(pointer(), Qt::DragMoveCursor);
    EXPECT_TRUE(document.dragging());
    release(target);

    EXPECT_FALSE(document.dragging());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(item(ItemKind::Nombres).x, QString::number(5010 - size->width() / 2, 'g', 10));
    EXPECT_EQ(item(ItemKind::Nombres).y, QString::number(3000 - size->height() / 2, 'g', 10));
    // The card was drawn from the new position, with the text's cell centred on the pointer.
    EXPECT_EQ(renderer.textRect(ItemKind::Nombres).center(), QPointF(5010, 3000));
    EXPECT_EQ(cardView->card().cacheKey(), renderer.surface().image().cacheKey());
    // The readouts followed the pointer although the box held the mouse.
    EXPECT_EQ(panel->findChild<QLabel*>("XPosta")->text(), "29,2 mm · 334 px");
    EXPECT_EQ(panel->findChild<QLabel*>("YPosta")->text(), "17,5 mm · 200 px");
}

TEST(CentredTextPosition, PutsTheTextCellsCentreOnThePointer)
{
    const struct {
        QPointF pointer;
        QSizeF text;
        QPointF corner;
    } cases[] = {
        { { 5000, 3000 }, { 2000, 400 }, { 4000, 2800 } },
        { { 5000, 3000 }, { 2015, 405 }, { 3992.5, 2797.5 } }, // odd sizes give halves
        { { 10, 30 }, { 2000, 400 }, { -990, -170 } }, // nothing clamped
    };
    for (const auto& c : cases)
        EXPECT_EQ(CentredTextPosition(c.pointer, c.text), c.corner);
    EXPECT_EQ(WriteDesignNumber(3992.5), "3992.5");
    EXPECT_EQ(WriteDesignNumber(4000), "4000");
}

// Fitted to the window the card is shown smaller, but the pointer still says where on the
// card it is, in the design's twips, and a drag still centres the text there.
TEST_F(CardDrag, AFittedCardKeepsPositionsExact)
{
    cardView->setFitToWindow(true);
    const double scale = cardView->scale();
    ASSERT_LT(scale, 1.0);
    EXPECT_EQ(cardView->canvas()->width(), qRound(1600 * scale));
    const QPoint shown
        = inWindow(cardView->canvas(), QPoint(qRound(400 * scale), qRound(300 * scale)));
    const std::optional<QPointF> twips = cardView->twipsAt(windowHandle()->mapToGlobal(shown));
    ASSERT_TRUE(twips);
    EXPECT_NEAR(twips->x(), 400 * 15, 15 / scale);
    EXPECT_NEAR(twips->y(), 300 * 15, 15 / scale);

    startDragOn(panel->textBox(ItemKind::Nombres));
    moveTo(shown);
    release(shown);
    EXPECT_EQ(renderer.textRect(ItemKind::Nombres).center(), *twips);

    cardView->setFitToWindow(false);
    EXPECT_EQ(cardView->scale(), 1.0);
    EXPECT_EQ(cardView->canvas()->width(), 1600);
}

// Fitted to the window, the card is made smaller as a whole: the thin lines of the box stay,
// whichever rows of the screen they fall between.
TEST(CardView, AFittedCardKeepsEveryThinLine)
{
    CardView view;
    view.resize(520, 420);
    view.show();
    QList<int> rows;
    const QImage card = CardWithThinLines({ 1600, 1000 }, 600, 7, &rows);
    view.setCard(card);
    view.setFitToWindow(true);
    ASSERT_LT(view.scale(), 0.4);
    const QImage shown = view.canvas()->grab().toImage();
    ASSERT_EQ(shown.width(), qRound(1600 * view.scale()));
    EXPECT_EQ(LostLines(shown, card.size(), rows), QList<int>());

    // Cards in quick succession (a drag) are drawn the quick way; once they stop, the last
    // one is scaled as a whole again.
    QImage moved = card.copy();
    moved.setPixel(0, 0, qRgb(1, 2, 3));
    view.setCard(moved);
    view.canvas()->grab();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return LostLines(view.canvas()->grab().toImage(), card.size(), rows).isEmpty(); },
        2000));
}

TEST_F(CardDrag, NothingIsClampedToTheCard)
{
    // The call's text is wider than the distance to the left edge: X goes negative.
    const std::optional<QSizeF> size = renderer.measureText(item(ItemKind::Call));
    ASSERT_TRUE(size);
    ASSERT_GT(size->width(), 30);
    startDragOn(panel->textBox(ItemKind::Call));
    moveTo(cardPixel(1, 1));
    release(cardPixel(1, 1));
    EXPECT_EQ(item(ItemKind::Call).x, QString::number(15 - size->width() / 2, 'g', 10));
    EXPECT_LT(item(ItemKind::Call).x.toDouble(), 0);
}

TEST_F(CardDrag, AllMovesOfOneDragAreOneUndoStep)
{
    const TextItem before = item(ItemKind::Domicilio);
    const int stepsBefore = steps();

    startDragOn(panel->textBox(ItemKind::Domicilio));
    QStringList seen;
    for (const QPoint pixel : { QPoint(100, 100), QPoint(200, 150), QPoint(300, 400) }) {
        moveTo(cardPixel(pixel.x(), pixel.y()));
        seen << item(ItemKind::Domicilio).x + QLatin1Char(',') + item(ItemKind::Domicilio).y;
    }
    release(cardPixel(300, 400));

    // Each move did move the item, and only the drag as a whole is an undo step.
    ASSERT_EQ(seen.size(), 3);
    EXPECT_NE(seen[0], seen[1]);
    EXPECT_NE(seen[1], seen[2]);
    EXPECT_EQ(steps(), stepsBefore + 1);
    EXPECT_FALSE(document.isSaved());
    document.undo();
    EXPECT_EQ(item(ItemKind::Domicilio), before);
    EXPECT_EQ(panel->textBox(ItemKind::Domicilio)->text(), before.text);

    // A second drag is a step of its own.
    document.redo();
    startDragOn(panel->textBox(ItemKind::Domicilio));
    moveTo(cardPixel(50, 60));
    release(cardPixel(50, 60));
    EXPECT_EQ(steps(), stepsBefore + 2);
}

TEST_F(CardDrag, OutsideTheCardTheItemStaysAndThePointerSaysNo)
{
    const TextItem before = item(ItemKind::Otro);
    startDragOn(panel->textBox(ItemKind::Otro));
    // The scroll area's corner beyond the card, and the panel.
    moveTo(centreOf(panel));
    EXPECT_EQ(pointer(), Qt::ForbiddenCursor);
    release(centreOf(panel));
    EXPECT_EQ(item(ItemKind::Otro), before);
    EXPECT_EQ(steps(), 0);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(CardDrag, OtherButtonsStartNothing)
{
    const struct {
        const char* name;
        std::vector<Qt::MouseButton> pressed;
    } cases[] = {
        { "right button", { Qt::RightButton } },
        { "left then right", { Qt::LeftButton, Qt::RightButton } },
        { "right then left", { Qt::RightButton, Qt::LeftButton } },
    };
    QLineEdit* box = panel->textBox(ItemKind::Nombres);
    // The box's own menu would open on the right press and wait for a choice.
    box->setContextMenuPolicy(Qt::NoContextMenu);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QslDesign before = document.design();
        for (Qt::MouseButton button : c.pressed)
            QTest::mousePress(windowHandle(), button, {}, centreOf(box));
        moveTo(cardPixel(200, 200));
        moveTo(cardPixel(250, 260));
        EXPECT_FALSE(document.dragging());
        for (Qt::MouseButton button : c.pressed)
            QTest::mouseRelease(windowHandle(), button, {}, cardPixel(250, 260));
        EXPECT_EQ(document.design(), before);
        EXPECT_EQ(steps(), 0);
    }
}

TEST_F(CardDrag, AClickWithoutMovingStillPutsTheCaretInTheBox)
{
    QLineEdit* box = panel->textBox(ItemKind::Domicilio);
    box->setCursorPosition(box->text().size());
    QTest::mouseClick(
        windowHandle(), Qt::LeftButton, {}, inWindow(box, QPoint(3, box->height() / 2)));
    EXPECT_FALSE(document.dragging());
    EXPECT_EQ(steps(), 0);
    // The click reached the box: the caret went to where it was clicked.
    EXPECT_EQ(box->cursorPosition(), 0);
    if (m_windowActive) {
        EXPECT_EQ(QApplication::focusWidget(), box);
        QTest::keyClicks(box, "N");
        EXPECT_EQ(item(ItemKind::Domicilio).text, "NCalle 1");
    }
}

TEST_F(CardDrag, PointerReadoutsFollowTheCard)
{
    QTest::mouseMove(windowHandle(), cardPixel(100, 50));
    // The 1600 x 1000 card is printed 140 mm wide.
    EXPECT_EQ(panel->findChild<QLabel*>("XPosta")->text(), "8,8 mm · 100 px");
    EXPECT_EQ(panel->findChild<QLabel*>("YPosta")->text(), "4,4 mm · 50 px");
}

TEST(PointerReadout, ShowsMillimetresOnThePrintedCardAndPixels)
{
    const struct {
        double twips;
        QSize card;
        const char* text;
    } cases[] = {
        { 1562.54, { 1600, 1000 }, "9,1 mm · 104 px" },
        { -0.01, { 1600, 1000 }, "0,0 mm · 0 px" },
        { -1500, { 1600, 1000 }, "-8,8 mm · -100 px" },
        // A card taller than 14:9 is as high as the printed card.
        { 4500, { 900, 900 }, "30,0 mm · 300 px" },
        { 4500, { 900, 300 }, "46,7 mm · 300 px" },
        { 4500, {}, "300 px" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(
            EditorPanel::readoutText(c.twips, EditorPanel::millimetresPerPixel(c.card)), c.text);
    }
}

TEST_F(CardDrag, TwipsAtKnowsOnlyTheVisibleCard)
{
    const QPoint origin = cardView->canvas()->mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(cardView->twipsAt(origin), QPointF(0, 0));
    EXPECT_EQ(cardView->twipsAt(origin + QPoint(10, 20)), QPointF(150, 300));
    EXPECT_EQ(cardView->twipsAt(origin - QPoint(1, 0)), std::nullopt);
    // The card is wider than the view: its right part is hidden until scrolled to.
    const QPoint hidden = origin + QPoint(1500, 10);
    EXPECT_EQ(cardView->twipsAt(hidden), std::nullopt);
    QSignalSpy changed(cardView, &CardView::viewChanged);
    cardView->horizontalScrollBar()->setValue(cardView->horizontalScrollBar()->maximum());
    EXPECT_FALSE(changed.isEmpty());
    const QPoint scrolledOrigin = cardView->canvas()->mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(cardView->twipsAt(scrolledOrigin + QPoint(1500, 10)), QPointF(22500, 150));
    // A new card keeps the scroll position.
    const int scrolled = cardView->horizontalScrollBar()->value();
    document.setItemText(ItemKind::Otro, "73");
    EXPECT_EQ(cardView->horizontalScrollBar()->value(), scrolled);
}

namespace {

// Dragging a text on the card itself: a press on the text as drawn, moves, a release.
class CardTextDrag : public CardDrag {
protected:
    // The card pixel at the middle of where the last redraw printed the item.
    QPoint textPixel(ItemKind kind) const
    {
        const QPointF centre = renderer.textRect(kind).center() / 15;
        return QPoint(qRound(centre.x()), qRound(centre.y()));
    }
    void pressOnCard(QPoint pixel, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mousePress(windowHandle(), button, {}, cardPixel(pixel.x(), pixel.y()));
    }
    Qt::CursorShape hoverPointer() const { return cardView->canvas()->cursor().shape(); }
};

} // namespace

TEST_F(CardTextDrag, MovesTheTextWithThePointerKeepingThePointPressed)
{
    const TextItem before = item(ItemKind::Nombres);
    const QRectF drawn = renderer.textRect(ItemKind::Nombres);
    ASSERT_GT(drawn.width(), 0);
    const QPoint grab = textPixel(ItemKind::Nombres);
    ASSERT_TRUE(cardView->twipsAt(windowHandle()->mapToGlobal(cardPixel(grab.x(), grab.y()))));

    // Over the text the pointer offers it; beside it, not.
    moveTo(cardPixel(grab.x(), grab.y()));
    EXPECT_EQ(hoverPointer(), Qt::OpenHandCursor);

    pressOnCard(grab);
    const QPoint by(120, -45);
    for (int step = 1; step <= 3; ++step)
        moveTo(cardPixel(grab.x() + by.x() * step / 3, grab.y() + by.y() * step / 3));
    EXPECT_TRUE(document.dragging());
    EXPECT_EQ(document.dragItem(), ItemKind::Nombres);
    EXPECT_EQ(pointer(), Qt::ClosedHandCursor);
    release(cardPixel(grab.x() + by.x(), grab.y() + by.y()));

    EXPECT_FALSE(document.dragging());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(hoverPointer(), Qt::OpenHandCursor);
    // The text moved as far as the pointer did, without jumping to centre on it.
    EXPECT_EQ(renderer.textRect(ItemKind::Nombres).topLeft(),
        drawn.topLeft() + QPointF(by.x() * 15, by.y() * 15));
    EXPECT_EQ(item(ItemKind::Nombres).x, WriteDesignNumber(drawn.x() + by.x() * 15));
    EXPECT_EQ(item(ItemKind::Nombres).y, WriteDesignNumber(drawn.y() + by.y() * 15));
    // One undo step for the whole drag.
    EXPECT_EQ(steps(), 1);
    EXPECT_FALSE(document.isSaved());
    document.undo();
    EXPECT_EQ(item(ItemKind::Nombres), before);
}

TEST_F(CardTextDrag, APressBesideTheTextsOrWithoutTheEditorMovesNothing)
{
    const QRectF call = renderer.textRect(ItemKind::Call);
    // A point of the card that no text covers: under the call's text, left of the others.
    const QPoint empty(20, qRound((call.bottom() + 300) / 15));
    for (ItemKind kind : kItemKinds)
        ASSERT_FALSE(renderer.textRect(kind).contains(QPointF(empty) * 15));

    const struct {
        const char* name;
        QPoint pressed;
        Qt::MouseButton button;
        bool editorEnabled;
        bool offered; // the open hand shows
    } cases[] = {
        { "beside the texts", empty, Qt::LeftButton, true, false },
        { "right button on a text", textPixel(ItemKind::Call), Qt::RightButton, true, true },
        { "editor disabled", textPixel(ItemKind::Call), Qt::LeftButton, false, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        panel->setEditorEnabled(c.editorEnabled);
        const QslDesign before = document.design();
        moveTo(cardPixel(c.pressed.x(), c.pressed.y()));
        EXPECT_EQ(hoverPointer() == Qt::OpenHandCursor, c.offered);
        pressOnCard(c.pressed, c.button);
        moveTo(cardPixel(c.pressed.x() + 80, c.pressed.y() + 60));
        moveTo(cardPixel(c.pressed.x() + 160, c.pressed.y() + 90));
        EXPECT_FALSE(document.dragging());
        QTest::mouseRelease(
            windowHandle(), c.button, {}, cardPixel(c.pressed.x() + 160, c.pressed.y() + 90));
        EXPECT_EQ(document.design(), before);
        EXPECT_EQ(steps(), 0);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
}
