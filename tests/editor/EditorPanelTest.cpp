/*
 * Widget tests for the editor panel, run on the fixture's real window, document, renderer and
 * scripted platform. Keys, clicks, pastes and context menus go into the panel's named controls,
 * and each case checks three things: the edit reaches the document as the right number of undo
 * steps, the controls show the document again after a load or an undo, and the rendered preview
 * follows. Font and colour dialogs are answered through the scripted platform's queued replies.
 * The last test instead drives the real font dialog through QtPlatform with a timer standing in
 * for the user.
 */
#include "EditorFixture.h"

#include "editor/BoxSchemeFrame.h"
#include "editor/ItemFrame.h"
#include "platform/QtPlatform.h"

#include <QAccessible>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFontDialog>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>

using namespace zavazo;
using namespace zavazo::test;

namespace {

// Adds lookup and input helpers to the fixture, so each test can reach a control by the object
// name the panel gives it.
class EditorPanelTest : public EditorFixture {
protected:
    // Looks a control up by object name among all the panel's descendants; a missing name is
    // recorded as a failure and null is returned, so callers that go on to use the control should
    // assert first.
    template <typename Control> Control* control(const char* name) const
    {
        auto* found = panel->findChild<Control*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // A key as the keyboard sends it, with its text.
    static void typeKey(QWidget* box, Qt::Key key, const QString& text)
    {
        // Sent straight to the box with their text attached, so a key such as ñ arrives with its
        // character even where QTest would not derive one from the key code.
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(box, &press);
        QApplication::sendEvent(box, &release);
    }

    void clickCheckBox(QCheckBox* box)
    {
        // Clicks near the left edge at mid height, where the check indicator is drawn, rather than
        // at the widget's centre.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    }
};

} // namespace

// Checks object names, tooltips and accessible names, which tests and screen readers both use to
// find controls.
TEST_F(EditorPanelTest, ControlsAreNamedAndCaptioned)
{
    const char* frames[] = { "Señal Distintiva", "Nombre y Apellido", "Domicilio", "Otro Texto" };
    // Frame titles are indexed by the item kind's integer value, so the table must follow the
    // enum's order: Call, Nombres, Domicilio, Otro.
    for (ItemKind kind : kItemKinds) {
        const ItemFrame* frame = panel->itemFrame(kind);
        EXPECT_EQ(frame->title(), QString::fromUtf8(frames[static_cast<int>(kind)]));
        // Each item's text box is named Text1_ followed by its kind's integer, for example Text1_2
        // for Domicilio.
        EXPECT_EQ(panel->textBox(kind)->objectName(),
            QStringLiteral("Text1_%1").arg(static_cast<int>(kind)));
    }
    // Each icon-only button must carry its caption both as a tooltip and as an accessible name,
    // since it shows no text.
    const struct {
        const char* name;
        const char* tip;
    } tips[] = {
        { "Command1", "Fuente, Tamaño, Negrita y Cursiva" },
        { "Command2", "Fuente, Tamaño, Negrita y Cursiva" },
        { "Command3", "Fuente, Tamaño, Negrita y Cursiva" },
        { "Command4", "Fuente, Tamaño, Negrita y Cursiva" },
        { "ColorCall", "Color" },
        { "ColorOtro", "Color" },
        { "Command25", "Subir" },
        { "Command24", "Bajar" },
        { "Command23", "Izquierda" },
        { "Command22", "Derecha" },
        { "Command14", "Subir" },
        { "Command15", "Bajar" },
        { "Command16", "Izquierda" },
        { "Command17", "Derecha" },
        { "Command21", "Subir" },
        { "Command20", "Bajar" },
        { "Command19", "Izquierda" },
        { "Command18", "Derecha" },
        { "Command29", "Subir" },
        { "Command28", "Bajar" },
        { "Command27", "Izquierda" },
        { "Command26", "Derecha" },
    };
    for (const auto& t : tips) {
        SCOPED_TRACE(t.name);
        const QAbstractButton* button = control<QAbstractButton>(t.name);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->toolTip(), QString::fromUtf8(t.tip));
        EXPECT_EQ(button->accessibleName(), QString::fromUtf8(t.tip));
    }
    EXPECT_EQ(control<QPushButton>("ColorNombre")->text(), "Color");
    EXPECT_EQ(control<QCheckBox>("Check1")->text(), "SWL");
    EXPECT_EQ(panel->boxSchemeFrame()->title(), "Colores de la Caja de datos ...");
    EXPECT_EQ(control<QRadioButton>("Celeste")->text(), "Celeste letras Azul");
    EXPECT_EQ(control<QLabel>("XPosta")->text(), "0");
    EXPECT_EQ(cardView->canvas()->objectName(), "Picture1");
    // A screen reader finds the card by its name, as a picture.
    for (QWidget* card : { static_cast<QWidget*>(cardView), cardView->canvas() }) {
        // The card view and its inner canvas must both report the same name and the graphic role.
        QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(card);
        ASSERT_NE(reader, nullptr);
        EXPECT_EQ(reader->text(QAccessible::Name), "Tarjeta");
        EXPECT_EQ(reader->role(), QAccessible::Graphic);
    }
}

// Whatever the document holds, every control shows it, after a load and after an undo.
TEST_F(EditorPanelTest, ControlsFollowTheDocument)
{
    // Every shown field gets a value that differs from its default, so each control can prove it
    // reads the document.
    QslDesign design = startingDesign();
    TextItem& other = design.item(ItemKind::Otro);
    other.text = "73 de LU1ABC";
    other.fontName = "DejaVu Serif";
    other.fontSize = "36";
    other.bold = 0;
    other.italic = 1;
    other.color = 0x0000FF; // red
    design.setBox(BoxScheme::Verde);
    // Longer than can be typed, and in small letters: shown as it is.
    design.item(ItemKind::Call).text = "lu1abc/qrp/portable";
    // Loading another project must refresh every control, with no edit made.
    document.load(design, "OTRO.QSL");

    EXPECT_EQ(panel->textBox(ItemKind::Otro)->text(), "73 de LU1ABC");
    EXPECT_EQ(panel->textBox(ItemKind::Call)->text(), "lu1abc/qrp/portable");
    EXPECT_EQ(control<QLabel>("SizeOtro")->text(), "36");
    EXPECT_EQ(control<QLabel>("FuenteOtro")->text(), "DejaVu Serif");
    EXPECT_FALSE(control<QCheckBox>("NegritaOtro")->isChecked());
    EXPECT_TRUE(control<QCheckBox>("CursivaOtro")->isChecked());
    // Call keeps its default bold, which the read-only check box reflects.
    EXPECT_TRUE(control<QCheckBox>("NegritaCall")->isChecked());
    // The colour button shows its colour through the faceColor property; a stored value with red
    // in the low byte is expected to show as Qt red.
    EXPECT_EQ(
        control<QPushButton>("ColorOtro")->property("faceColor").value<QColor>(), QColor(Qt::red));
    EXPECT_TRUE(control<QRadioButton>("Verde")->isChecked());
    // Filling the controls from the design must not write back into it; a filter on the Call box,
    // for example, would otherwise change the long lower-case call.
    EXPECT_EQ(document.design(), design) << "showing the design edited it";
    EXPECT_TRUE(document.isSaved());
    EXPECT_EQ(steps(), 0);

    // Typed keys reach the document at once, one step for the whole typing run.
    QTest::keyClicks(panel->textBox(ItemKind::Domicilio), " 123");
    EXPECT_EQ(item(ItemKind::Domicilio).text, "Calle 1 123");
    EXPECT_EQ(steps(), 1) << "typing in one box is one step";
    document.undo();
    EXPECT_EQ(panel->textBox(ItemKind::Domicilio)->text(), "Calle 1");
    EXPECT_TRUE(document.isSaved());
}

// The text boxes keep no undo of their own: Ctrl+Z and the redo keys in a box, and its menu's
// entries, step through the document's history, so "Rehacer" stays and an undone project is
// saved again.
TEST_F(EditorPanelTest, UndoKeysInATextBoxUseTheDocumentsHistory)
{
    // Typing makes one step in the document's history that the box's own keys can then walk.
    QLineEdit* box = panel->textBox(ItemKind::Domicilio);
    QTest::keyClicks(box, " 123");
    ASSERT_EQ(item(ItemKind::Domicilio).text, "Calle 1 123");

    // Ctrl+Z in the box runs the document's undo, which also rewrites the box and restores Saved.
    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(item(ItemKind::Domicilio).text, "Calle 1");
    EXPECT_EQ(box->text(), "Calle 1");
    EXPECT_TRUE(document.isSaved());
    // Writing the undone text back into the box must not be taken as new typing, which would push
    // a step and wipe out redo.
    EXPECT_EQ(steps(), 1) << "the undone typing is not recorded as more typing";
    EXPECT_TRUE(document.redoAction()->isEnabled());

    // Every redo binding the platform defines is tried; after each one, undo returns to the saved
    // state for the next.
    for (const QKeySequence& redo : QKeySequence::keyBindings(QKeySequence::Redo)) {
        SCOPED_TRACE(redo.toString().toStdString());
        QTest::keySequence(box, redo);
        EXPECT_EQ(item(ItemKind::Domicilio).text, "Calle 1 123");
        EXPECT_FALSE(document.isSaved());
        document.undo();
    }

    // The box's menu offers the document's steps, not its own.
    QContextMenuEvent menuEvent(
        QContextMenuEvent::Keyboard, QPoint(5, 5), box->mapToGlobal(QPoint(5, 5)));
    // A keyboard context-menu event opens the box's menu without any mouse position involved.
    QApplication::sendEvent(box, &menuEvent);
    QMenu* shown = nullptr;
    // The menu is found as a visible top-level QMenu, because it is not a child of the box.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* menu = qobject_cast<QMenu*>(top); menu && menu->isVisible())
            shown = menu;
    }
    ASSERT_NE(shown, nullptr);
    // The document's undo and redo actions are put into the menu.
    EXPECT_TRUE(shown->actions().contains(document.undoAction()));
    EXPECT_TRUE(shown->actions().contains(document.redoAction()));
    // No entry may be the line edit's own Undo, compared by its translated text before the tab
    // that holds the shortcut.
    for (const QAction* entry : shown->actions())
        EXPECT_NE(
            entry->text().section(u'\t', 0, 0), QCoreApplication::translate("QLineEdit", "&Undo"));
    shown->close();
}

TEST_F(EditorPanelTest, CallBoxTakesCapitalsDigitsSlashAndQuestionMark)
{
    // The Call box upper-cases letters and takes only letters, digits, slash and question mark, up
    // to twelve characters.
    QLineEdit* box = panel->textBox(ItemKind::Call);
    box->clear();
    QTest::keyClicks(box, "ab1/c?");
    EXPECT_EQ(box->text(), "AB1/C?");
    EXPECT_EQ(item(ItemKind::Call).text, "AB1/C?");

    const int stepsBefore = steps();
    // Minus, ñ and space are rejected, and the caret stays after the sixth character.
    typeKey(box, Qt::Key_Minus, "-");
    typeKey(box, Qt::Key_Ntilde, QStringLiteral("ñ"));
    typeKey(box, Qt::Key_Space, " ");
    EXPECT_EQ(box->text(), "AB1/C?");
    EXPECT_EQ(box->cursorPosition(), 6);

    // A letter typed in the middle lands where the caret is.
    box->setCursorPosition(0);
    // An inserted letter is upper-cased in place and the caret moves past it, not to the end.
    QTest::keyClicks(box, "a");
    EXPECT_EQ(box->text(), "AAB1/C?");
    EXPECT_EQ(box->cursorPosition(), 1);

    box->end(false);
    QTest::keyClicks(box, "xyzuv");
    EXPECT_EQ(box->text(), "AAB1/C?XYZUV");
    // With twelve characters already in the box, a thirteenth is refused.
    QTest::keyClicks(box, "w");
    EXPECT_EQ(box->text(), "AAB1/C?XYZUV") << "the 13th character";
    QTest::keyClick(box, Qt::Key_Backspace);
    EXPECT_EQ(item(ItemKind::Call).text, "AAB1/C?XYZU");
    // One box and no other edit in between, so all this typing, deletions included, stays in the
    // step the first keystroke started.
    EXPECT_EQ(steps(), stepsBefore) << "typing merged into the step it started";
}

TEST_F(EditorPanelTest, CallBoxFiltersPastedText)
{
    // Pasted text goes through the same filter and the twelve-character limit as typed keys.
    const struct {
        const char* before;
        const char* pasted;
        const char* after;
    } cases[] = {
        { "", "lu-1 ñ/xyz", "LU1/XYZ" },
        { "EA4ZZZ", "abcdefghij", "EA4ZZZABCDEF" },
        { "LU1ABC/QRP/PORTABLE", "x", "LU1ABC/QRP/PORTABLE" },
        { "EA4", "-", "EA4" },
    };
    QLineEdit* box = panel->textBox(ItemKind::Call);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pasted);
        // Setting the text through the document also checks that the box follows the document
        // before the paste.
        document.setItemText(ItemKind::Call, QString::fromUtf8(c.before));
        ASSERT_EQ(box->text(), QString::fromUtf8(c.before));
        box->end(false);
        // The paste goes through the system clipboard and the platform's paste shortcut, as a user
        // would do it.
        QApplication::clipboard()->setText(QString::fromUtf8(c.pasted));
        // First case: dash, space and ñ are dropped and letters upper-cased, giving LU1/XYZ.
        // Second: six characters are left, so only ABCDEF of the ten fit.
        QTest::keySequence(box, QKeySequence::Paste);
        EXPECT_EQ(box->text(), QString::fromUtf8(c.after));
        EXPECT_EQ(item(ItemKind::Call).text, QString::fromUtf8(c.after));
    }
    // A long call read from a project can still be shortened.
    QTest::keyClick(box, Qt::Key_Backspace);
    EXPECT_EQ(item(ItemKind::Call).text, "EA");
}

TEST_F(EditorPanelTest, OtherBoxesTakeAnyText)
{
    // Boxes other than Call take any character, case and length.
    QLineEdit* box = panel->textBox(ItemKind::Nombres);
    box->clear();
    // Latin-1 keys are numbered as their capitals.
    for (QChar c : QStringLiteral("Ñandú - 1"))
        typeKey(box, static_cast<Qt::Key>(c.toUpper().unicode()), QString(c));
    // Capitals, accents, spaces, digits and a dash all reach the document unchanged.
    EXPECT_EQ(item(ItemKind::Nombres).text, "Ñandú - 1");
}

TEST_F(EditorPanelTest, SchemeButtonsAreAChoiceOfOneWithNoneAndOneStepPerChange)
{
    // The box scheme's radio buttons are exclusive, including the "none" choice, and each change
    // of scheme is one step.
    BoxSchemeFrame* frame = panel->boxSchemeFrame();
    // Gathers the names of all checked buttons, so a case fails if two are checked at once or
    // none.
    auto checked = [frame] {
        QStringList names;
        for (QRadioButton* button : frame->findChildren<QRadioButton*>()) {
            if (button->isChecked())
                names << button->objectName();
        }
        return names;
    };
    // Seven choices in total, one of them "none".
    ASSERT_EQ(frame->findChildren<QRadioButton*>().size(), 7);
    EXPECT_EQ(frame->button(BoxScheme::None)->text(), "ninguno");
    ASSERT_EQ(checked(), QStringList { "Ninguno" });

    // Clicking the chosen one changes nothing; "ninguno" takes the colours away.
    const struct {
        const char* click;
        BoxScheme scheme;
        int steps;
    } clicks[] = {
        { "Rojo", BoxScheme::Rojo, 1 },
        { "Azul", BoxScheme::Azul, 2 },
        { "Azul", BoxScheme::Azul, 2 },
        { "Ninguno", BoxScheme::None, 3 },
        { "Negro", BoxScheme::Negro, 4 },
    };
    // The step count is cumulative across rows; the second Azul click leaves it at 2 because
    // re-choosing the current scheme is no edit.
    for (const auto& c : clicks) {
        SCOPED_TRACE(c.click);
        QRadioButton* button = control<QRadioButton>(c.click);
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
        EXPECT_EQ(document.design().box(), c.scheme);
        EXPECT_EQ(checked(), QStringList { c.click });
        EXPECT_EQ(steps(), c.steps);
    }
    // An arrow key moves the choice as a click does.
    control<QRadioButton>("Negro")->setFocus();
    // With focus on Negro, the right arrow moves the choice to Rojo, and that counts as a fifth
    // step like a click.
    QTest::keyClick(control<QRadioButton>("Negro"), Qt::Key_Right);
    EXPECT_EQ(document.design().box(), BoxScheme::Rojo);
    EXPECT_EQ(steps(), 5);

    // Each undo moves the check back to the button of the scheme that step replaced: Negro, then
    // none, then Azul.
    document.undo();
    EXPECT_EQ(checked(), QStringList { "Negro" });
    document.undo();
    EXPECT_EQ(checked(), QStringList { "Ninguno" });
    document.undo();
    EXPECT_EQ(checked(), QStringList { "Azul" });
}

// The box's options sit with its colours: each change is one step, an undo shows the options
// it puts back, and the preview's box has a row per contact of a card.
TEST_F(EditorPanelTest, BoxOptionsAreOneStepEachAndThePreviewHasTheirRows)
{
    // The height of the box with one contact row is the base for the row checks below.
    const double oneRow = renderer.boxRect().height();
    // Setting the spin box's value is one step.
    control<QSpinBox>("QsosPorQsl")->setValue(3);
    EXPECT_EQ(document.design().boxOptions().contactsPerCard, 3);
    EXPECT_EQ(steps(), 1);
    // Three contacts add two rows, within one pixel of twice the renderer's row unit.
    EXPECT_NEAR(renderer.boxRect().height() - oneRow, 2 * renderer.RowUnit(), 1);

    // Four more option changes bring the total to five steps.
    clickCheckBox(control<QCheckBox>("PseTnx"));
    control<QComboBox>("BandaFrecuencia")->setCurrentIndex(2);
    clickCheckBox(control<QCheckBox>("CeroTachado"));
    clickCheckBox(control<QCheckBox>("CodigoQR"));
    EXPECT_EQ(steps(), 5);
    BoxOptions expected;
    expected.contactsPerCard = 3;
    expected.pseTnx = true;
    expected.bandShown = BandShown::Both;
    expected.slashedZero = true;
    expected.qrCode = true;
    EXPECT_EQ(document.design().boxOptions(), expected);
    EXPECT_FALSE(document.isSaved());

    // Four undos take back the last four options and keep three contacts, and the controls show
    // the restored values.
    for (int i = 0; i < 4; ++i)
        document.undo();
    EXPECT_EQ(document.design().boxOptions().contactsPerCard, 3);
    EXPECT_FALSE(control<QCheckBox>("PseTnx")->isChecked());
    EXPECT_EQ(control<QComboBox>("BandaFrecuencia")->currentIndex(), 0);
    // The fifth undo takes back the contact count, which returns to the clean point and one row.
    document.undo();
    EXPECT_EQ(control<QSpinBox>("QsosPorQsl")->value(), 1);
    EXPECT_TRUE(document.isSaved());
    EXPECT_NEAR(renderer.boxRect().height(), oneRow, 1);

    // The rows are the entry form's contact, then samples with its call.
    const QsoRecord typed { "EA1ABC", "01/02/2025", "10:00", "CW", "40m", "599", "", "" };
    // PreviewContacts fills the preview's rows: the first is the typed contact unchanged, and the
    // rest are samples that reuse its call and have their own times.
    const std::vector<CardQso> rows = PreviewContacts(typed, 3);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], (CardQso { typed, {} }));
    EXPECT_EQ(rows[2].record.CallSign, "EA1ABC");
    EXPECT_NE(rows[1].record.Time, rows[2].record.Time);
    // With one row and an empty contact, the single row is a default CardQso.
    EXPECT_EQ(PreviewContacts(QsoRecord(), 1), std::vector<CardQso>(1));
    // With more than one row and an empty contact, the first row is a sample that has a call of
    // its own.
    EXPECT_FALSE(PreviewContacts(QsoRecord(), 2)[0].record.CallSign.isEmpty());
}

// Each arrow button adds or takes away 100 from one coordinate and writes the result back as text.
TEST_F(EditorPanelTest, ArrowsMoveByOneHundredTwips)
{
    const struct {
        ItemKind item;
        const char* button;
        const char* x;
        const char* y;
        const char* newX;
        const char* newY;
    } cases[] = {
        { ItemKind::Call, "Command25", "0", "-700", "0", "-800" },
        { ItemKind::Call, "Command22", "12abc", "-700", "112", "-700" },
        { ItemKind::Nombres, "Command15", "2000", "", "2000", "100" },
        { ItemKind::Nombres, "Command14", "2000", "", "2000", "-100" },
        { ItemKind::Domicilio, "Command19", "", "3500", "-100", "3500" },
        { ItemKind::Domicilio, "Command18", "1562.5", "3500", "1662.5", "3500" },
        { ItemKind::Otro, "Command26", "1.5E2", "0", "250", "0" },
        { ItemKind::Otro, "Command28", "0", " 7e1xyz", "0", "170" },
    };
    // Up takes 100 from Y and Down adds 100; Left takes 100 from X and Right adds 100.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        // Each start position is set through the document, so the click's own step is counted on
        // top of it.
        document.moveItem(c.item, c.x, c.y);
        const int stepsBefore = steps();
        // The stored coordinates are read as numbers first: "12abc" counts as 12 and gives 112, an
        // empty text counts as 0 and gives 100 or -100, 1.5E2 gives 250, " 7e1xyz" gives 170, and
        // 1562.5 keeps its fraction as 1662.5.
        QTest::mouseClick(control<QToolButton>(c.button), Qt::LeftButton);
        EXPECT_EQ(item(c.item).x, c.newX);
        EXPECT_EQ(item(c.item).y, c.newY);
        EXPECT_EQ(steps(), stepsBefore + 1);
    }
}

// A cancelled font dialog leaves the design, the history and Saved as they were.
TEST_F(EditorPanelTest, FontDialogCancelledChangesNothing)
{
    const QslDesign before = document.design();
    // An empty reply stands for the user pressing Cancel.
    platform.queueFont(std::nullopt);
    QTest::mouseClick(control<QToolButton>("Command2"), Qt::LeftButton);

    // The dialog is offered Nombres' present font, so the request shows the default face, size and
    // bold.
    ASSERT_EQ(platform.fontRequests().size(), 1u);
    const FontChoice& asked = platform.fontRequests().front();
    EXPECT_EQ(asked.family, "Tahoma");
    EXPECT_EQ(asked.pointSize, 50);
    EXPECT_TRUE(asked.bold);
    EXPECT_FALSE(asked.italic);
    EXPECT_EQ(document.design(), before);
    EXPECT_EQ(steps(), 0);
    EXPECT_TRUE(document.isSaved());
}

TEST_F(EditorPanelTest, FontDialogAcceptedIsOneStep)
{
    // The reply changes face, size, bold and italic at once, and all of it must come as one step.
    platform.queueFont(FontChoice { "DejaVu Serif", 24, false, true });
    QTest::mouseClick(control<QToolButton>("Command4"), Qt::LeftButton);

    const TextItem& domicilio = item(ItemKind::Domicilio);
    EXPECT_EQ(domicilio.fontName, "DejaVu Serif");
    EXPECT_EQ(domicilio.fontSize, "24");
    EXPECT_EQ(domicilio.bold, 0);
    EXPECT_EQ(domicilio.italic, 1);
    EXPECT_EQ(steps(), 1);
    EXPECT_FALSE(document.isSaved());
    // The read-only labels and check boxes of Domicilio's frame show the new font.
    EXPECT_EQ(control<QLabel>("SizeDomi")->text(), "24");
    EXPECT_EQ(control<QLabel>("FuenteDomi")->text(), "DejaVu Serif");
    EXPECT_FALSE(control<QCheckBox>("NegritaDomi")->isChecked());
    EXPECT_TRUE(control<QCheckBox>("CursivaDomi")->isChecked());

    // A size with a fraction keeps it; the next dialog starts from the item as it is.
    platform.queueFont(FontChoice { "DejaVu Serif", 10.5, true, true });
    // The second request starts from the item as it now is, size 24 and italic, and the reply's
    // 10.5 is stored as "10.5".
    QTest::mouseClick(control<QToolButton>("Command4"), Qt::LeftButton);
    EXPECT_EQ(item(ItemKind::Domicilio).fontSize, "10.5");
    EXPECT_EQ(platform.fontRequests().back().pointSize, 24);
    EXPECT_TRUE(platform.fontRequests().back().italic);
    EXPECT_EQ(steps(), 2);
}

// The colour dialog offers the item's present colour; Cancel makes no step, and a choice sets both
// the item and its button's face.
TEST_F(EditorPanelTest, ColourDialogSetsTheColourAndTheButtonFace)
{
    QPushButton* button = control<QPushButton>("ColorCall");
    platform.queueColor(std::nullopt);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(steps(), 0);
    ASSERT_EQ(platform.colorRequests().size(), 1u);
    // The request carries Call's present colour value, here 255.
    EXPECT_EQ(platform.colorRequests().front(), 255);

    platform.queueColor(0x00FF00);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(item(ItemKind::Call).color, 0x00FF00);
    EXPECT_EQ(steps(), 1);
    // A stored value of 0x00FF00 is expected to paint the button face as QColor(0, 255, 0).
    EXPECT_EQ(button->property("faceColor").value<QColor>(), QColor(0, 255, 0));
}

// Checking SWL in the panel switches the document's mode with no step and leaves Saved as it was.
TEST_F(EditorPanelTest, SwlIsNoEdit)
{
    QCheckBox* swl = control<QCheckBox>("Check1");
    clickCheckBox(swl);
    EXPECT_TRUE(document.swlMode());
    EXPECT_EQ(steps(), 0);
    EXPECT_TRUE(document.isSaved());
    // The check box follows a change made through the document as well.
    document.setSwlMode(false);
    EXPECT_FALSE(swl->isChecked());
}

// The panel's enabled state gates every editing control, and the arrow buttons inside the frames
// follow it.
TEST_F(EditorPanelTest, WithoutAPictureTheEditorIsDisabled)
{
    // The scheme frame, SWL, and each item's frame and text box.
    QList<QWidget*> editing { panel->boxSchemeFrame(), control<QCheckBox>("Check1") };
    for (ItemKind kind : kItemKinds)
        editing << panel->itemFrame(kind) << panel->textBox(kind);

    // Disabling the frames disables their children, which is why the arrow button inside a frame
    // goes grey too.
    panel->setEditorEnabled(false);
    for (QWidget* widget : editing)
        EXPECT_FALSE(widget->isEnabled()) << widget->objectName().toStdString();
    EXPECT_FALSE(control<QToolButton>("Command25")->isEnabled());

    panel->setEditorEnabled(true);
    for (QWidget* widget : editing)
        EXPECT_TRUE(widget->isEnabled()) << widget->objectName().toStdString();
    // What only shows the font stays read-only.
    EXPECT_FALSE(control<QCheckBox>("NegritaCall")->isEnabled());
    // Focus can only be checked when the window really became active in SetUp; when enabled, the
    // editor puts the caret in the Call box.
    if (m_windowActive) {
        EXPECT_EQ(QApplication::focusWidget(), panel->textBox(ItemKind::Call));
    }
}

// The real font dialog, as the user answers it: the style chosen there sets "Negrita" and
// "Cursiva" with the face and size, in one step; accepted untouched, the item keeps its style.
TEST(FontDialogTest, TheChosenStyleSetsNegritaAndCursivaInOneStep)
{
    // Each case starts Nombres with a face and style; pickedStyle names the style the simulated
    // user picks, and the expected values are what the item must hold after OK.
    const struct {
        const char* family;
        int bold;
        int italic;
        const char* pickedStyle; // nullptr: OK without touching anything
        int expectedBold;
        int expectedItalic;
    } cases[] = {
        { "Tahoma", 0, 0, "Bold", 1, 0 },
        { "Tahoma", 1, 0, "Regular", 0, 0 },
        { "DejaVu Sans", 0, 0, nullptr, 0, 0 },
        { "DejaVu Sans", 1, 1, nullptr, 1, 1 },
        { "Open Sans", 0, 0, "Bold Italic", 1, 1 },
    };
    // Each case builds its own document, platform and frame, so the dialog always starts from that
    // case's item.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.family) + (c.pickedStyle ? " " : "") + (c.pickedStyle ?: ""));
        QslDesign design;
        TextItem& nombres = design.item(ItemKind::Nombres);
        nombres.fontName = QString::fromUtf8(c.family);
        nombres.fontSize = QStringLiteral("24");
        nombres.bold = c.bold;
        nombres.italic = c.italic;
        DesignDocument document;
        document.load(design, QStringLiteral("PRUEBA.QSL"));
        // The real platform, so a real QFontDialog opens modally inside the button's click.
        QtPlatform platform;
        // A lone ItemFrame for Nombres is enough, since it holds the font button and the style
        // check boxes.
        ItemFrame frame(ItemKind::Nombres, document, platform);
        // As the editor panel shows every change.
        QObject::connect(&document, &DesignDocument::designChanged, &frame, &ItemFrame::refresh);

        bool answered = false;
        // The click blocks inside the dialog's event loop, so a repeating timer plays the user and
        // looks for the modal dialog every 10 ms.
        QTimer user;
        user.setInterval(10);
        QObject::connect(&user, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
            // The flag makes sure only one answer is given, because the timer keeps firing until
            // the click returns.
            if (!dialog || answered)
                return;
            answered = true;
            if (c.pickedStyle) {
                // The dialog's lists are family, style and size, in that order.
                const QList<QListView*> lists = dialog->findChildren<QListView*>();
                ASSERT_GE(lists.size(), 2);
                // The second list view is taken as the style list, and the named style is chosen
                // in it by exact display text.
                QListView* styles = lists[1];
                const QModelIndexList found = styles->model()->match(styles->model()->index(0, 0),
                    Qt::DisplayRole, QString::fromUtf8(c.pickedStyle), 1, Qt::MatchExactly);
                ASSERT_EQ(found.size(), 1);
                styles->setCurrentIndex(found.front());
            }
            // Accepting hands the dialog's font back through the platform to the frame.
            dialog->accept();
        });
        user.start();
        QTest::mouseClick(
            frame.findChild<QToolButton*>(QStringLiteral("Command2")), Qt::LeftButton);
        // The timer stops once the modal click has returned, so it cannot answer a dialog in the
        // next case.
        user.stop();

        // If no dialog was ever found, the click returned without being answered, and the values
        // below would prove nothing.
        ASSERT_TRUE(answered);
        const TextItem& item = document.design().item(ItemKind::Nombres);
        EXPECT_EQ(item.fontName, QString::fromUtf8(c.family));
        EXPECT_EQ(item.fontSize, "24");
        EXPECT_EQ(item.bold, c.expectedBold);
        EXPECT_EQ(item.italic, c.expectedItalic);
        EXPECT_EQ(frame.findChild<QCheckBox*>(QStringLiteral("NegritaNombre"))->isChecked(),
            c.expectedBold == 1);
        EXPECT_EQ(frame.findChild<QCheckBox*>(QStringLiteral("CursivaNombre"))->isChecked(),
            c.expectedItalic == 1);
        // Face and size are never changed here, so a step is expected only when the chosen style
        // changes bold or italic; an untouched OK adds none.
        const bool changed = c.expectedBold != c.bold || c.expectedItalic != c.italic;
        EXPECT_EQ(document.undoStack().count(), changed ? 1 : 0);
    }
}
