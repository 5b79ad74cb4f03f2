/*
 * Drives the main window through its menus, buttons and document calls with GoogleTest and QTest,
 * and checks what the user sees and what lands on disk. Each fixture test builds a MainWindow over
 * a temporary program folder, a Settings object and a ScriptedPlatform. The platform sits between
 * the window and the user: tests queue answers and chosen files before a command, then read back
 * the messages, file requests and opened paths it recorded. FindAction and Control look actions
 * and widgets up by object name, and loadDesignWithPicture gives a test a loaded design over a
 * real JPEG. Tests that wait for deferred work spin the Qt event loop with QTest::qWaitFor.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

#include <cstdlib>
#include <functional>
#include <memory>

#include "TestSupport.h"
#include "app/DemoFolder.h"
#include "app/EntryFields.h"
#include "app/EntryForm.h"
#include "app/LiveCards.h"
#include "app/MainMenu.h"
#include "app/MainWindow.h"
#include "app/Settings.h"
#include "design/ProjectFile.h"
#include "editor/CardView.h"
#include "editor/EditorPanel.h"
#include "editor/ItemFrame.h"
#include "platform/ScriptedPlatform.h"
#include "render/DesignRenderer.h"
#include "render/JpegOutput.h"

using namespace zavazo;
using namespace zavazo::test;

namespace {

// Calls `seen` with every event `watched` receives while the watcher lives.
class EventWatcher : public QObject {
public:
    // The callback is moved into the member before the filter is installed, so it is ready for the
    // first event the watched object receives.
    EventWatcher(QObject* watched, std::function<void(QEvent*)> seen)
        : m_seen(std::move(seen))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        m_seen(event);
        // Returning false lets every event go on to the watched object, so watching never changes
        // how that object behaves.
        return false;
    }

private:
    std::function<void(QEvent*)> m_seen;
};

// One expected menu entry. ExpectMenuBar reads an empty text as a separator and then ignores
// enabled, which is false for any entry that does not set it.
struct ExpectedItem {
    QString text; // empty for a separator
    QString name;
    bool enabled = false;
};

// One expected top-level menu: its text on the bar, the object name of its QMenu, and its entries
// in order.
struct ExpectedMenu {
    QString title;
    QString name;
    std::vector<ExpectedItem> items;
};

// The menu bar as the user finds it with no picture; with one, "Importar" and the print are
// enabled.
const std::vector<ExpectedMenu> kMenuBar = {
    { "Archivo", "archivo",
        {
            { "Nueva QSL", "nueva", true },
            { "Abrir QSL", "aq", true },
            { "Guardar QSL", "gqsl", true },
            { "Imprimir la QSL (PDF) ...", "imprimirPDF", false },
            { "", "DIV" },
            { "Carpeta de QSLs", "carpetaQSLs", true },
            { "Correo ...", "correo", true },
            { "", "cc" },
            { "Salir", "salir", true },
        } },
    { "Editar", "editar",
        {
            { "Deshacer", "deshacer", false },
            { "Rehacer", "rehacer", false },
        } },
    { "Importar", "importae",
        {
            { "de ADIF", "deadif", false },
            { "de Cabrillo", "deca", false },
            { "de a una", "dau", false },
            { "", "DIVV" },
            { "en vivo", "envivo", true },
        } },
    { "Ayuda", "ayuda",
        {
            { "Ayuda", "ayudar", true },
            { "", "DIVO" },
            { "Acerca de ...", "ACERCA", true },
        } },
};

// Compares the bar in order, entry by entry. Counts are asserted before indexing, so a missing or
// extra menu or entry stops the check instead of reading past a list. An ASSERT in a void helper
// returns only from the helper, so the calling test goes on. SCOPED_TRACE labels each failure with
// the menu title and the entry name.
void ExpectMenuBar(QMenuBar& bar, const std::vector<ExpectedMenu>& expected)
{
    const QList<QAction*> menus = bar.actions();
    ASSERT_EQ(menus.size(), qsizetype(expected.size()));
    for (size_t m = 0; m < expected.size(); ++m) {
        SCOPED_TRACE(expected[m].title.toStdString());
        QMenu* menu = menus[m]->menu();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menus[m]->text(), expected[m].title);
        EXPECT_EQ(menu->objectName(), expected[m].name);
        const QList<QAction*> items = menu->actions();
        ASSERT_EQ(items.size(), qsizetype(expected[m].items.size()));
        for (qsizetype i = 0; i < items.size(); ++i) {
            const ExpectedItem& want = expected[m].items[i];
            SCOPED_TRACE(want.name.toStdString());
            EXPECT_EQ(items[i]->objectName(), want.name);
            // Whether an action is a separator must match an empty expected text; for separators
            // neither the text nor the enabled state is compared.
            EXPECT_EQ(items[i]->isSeparator(), want.text.isEmpty());
            if (!want.text.isEmpty()) {
                EXPECT_EQ(items[i]->text(), want.text);
                EXPECT_EQ(items[i]->isEnabled(), want.enabled);
            }
        }
    }
}

// Looks an action up by object name, first among the window's descendants and then among the
// actions of every QMenu under the window. The second search also finds actions that are owned
// elsewhere but have been added to a menu. Returns nullptr when neither search finds the name.
QAction* FindAction(QWidget& window, const QString& name)
{
    QAction* action = window.findChild<QAction*>(name);
    if (!action) {
        // The undo and redo actions belong to the document, not to the window.
        for (QMenu* menu : window.findChildren<QMenu*>()) {
            for (QAction* item : menu->actions()) {
                if (item->objectName() == name)
                    return item;
            }
        }
    }
    return action;
}

// Finds a descendant of type T by object name. A miss is recorded with EXPECT, naming the control,
// and nullptr is returned, so callers assert on the result before using it.
template <typename T> T* Control(QWidget& window, const char* name)
{
    T* found = window.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// Each test gets a fresh program folder, settings and scripted platform. m_window is declared
// last, so it is built after and destroyed before the three objects handed to its constructor.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // If the temporary folder could not be made, the assertion ends SetUp before the window is
        // built, and gtest does not run the test body.
        ASSERT_TRUE(m_home.isValid());
        m_window = std::make_unique<MainWindow>(m_home.folder(), m_settings, m_platform);
    }

    // A 1600 x 1000 JPEG in "Fondos" and the design that uses it, loaded as Open would.
    QslDesign loadDesignWithPicture(const QString& projectName = QString())
    {
        // The picture goes into the program folder's "Fondos", so the design points at a file
        // under the same home the window uses.
        const QString picture = m_home.path(QStringLiteral("Fondos/fondo.jpg"));
        QImage image(1600, 1000, QImage::Format_RGB32);
        image.fill(QColor(30, 90, 160));
        EXPECT_TRUE(image.save(picture, "JPEG"));
        QslDesign design;
        design.setImagePath(picture);
        design.item(ItemKind::Call).text = QStringLiteral("N0CALL");
        design.item(ItemKind::Call).y = QStringLiteral("300");
        design.setBox(BoxScheme::Azul);
        // Loading through the window's document goes the same way as opening a project; with the
        // default empty projectName no project is named. The design is returned so tests can
        // compare the document against it.
        m_window->document().load(design, projectName);
        return design;
    }

    MainWindow& window() { return *m_window; }
    // Goes through FindAction, so actions reachable only through a menu, such as undo and redo,
    // are found too.
    QAction* action(const char* name) { return FindAction(*m_window, QString::fromLatin1(name)); }

    TempProgramFolder m_home;
    Settings m_settings;
    ScriptedPlatform m_platform;
    std::unique_ptr<MainWindow> m_window;
};

TEST_F(MainWindowTest, MenuBarTitlesOrderNamesAndEnabledState)
{
    ExpectMenuBar(*window().menuBar(), kMenuBar);

    loadDesignWithPicture();
    ASSERT_TRUE(m_platform.messages().empty())
        << m_platform.messageTexts().join(u'|').toStdString();
    // With a picture loaded, every "Importar" entry at index 2 is expected enabled (the
    // separator's flag is not compared, and "en vivo" was already on), and so is the PDF print,
    // entry 3 of "Archivo".
    std::vector<ExpectedMenu> withPicture = kMenuBar;
    for (ExpectedItem& item : withPicture[2].items)
        item.enabled = true;
    withPicture[0].items[3].enabled = true;
    ExpectMenuBar(*window().menuBar(), withPicture);

    // Undo and redo name the step and keep their keys.
    QAction* undo = action("deshacer");
    QAction* redo = action("rehacer");
    ASSERT_TRUE(undo && redo);
    EXPECT_EQ(undo->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
    EXPECT_EQ(redo->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    // The old x is kept so undoing the move can be checked against it. The move also gives the
    // undo action a text made of "mover" and the item's name.
    const QString x = window().document().design().item(ItemKind::Call).x;
    window().document().moveItem(ItemKind::Call, QStringLiteral("900"), QStringLiteral("400"));
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_EQ(undo->text(), QStringLiteral("Deshacer mover Señal Distintiva"));
    // Triggering undo restores x and passes the step to redo, whose text then names the same step.
    undo->trigger();
    EXPECT_EQ(window().document().design().item(ItemKind::Call).x, x);
    EXPECT_EQ(redo->text(), QStringLiteral("Rehacer mover Señal Distintiva"));
}

// Drives MainMenu on its own, over a bare QMenuBar and document, with the commands listed in the
// set.
TEST(MainMenu, EntriesOnThePictureFollowIt)
{
    DesignDocument document;
    QMenuBar bar;
    const std::set<MenuCommand> all = { MenuCommand::NewQsl, MenuCommand::OpenQsl,
        MenuCommand::SaveQsl, MenuCommand::OutputFolder, MenuCommand::Quit, MenuCommand::ImportAdif,
        MenuCommand::ImportCabrillo, MenuCommand::ImportOne, MenuCommand::Help,
        MenuCommand::About };
    MainMenu menu(bar, document, all);
    const MenuCommand imports[]
        = { MenuCommand::ImportAdif, MenuCommand::ImportCabrillo, MenuCommand::ImportOne };
    // The sequence true, false, true checks that updateEnabled turns the import entries off and
    // back on again, not just once. Open and About stay enabled whatever the flag.
    for (bool hasPicture : { true, false, true }) {
        menu.updateEnabled(hasPicture);
        for (MenuCommand command : imports)
            EXPECT_EQ(menu.action(command)->isEnabled(), hasPicture);
        EXPECT_TRUE(menu.action(MenuCommand::OpenQsl)->isEnabled());
        EXPECT_TRUE(menu.action(MenuCommand::About)->isEnabled());
    }

    // The spy records MainMenu::triggered. Its single argument is read back as a MenuCommand, so
    // triggering an action must emit, once, the command that action belongs to.
    QSignalSpy triggered(&menu, &MainMenu::triggered);
    menu.action(MenuCommand::ImportCabrillo)->trigger();
    ASSERT_EQ(triggered.size(), 1);
    EXPECT_EQ(triggered[0][0].value<MenuCommand>(), MenuCommand::ImportCabrillo);
}

TEST_F(MainWindowTest, TheEditorIsEnabledWithAPictureOnly)
{
    auto* fill = Control<QAbstractButton>(window(), "Command11");
    auto* make = Control<QAbstractButton>(window(), "Command6");
    auto* choose = Control<QAbstractButton>(window(), "Command8");
    auto* name = Control<QLabel>(window(), "Label2");
    ASSERT_TRUE(fill && make && choose && name);
    // The lambda holds the rule: fill, make and every item frame follow the picture, while the
    // choose button stays enabled in both states.
    const auto expectEnabled = [&](bool hasPicture) {
        EXPECT_EQ(fill->isEnabled(), hasPicture);
        EXPECT_EQ(make->isEnabled(), hasPicture);
        EXPECT_TRUE(choose->isEnabled());
        for (ItemKind item : kItemKinds)
            EXPECT_EQ(window().editorPanel().itemFrame(item)->isEnabled(), hasPicture);
    };

    {
        SCOPED_TRACE("at start");
        expectEnabled(false);
        // With no picture, both the card and the thumbnail are null images.
        EXPECT_TRUE(window().cardView().card().isNull());
        EXPECT_TRUE(window().thumbnail().isNull());
    }
    {
        SCOPED_TRACE("with a picture");
        loadDesignWithPicture();
        expectEnabled(true);
        EXPECT_EQ(name->text(), QStringLiteral("fondo.jpg"));
        EXPECT_EQ(window().cardView().card().size(), QSize(1600, 1000));
        // From the 1600 x 1000 card the thumbnail comes out at 327 x 218.
        EXPECT_EQ(window().thumbnail().size(), QSize(327, 218));
    }
    {
        // A picture that has gone leaves the editor as it was, over a placeholder card.
        SCOPED_TRACE("picture gone");
        // Removing the file and then changing an item forces a redraw without the picture. The
        // enabled state, the file label and the card size must all stay as they were.
        ASSERT_TRUE(QFile::remove(m_home.path(QStringLiteral("Fondos/fondo.jpg"))));
        window().document().setItemText(ItemKind::Call, QStringLiteral("EA1XYZ"));
        expectEnabled(true);
        EXPECT_EQ(name->text(), QStringLiteral("fondo.jpg"));
        EXPECT_EQ(window().cardView().card().size(), QSize(1600, 1000));
    }
}

TEST_F(MainWindowTest, ButtonsAndFramesCarryTheirCaptions)
{
    const std::pair<const char*, const char*> buttons[] = {
        { "Command8", "Elegir Imagen" },
        { "Command12", "Refrescar" },
        { "Command11", "Llenar QSL con datos" },
        { "Command6", "Hacer QSL" },
    };
    // Each button's caption doubles as its accessible name; fromUtf8 keeps the literals as
    // written.
    for (const auto& [name, caption] : buttons) {
        auto* button = Control<QAbstractButton>(window(), name);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), QString::fromUtf8(caption));
        EXPECT_EQ(button->accessibleName(), QString::fromUtf8(caption));
    }
    QStringList frames;
    // The frames are visited in this order, so the collected list also checks which frame carries
    // which title.
    for (QGroupBox* frame : { Control<QGroupBox>(window(), "FrameImagen"),
             Control<QGroupBox>(window(), "FrameMiniatura") }) {
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->accessibleName(), frame->title());
        frames.append(frame->title());
    }
    EXPECT_EQ(frames, QStringList({ QStringLiteral("Imagen"), QStringLiteral("Miniatura") }));
    // Picture6 is the label that shows the thumbnail, as the refresh test below checks.
    EXPECT_NE(Control<QLabel>(window(), "Picture6"), nullptr);
}

TEST_F(MainWindowTest, TheCardShowsTheDesignAndTheThumbnailWaitsForTheDragToEnd)
{
    loadDesignWithPicture();
    const QImage before = window().thumbnail();
    // copy() takes a deep copy, so cardBefore keeps today's pixels whatever later happens to the
    // view's image.
    const QImage cardBefore = window().cardView().card().copy();
    ASSERT_FALSE(before.isNull());

    DesignDocument& document = window().document();
    // beginDrag, dragItemTo and endDrag form one drag. The coordinates are strings, like the
    // design's item fields.
    document.beginDrag(ItemKind::Call);
    document.dragItemTo(QStringLiteral("8000"), QStringLiteral("6000"));
    // The card follows the drag at once ...
    EXPECT_NE(window().cardView().card(), cardBefore);
    // The thumbnail must stay the same through each move of the drag, which shows it is not remade
    // per move.
    EXPECT_EQ(window().thumbnail(), before);
    document.dragItemTo(QStringLiteral("8100"), QStringLiteral("6100"));
    EXPECT_EQ(window().thumbnail(), before);

    // ... the thumbnail once it is over.
    document.endDrag();
    // The thumbnail may be remade after endDrag returns, so the test spins the event loop for up
    // to two seconds until it differs from the old one.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window().thumbnail() != before; }, 2000));

    // "Refrescar" makes it again from the card as it is, saying so while it does.
    const QImage after = window().thumbnail();
    auto* refresh = Control<QAbstractButton>(window(), "Command12");
    ASSERT_NE(refresh, nullptr);
    auto* status = Control<QLabel>(window(), "refresco");
    ASSERT_NE(status, nullptr);
    QStringList shown;
    bool refreshEnabledMeanwhile = true;
    // The label is hidden again by the time the click returns. Catching ShowToParent is how the
    // test sees the label's text, and the button's state, while the refresh ran.
    EventWatcher watcher(status, [&](QEvent* event) {
        if (event->type() == QEvent::ShowToParent) {
            shown << status->text();
            refreshEnabledMeanwhile = refresh->isEnabled();
        }
    });
    QTest::mouseClick(refresh, Qt::LeftButton);
    // Exactly one showing with this text, with the button disabled during it. Afterwards the label
    // is hidden, the button is back on, and the thumbnail equals the one before because the card
    // did not change.
    EXPECT_EQ(shown, QStringList { "Actualizando Miniatura ..." });
    EXPECT_FALSE(refreshEnabledMeanwhile);
    EXPECT_TRUE(status->isHidden());
    EXPECT_TRUE(refresh->isEnabled());
    EXPECT_EQ(window().thumbnail(), after);
    // The thumbnail label's pixmap has the thumbnail's size.
    EXPECT_EQ(
        window().findChild<QLabel*>(QStringLiteral("Picture6"))->pixmap().size(), QSize(327, 218));
}

// A contact typed in "Llenar QSL con datos" is printed into the card's box, and "Hacer QSL"
// writes that card: where the contact's text differs from the empty box, the written card
// shows the text, and the JPEG is at the cards' quality. With several contacts per card the
// window fills the other rows with sample contacts, and the card still confirms only the
// typed one, in a box of one row as a request makes it.
class TypedContactTest : public MainWindowTest, public ::testing::WithParamInterface<int> { };

TEST_P(TypedContactTest, TheTypedContactIsInTheSavedCard)
{
    // The design is reloaded with the contacts-per-card value taken from the test parameter. The
    // local copy, not the document, is what the reference render below draws.
    QslDesign design = loadDesignWithPicture();
    BoxOptions options;
    options.contactsPerCard = GetParam();
    design.setBoxOptions(options);
    window().document().load(design, QString());
    // The window is shown so the entry form can become visible and receive the typed keys.
    window().show();
    QTest::mouseClick(Control<QAbstractButton>(window(), "Command11"), Qt::LeftButton);
    auto* form = window().findChild<EntryForm*>();
    ASSERT_TRUE(form && form->isVisible());
    const QsoRecord contact { "EA1ABC", "05/01/2024", "09:30", "SSB", "20m", "59", "AO-91",
        "Tnx QSO" };
    // Each entry field gets the contact's value for it, typed key by key as a user would.
    for (EntryField f : kEntryFields)
        QTest::keyClicks(form->field(f), EntryFieldValue(contact, f));
    QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("Aceptar")), Qt::LeftButton);
    // The form closes only once Aceptar takes the entry; otherwise the platform's messages are
    // printed to show why.
    ASSERT_FALSE(form->isVisible()) << m_platform.messageTexts().join(u'|').toStdString();
    ASSERT_EQ(form->currentQso(), contact);

    const QString path = m_home.folder().outputFolder() + QStringLiteral("/EA1ABC.jpg");
    // The scripted save dialog answers with this file in the output folder. The request must
    // propose the call sign as the name, and the window then reports the save with one question,
    // which gets the default answer because nothing is queued.
    m_platform.queueFile({ true, path, QStringLiteral("EA1ABC.jpg") });
    QTest::mouseClick(Control<QAbstractButton>(window(), "Command6"), Qt::LeftButton);
    ASSERT_EQ(m_platform.fileRequests().size(), 1u);
    EXPECT_EQ(m_platform.fileRequests()[0].proposedName, "EA1ABC");
    EXPECT_EQ(
        m_platform.messageTexts(), QStringList({ "¡QSL EA1ABC.jpg guardada!\n\n¿Desea verla?" }));

    // The reference is the same design rendered first with nothing filled in and then with the
    // contact filled in. Both are converted to RGB32, like the decoded JPEG, so pixels compare
    // directly.
    DesignRenderer renderer;
    ASSERT_TRUE(renderer.RedrawDesign(design).ok());
    const QImage empty = renderer.surface().image().convertToFormat(QImage::Format_RGB32);
    renderer.FillQsoData(contact);
    const QImage filled = renderer.surface().image().convertToFormat(QImage::Format_RGB32);
    const QImage written = QImage(path, "JPEG").convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(written.size(), filled.size());

    // Sum of the absolute channel differences, from 0 to 765. A threshold of 150 separates printed
    // text from JPEG noise.
    const auto distance = [](QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b))
            + std::abs(qBlue(a) - qBlue(b));
    };
    int textPixels = 0;
    int shown = 0;
    for (int y = 0; y < filled.height(); ++y) {
        for (int x = 0; x < filled.width(); ++x) {
            const QRgb want = filled.pixel(x, y);
            const QRgb without = empty.pixel(x, y);
            // Only pixels the contact changes count as text. A pixel whose three channels each
            // moved by 60 is 180 away and counts; one moved by 40 each is 120 away and is skipped.
            if (distance(want, without) < 150)
                continue;
            ++textPixels;
            const QRgb got = written.pixel(x, y);
            // A text pixel counts as shown when the written JPEG is nearer the filled reference
            // than the empty one.
            if (distance(got, want) < distance(got, without))
                ++shown;
        }
    }
    // Every field prints something; JPEG blurs only the edges of the letters.
    ASSERT_GT(textPixels, 500);
    // At least 90 percent of text pixels must be shown: with 1000 text pixels, shown must exceed
    // 9000 / 10 = 900.
    EXPECT_GT(shown, textPixels * 9 / 10) << shown << " of " << textPixels;
    // Nothing else is on the card: no sample contact, no row of another box (only the JPEG
    // blur around the letters).
    int astray = 0;
    // Counts pixels anywhere on the card that are more than 150 from the filled reference. Sample
    // rows or another box would add many such pixels and blur only a few, so the limit is half the
    // text count, for example fewer than 500 for 1000 text pixels.
    for (int y = 0; y < filled.height(); ++y) {
        for (int x = 0; x < filled.width(); ++x)
            astray += distance(written.pixel(x, y), filled.pixel(x, y)) > 150 ? 1 : 0;
    }
    EXPECT_LT(astray, textPixels / 2) << astray << " pixels far from the one-contact card";

    // libjpeg scales the first luminance step, 16, by (200 - 2q)% at quality q.
    const QByteArray bytes = ReadBytes(path);
    // The first DQT marker opens the first quantization table: two marker bytes, two length bytes,
    // one byte of precision and table number, then the first step at offset 5.
    const qsizetype dqt = bytes.indexOf("\xFF\xDB");
    ASSERT_GE(dqt, 0);
    // Adding 50 before dividing by 100 rounds to the nearest integer. If the quality were 90, 16 x
    // 20 = 320, plus 50 is 370, and 370 / 100 gives 3.
    EXPECT_EQ(
        static_cast<unsigned char>(bytes[dqt + 5]), (16 * (200 - 2 * kCardJpegQuality) + 50) / 100);
}

// Runs the typed-contact test once with one contact per card and once with three.
INSTANTIATE_TEST_SUITE_P(ContactsPerCard, TypedContactTest, ::testing::Values(1, 3));

// "Imprimir la QSL (PDF) ..." puts the card shown, encoded once, on the layout chosen as the
// file type; No leaves the PDF unopened.
TEST_F(MainWindowTest, PrintPutsTheCardShownInAPdf)
{
    loadDesignWithPicture();
    const QString path = m_home.path("tarjeta.pdf");
    // The fourth field of the queued file picks the file type, which the window takes as the
    // layout. The queued No answers the "¿Desea verlo?" question.
    m_platform.queueFile({ true, path, "tarjeta.pdf", 1 });
    m_platform.queueAnswer(Answer::No);
    action("imprimirPDF")->trigger();
    ASSERT_EQ(m_platform.fileRequests().size(), 1u);
    EXPECT_EQ(m_platform.fileRequests()[0].title, "Imprimir (PDF)");
    EXPECT_EQ(
        m_platform.messageTexts(), QStringList({ "¡PDF tarjeta.pdf guardado!\n\n¿Desea verlo?" }));
    // Nothing is opened, because the answer was No.
    EXPECT_TRUE(m_platform.openedPaths().isEmpty());
    const QByteArray pdf = ReadBytes(path);
    // 140 × 90 mm with 3 mm of bleed and the crop marks: 160 × 110 mm.
    EXPECT_TRUE(pdf.contains("/MediaBox [ 0 0 453.543307 311.811024 ]"));
    // The card goes into the PDF at its 1600-pixel width as a JPEG stream.
    EXPECT_TRUE(pdf.contains("/Width 1600"));
    EXPECT_TRUE(pdf.contains("/Filter /DCTDecode"));

    // Cancel writes nothing and says nothing.
    m_platform.clear();
    action("imprimirPDF")->trigger();
    EXPECT_EQ(m_platform.fileRequests().size(), 1u);
    EXPECT_TRUE(m_platform.messages().empty());
}

// Run from the build folder, "Ayuda" opens the document the build made, unless the program
// folder has its own. (Without any, HelpDocumentTest.)
TEST_F(MainWindowTest, HelpOpensTheDocument)
{
    // With no help file in the program folder yet, the opened path is the one the build made, and
    // the test checks only how it ends.
    action("ayudar")->trigger();
    EXPECT_TRUE(m_platform.messages().empty());
    ASSERT_EQ(m_platform.openedPaths().size(), 1);
    EXPECT_TRUE(m_platform.openedPaths()[0].endsWith(QStringLiteral("/data/AyudaKVQSLs.pdf")));

    m_platform.clear();
    // Writing a minimal PDF header into the program folder's help file makes that file the one
    // opened; neither call shows a message.
    WriteBytes(m_home.folder().helpFile(), "%PDF-1.4\n");
    action("ayudar")->trigger();
    EXPECT_TRUE(m_platform.messages().empty());
    EXPECT_EQ(m_platform.openedPaths(), QStringList { m_home.folder().helpFile() });
}

TEST_F(MainWindowTest, OutputFolderIsOpenedEvenWhenMissing)
{
    // The folder is removed first. The command still hands its path to the platform and does not
    // create it again.
    ASSERT_TRUE(QDir(m_home.folder().outputFolder()).removeRecursively());
    action("carpetaQSLs")->trigger();
    EXPECT_EQ(m_platform.openedPaths(), QStringList { m_home.folder().outputFolder() });
    EXPECT_TRUE(m_platform.messages().empty());
    EXPECT_FALSE(QFileInfo::exists(m_home.folder().outputFolder()));
}

TEST_F(MainWindowTest, AboutBoxIsBuiltAfreshEachTime)
{
    // Two triggers give two boxes, each built anew, with identical descriptions.
    action("ACERCA")->trigger();
    action("ACERCA")->trigger();
    ASSERT_EQ(m_platform.aboutBoxes().size(), 2u);
    for (const AboutBox& about : m_platform.aboutBoxes()) {
        EXPECT_EQ(about.caption, QStringLiteral("Acerca de ZA VAZo"));
        EXPECT_EQ(about.title, QStringLiteral("ZA VAZo"));
        EXPECT_EQ(about.version, QStringLiteral("Versión 1.0.9"));
        // The description has exactly four lines: a summary, a blank line, the contributors
        // heading, and a non-empty list.
        const QStringList lines = about.description.split(u'\n');
        ASSERT_EQ(lines.size(), 4) << about.description.toStdString();
        EXPECT_TRUE(lines[0].contains(QStringLiteral("tarjetas QSL digitales")));
        EXPECT_TRUE(lines[0].contains(QStringLiteral("radioaficionados")));
        EXPECT_EQ(lines[1], QString());
        EXPECT_EQ(lines[2], QStringLiteral("Colaboradores y probadores:"));
        EXPECT_FALSE(lines[3].isEmpty());
    }
    EXPECT_EQ(m_platform.aboutBoxes()[0].description, m_platform.aboutBoxes()[1].description);
}

TEST_F(MainWindowTest, QuitAnsweredNoKeepsEverything)
{
    window().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window()));
    // The spy counts quitting, which must not be emitted after a No.
    QSignalSpy quitting(&window(), &MainWindow::quitting);

    m_platform.queueAnswer(Answer::No);
    // close() returns false because the window refuses the close after the No.
    EXPECT_FALSE(window().close());
    // The close box and "Salir" ask the same; an empty queue answers the default, No.
    action("salir")->trigger();

    // Each of the two ways asked once, with the same Yes/No question, No as the default and a
    // question icon.
    ASSERT_EQ(m_platform.messages().size(), 2u);
    for (const MessageBox& box : m_platform.messages()) {
        EXPECT_EQ(box.text, QStringLiteral("¿Sale de ZA VAZo?"));
        EXPECT_EQ(box.buttons, MessageButtons::YesNo);
        EXPECT_EQ(box.defaultButton, Answer::No);
        EXPECT_EQ(box.icon, MessageIcon::Question);
    }
    EXPECT_TRUE(window().isVisible());
    EXPECT_EQ(quitting.size(), 0);
    // Declining leaves no settings file behind.
    EXPECT_FALSE(QFileInfo::exists(m_home.folder().settingsFile()));
}

TEST_F(MainWindowTest, QuitAnsweredYesWritesTheSettings)
{
    // Values set on the shared Settings before the quit are the ones expected in the file.
    m_settings.lastAdifFolder = QStringLiteral("/logs/adif");
    m_settings.lastCabrilloFolder = QStringLiteral("/logs/concursos");
    window().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window()));
    QSignalSpy quitting(&window(), &MainWindow::quitting);

    m_platform.queueAnswer(Answer::Yes);
    action("salir")->trigger();

    // After Yes the window is hidden, quitting fires once, and the quit question is the only one
    // asked.
    EXPECT_FALSE(window().isVisible());
    EXPECT_EQ(quitting.size(), 1);
    EXPECT_EQ(m_platform.messageTexts(), QStringList { QStringLiteral("¿Sale de ZA VAZo?") });
    Settings written;
    // The read target starts from another value, so fields that match afterwards can only have
    // come from the file.
    written.lastAdifFolder = written.lastCabrilloFolder = QStringLiteral("/otra");
    ASSERT_TRUE(QFileInfo::exists(m_home.folder().settingsFile()));
    ReadSettings(m_home.folder().settingsFile(), written);
    EXPECT_EQ(written.lastAdifFolder, m_settings.lastAdifFolder);
    EXPECT_EQ(written.lastCabrilloFolder, m_settings.lastCabrilloFolder);
}

namespace {

// Answers the project name dialogs. askNewProjectName returns newPath and askProjectToOpen returns
// openName, whatever each holds at the call, so a test sets them just before the command.
class ScriptedProjectDialogs : public ProjectDialogs {
public:
    QString askNewProjectName() override { return newPath; }
    QString askProjectToOpen() override { return openName; }
    QString newPath;
    QString openName;
};

} // namespace

// New from the menu, the picture dialog cancelled, then quit: the skeleton goes and no save
// question comes. Open after an edit asks about the changes first.
TEST_F(MainWindowTest, ProjectCommandsFromTheMenuAndTheQuit)
{
    ScriptedProjectDialogs dialogs;
    window().setProjectDialogs(dialogs);
    dialogs.newPath = m_home.path(QStringLiteral("MisQSLs/AB.qsl"));
    // New asks for the name, creates the file at once and names the window after it. The picture
    // file dialog follows straight away, with nothing queued.
    action("nueva")->trigger();
    EXPECT_EQ(window().windowTitle(), QStringLiteral("ZA VAZo AB.qsl"));
    EXPECT_TRUE(QFileInfo::exists(dialogs.newPath));
    EXPECT_EQ(m_platform.fileRequests().size(), 1u) << "the picture dialog comes at once";

    window().show();
    m_platform.queueAnswer(Answer::Yes);
    // Quitting with Yes asks only the quit question, and the new project's skeleton file is
    // deleted.
    EXPECT_TRUE(window().close());
    EXPECT_EQ(m_platform.messageTexts(), QStringList { QStringLiteral("¿Sale de ZA VAZo?") });
    EXPECT_FALSE(QFileInfo::exists(dialogs.newPath));

    // An edited project: Open asks first, and No leaves the file as it was.
    m_platform.clear();
    const QslDesign design = loadDesignWithPicture(QStringLiteral("FARO.QSL"));
    // The project is saved to disk, so Open has an edited, named project to ask about.
    ASSERT_TRUE(SaveProject(design, m_home.path(QStringLiteral("MisQSLs/FARO.QSL")), m_platform));
    window().document().setItemText(ItemKind::Call, QStringLiteral("EA4ZZZ"));
    // No to the save question leaves the file as it was saved.
    m_platform.queueAnswer(Answer::No);
    action("aq")->trigger();
    EXPECT_EQ(m_platform.messageTexts(),
        QStringList { QStringLiteral("¿Guarda los cambios en FARO.QSL?") });

    // Save from the menu moves the clean point.
    window().document().setItemText(ItemKind::Call, QStringLiteral("EA4ZZY"));
    // gqsl writes to the project's file, so the document counts as saved again.
    action("gqsl")->trigger();
    EXPECT_TRUE(window().document().isSaved());
}

// A design begun with no project open is an unsaved change like any other: New, Open and
// quit ask about it first, a name not given keeps everything where it was, and "Guardar
// QSL" asks for the name and keeps the design.
TEST_F(MainWindowTest, ADesignMadeWithoutAProjectIsNotThrownAway)
{
    ScriptedProjectDialogs dialogs;
    window().setProjectDialogs(dialogs);
    dialogs.openName = QStringLiteral("OTRA.QSL");
    window().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window()));

    QTemporaryDir photos;
    const QString picture = photos.filePath(QStringLiteral("faro.jpg"));
    QImage image(1600, 1000, QImage::Format_RGB32);
    image.fill(QColor(30, 90, 160));
    ASSERT_TRUE(image.save(picture, "JPEG"));
    m_platform.queueFile({ true, picture, QStringLiteral("faro.jpg") });
    // Choosing a picture with no project open starts a design, and the title gets only the star.
    QTest::mouseClick(Control<QAbstractButton>(window(), "Command8"), Qt::LeftButton);
    ASSERT_FALSE(window().document().design().imagePath().isEmpty());
    window().document().setItemText(ItemKind::Call, QStringLiteral("LU2AB"));
    const QslDesign made = window().document().design();
    EXPECT_EQ(window().windowTitle(), QStringLiteral("ZA VAZo*"));

    // For each command the struct lists the questions expected, in order. Quit asks about quitting
    // first and then about the unsaved design.
    const QString question = QStringLiteral("¿Guarda los cambios en la QSL nueva?");
    const struct {
        const char* command;
        QStringList asked;
    } cases[] = {
        { "nueva", { question } },
        { "aq", { question } },
        { "salir", { QStringLiteral("¿Sale de ZA VAZo?"), question } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        m_platform.clear();
        // One Yes is queued for each question the command is expected to ask.
        for (qsizetype i = 0; i < c.asked.size(); ++i)
            m_platform.queueAnswer(Answer::Yes); // and the name dialog is cancelled
        action(c.command)->trigger();
        EXPECT_EQ(m_platform.messageTexts(), c.asked);
        EXPECT_TRUE(window().isVisible());
        // After each command the window is still shown, the design is untouched, and the title
        // still marks it unsaved.
        EXPECT_EQ(window().document().design(), made);
        EXPECT_EQ(window().windowTitle(), QStringLiteral("ZA VAZo*"));
    }
    // None of the three commands wrote anything into the projects folder.
    EXPECT_TRUE(QDir(m_home.folder().projectsFolder()).isEmpty());

    m_platform.clear();
    dialogs.newPath = m_home.path(QStringLiteral("MisQSLs/LU2AB.qsl"));
    // With a name available, Save asks nothing and writes the design under that name; reading the
    // file back must give the same design.
    action("gqsl")->trigger();
    EXPECT_TRUE(m_platform.messages().empty());
    EXPECT_EQ(window().windowTitle(), QStringLiteral("ZA VAZo LU2AB.qsl"));
    EXPECT_EQ(window().document().design(), made);
    QslDesign saved;
    ASSERT_EQ(ReadProjectFile(saved, dialogs.newPath, m_home.folder(), m_platform, {}),
        LoadResult::Loaded);
    EXPECT_EQ(saved, made);
}

// A project whose picture is missing opens with its design whole: the error once (over the
// window, when the project was read before it was shown), a placeholder card, no change to
// save, no card made from the placeholder, and the file as it was after quitting.
TEST_F(MainWindowTest, AMissingPictureLeavesTheProjectAsItWas)
{
    QslDesign lost;
    const QString picture = m_home.path(QStringLiteral("Fondos/perdida.jpg"));
    lost.setImagePath(picture);
    lost.item(ItemKind::Call).text = QStringLiteral("LU1ZZ");
    // A non-default text and position on a second item let the comparison show that the whole
    // design survives, not just the picture path.
    lost.item(ItemKind::Nombres).text = QStringLiteral("Ana");
    lost.item(ItemKind::Nombres).x = QStringLiteral("4321");
    lost.setBox(BoxScheme::Rojo);
    const QString file = m_home.path(QStringLiteral("MisQSLs/PERDIDA.QSL"));
    ASSERT_TRUE(SaveProject(lost, file, m_platform));
    const QByteArray stored = ReadBytes(file);

    // Opening before show must not say anything yet. The message waits until the window is shown,
    // and the test spins the event loop for it.
    ASSERT_TRUE(window().projects().OpenProjectFile(QStringLiteral("PERDIDA.QSL")));
    EXPECT_TRUE(m_platform.messages().empty()) << "said once the window is there";
    window().show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_platform.messages().empty(); }, 2000));
    EXPECT_EQ(m_platform.messages()[0].icon, MessageIcon::Critical);
    EXPECT_TRUE(m_platform.messages()[0].text.startsWith(
        QStringLiteral("Falta la imagen: ") + picture + QStringLiteral("\r\n")));
    EXPECT_EQ(window().document().design(), lost);
    EXPECT_EQ(window().windowTitle(), QStringLiteral("ZA VAZo PERDIDA.QSL"));
    const QImage card = window().cardView().card();
    // The placeholder card has the size of a full card, and the editor stays enabled over it.
    EXPECT_EQ(card.size(), QSize(1600, 1000));
    EXPECT_TRUE(window().editorPanel().itemFrame(ItemKind::Nombres)->isEnabled());

    // Redrawing the same broken card says nothing new; the placeholder is no card to write.
    window().document().setItemText(ItemKind::Otro, QStringLiteral("73"));
    // An edit and its undo redraw the card twice without adding a message.
    window().document().undo();
    EXPECT_EQ(m_platform.messages().size(), 1u);
    // Hacer QSL asks for no file and repeats the missing-picture message instead.
    QTest::mouseClick(Control<QAbstractButton>(window(), "Command6"), Qt::LeftButton);
    EXPECT_TRUE(m_platform.fileRequests().empty());
    ASSERT_EQ(m_platform.messages().size(), 2u);
    EXPECT_TRUE(m_platform.messages()[1].text.startsWith(QStringLiteral("Falta la imagen: ")));

    m_platform.clear();
    m_platform.queueAnswer(Answer::Yes);
    // With no change to save, closing asks only the quit question, and the project file keeps its
    // bytes.
    EXPECT_TRUE(window().close());
    EXPECT_EQ(m_platform.messageTexts(), QStringList { QStringLiteral("¿Sale de ZA VAZo?") });
    EXPECT_EQ(ReadBytes(file), stored);
}

// A project whose picture was cut short opens with the picture drawn as far as it goes; the
// window says so once it is shown, in Spanish, once, and not again on the next redraws.
TEST_F(MainWindowTest, APictureCutShortIsToldOnceOverTheWindow)
{
    const QString whole = m_home.path(QStringLiteral("Fondos/entera.jpg"));
    QImage image(1600, 1000, QImage::Format_RGB32);
    image.fill(QColor(30, 90, 160));
    ASSERT_TRUE(image.save(whole, "JPEG"));
    const QByteArray jpeg = ReadBytes(whole);
    const QString cut = m_home.path(QStringLiteral("Fondos/cortada.jpg"));
    // The cut file holds the first half of a valid JPEG's bytes, so it decodes only partway.
    WriteBytes(cut, jpeg.left(jpeg.size() / 2));
    QslDesign design;
    design.setImagePath(cut);
    design.item(ItemKind::Call).text = QStringLiteral("LU1ZZ");
    ASSERT_TRUE(
        SaveProject(design, m_home.path(QStringLiteral("MisQSLs/CORTADA.QSL")), m_platform));
    m_platform.clear();

    ASSERT_TRUE(window().projects().OpenProjectFile(QStringLiteral("CORTADA.QSL")));
    EXPECT_TRUE(m_platform.messages().empty()) << "said once the window is there";
    window().show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_platform.messages().empty(); }, 2000));
    ASSERT_EQ(m_platform.messages().size(), 1u)
        << m_platform.messageTexts().join(u'|').toStdString();
    const MessageBox& told = m_platform.messages()[0];
    // A warning rather than a critical error, naming the file and the reason in Spanish.
    EXPECT_EQ(told.icon, MessageIcon::Exclamation);
    EXPECT_TRUE(told.text.contains(QStringLiteral("cortada.jpg")));
    EXPECT_TRUE(told.text.contains(
        QString::fromUtf8("dañada o incompleta (el archivo termina antes de tiempo)")))
        << told.text.toStdString();
    EXPECT_EQ(window().cardView().card().size(), QSize(1600, 1000));

    window().document().setItemText(ItemKind::Otro, QStringLiteral("73"));
    // A redraw after an edit adds no message, and the design still points at the cut file.
    EXPECT_EQ(m_platform.messages().size(), 1u) << "told once, not on every redraw";
    EXPECT_EQ(window().document().design().imagePath(), cut);
}

// The view and the project open at the quit are remembered; the file commands have their
// usual keys and the caption marks unsaved changes.
TEST_F(MainWindowTest, RemembersTheViewAndTheProjectAndMarksChanges)
{
    auto* whole = Control<QAbstractButton>(window(), "verEntera");
    ASSERT_NE(whole, nullptr);
    // The whole-card button starts checked, and the card view fits the window.
    EXPECT_TRUE(whole->isChecked()) << "the whole card by default";
    EXPECT_TRUE(window().cardView().fitToWindow());
    const struct {
        const char* name;
        QKeySequence::StandardKey key;
    } keys[] = { { "nueva", QKeySequence::New }, { "aq", QKeySequence::Open },
        { "gqsl", QKeySequence::Save } };
    // New, Open and Save use the platform's standard key sequences.
    for (const auto& k : keys)
        EXPECT_EQ(action(k.name)->shortcut(), QKeySequence(k.key)) << k.name;

    const QslDesign design = loadDesignWithPicture(QStringLiteral("FARO.QSL"));
    ASSERT_TRUE(SaveProject(design, m_home.path(QStringLiteral("MisQSLs/FARO.QSL")), m_platform));
    window().document().setItemText(ItemKind::Call, QStringLiteral("EA4ZZZ"));
    // The star appears on a change and goes away when undo returns to the saved point.
    EXPECT_EQ(window().windowTitle(), QStringLiteral("ZA VAZo FARO.QSL*"));
    window().document().undo();
    EXPECT_EQ(window().windowTitle(), QStringLiteral("ZA VAZo FARO.QSL"));

    // Unchecking whole card turns fitting off; this and the project path reach the settings file
    // on quit.
    whole->click();
    EXPECT_FALSE(window().cardView().fitToWindow());
    window().show();
    m_platform.queueAnswer(Answer::Yes);
    ASSERT_TRUE(window().close());
    Settings read;
    ReadSettings(m_home.folder().settingsFile(), read);
    EXPECT_FALSE(read.fitWholeCard);
    EXPECT_EQ(read.lastProject, m_home.path(QStringLiteral("MisQSLs/FARO.QSL")));

    // A second window built from the settings read back starts with the whole-card button
    // unchecked and fitting off.
    MainWindow again(m_home.folder(), read, m_platform);
    EXPECT_FALSE(Control<QAbstractButton>(again, "verEntera")->isChecked());
    EXPECT_FALSE(again.cardView().fitToWindow());
}

// In the window Ctrl+Z is also the menu's shortcut: typed in a text box it undoes the
// document's step, once, and leaves "Rehacer" and the saved state.
TEST_F(MainWindowTest, CtrlZInATextBoxIsTheDocumentsUndo)
{
    loadDesignWithPicture(QStringLiteral("FARO.QSL"));
    window().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window()));
    window().activateWindow();
    // Offscreen windows are not always reported active; the key goes to the box anyway.
    (void)QTest::qWaitForWindowActive(&window());
    // Text1_1 is a line edit in the editor. Typing into it changes the document, so the title gets
    // a star.
    auto* box = Control<QLineEdit>(window(), "Text1_1");
    ASSERT_NE(box, nullptr);
    box->setFocus();
    QTest::keyClicks(box, QStringLiteral("Ana"));
    EXPECT_EQ(window().windowTitle(), QStringLiteral("ZA VAZo FARO.QSL*"));

    // One Ctrl+Z clears all of the typed text, puts the document back at its saved point, and
    // leaves the step ready to redo.
    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(box->text(), QString());
    EXPECT_TRUE(window().document().isSaved());
    EXPECT_TRUE(action("rehacer")->isEnabled());
    EXPECT_EQ(window().windowTitle(), QStringLiteral("ZA VAZo FARO.QSL"));
}

TEST_F(MainWindowTest, CaptionFollowsTheProject)
{
    EXPECT_EQ(window().windowTitle(), QStringLiteral("ZA VAZo"));
    const QString project = m_home.path(QStringLiteral("MisQSLs/EJEMPLO.QSL"));
    loadDesignWithPicture(project);
    // A project name given as a full path appears in the title as it is; clearing the name gives
    // the bare title.
    EXPECT_EQ(window().windowTitle(), QStringLiteral("ZA VAZo ") + project);
    window().document().setProjectName(QString());
    EXPECT_EQ(window().windowTitle(), QStringLiteral("ZA VAZo"));
}

TEST_F(MainWindowTest, EveryControlIsInsideTheWindowAt1280x720)
{
    loadDesignWithPicture();
    window().resize(1280, 720);
    window().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window()));
    // The window must take the requested size, since every check below is against it.
    ASSERT_EQ(window().size(), QSize(1280, 720));

    QWidget* central = window().centralWidget();
    const QRect inside = central->rect();
    CardView& card = window().cardView();
    int checked = 0;
    // Every visible descendant of the central widget must lie inside it. Positions are mapped into
    // central coordinates, and more than 20 checked widgets show that the search reached the
    // controls.
    for (QWidget* widget : central->findChildren<QWidget*>()) {
        // The card scrolls inside its view; the view itself is checked.
        if (!widget->isVisible() || card.isAncestorOf(widget))
            continue;
        const QRect rect(widget->mapTo(central, QPoint(0, 0)), widget->size());
        EXPECT_TRUE(inside.contains(rect))
            << widget->metaObject()->className() << " " << widget->objectName().toStdString()
            << " at " << rect.x() << "," << rect.y() << " " << rect.width() << "x" << rect.height();
        ++checked;
    }
    EXPECT_GT(checked, 20);

    // The big pieces do not cover one another, and the card has the most room.
    const char* pieces[] = { "ScrollableContainer", "EditorPanel", "FrameImagen", "FrameMiniatura",
        "Command11", "Command6" };
    std::vector<QRect> rects;
    for (const char* name : pieces) {
        QWidget* widget = central->findChild<QWidget*>(QString::fromLatin1(name));
        ASSERT_NE(widget, nullptr) << name;
        EXPECT_TRUE(widget->isVisible()) << name;
        rects.emplace_back(widget->mapTo(central, QPoint(0, 0)), widget->size());
    }
    // Each pair of the listed pieces is checked once for overlap.
    for (size_t i = 0; i < rects.size(); ++i) {
        for (size_t j = i + 1; j < rects.size(); ++j)
            EXPECT_FALSE(rects[i].intersects(rects[j])) << pieces[i] << " / " << pieces[j];
    }
    // The card's viewport must be at least 500 pixels each way.
    EXPECT_GE(card.viewport()->width(), 500);
    EXPECT_GE(card.viewport()->height(), 500);

    // Every menu title fits on the bar.
    QMenuBar* bar = window().menuBar();
    // Each menu title's rectangle must fit inside the bar.
    for (QAction* menu : bar->actions())
        EXPECT_TRUE(bar->rect().contains(bar->actionGeometry(menu))) << menu->text().toStdString();
}

} // namespace

// "en vivo": a contact sent by a logger becomes a card in "Salida", shown in the window, and
// the status line counts it; unchecked, the port is free again.
TEST_F(MainWindowTest, LiveEntryMakesCardsFromTheNetworkAndShowsThem)
{
    // The demo folder provides the output folder that live cards are written to.
    ASSERT_TRUE(MakeDemoFolder(m_home.folder()));
    // Only the ADIF listener is wanted: the other two get -1 and ADIF gets 0, so the port actually
    // used is read from the status line, not from the options.
    LiveListenOptions options;
    options.wsjtx = -1;
    options.n1mm = -1;
    options.adif = 0;
    window().liveCards().setOptions(options);
    QAction* live = FindAction(window(), "envivo");
    ASSERT_TRUE(live && live->isCheckable());

    live->trigger();
    ASSERT_TRUE(live->isChecked());
    // The status names the address, the port and a count of zero cards.
    const QRegularExpression where(QStringLiteral("^Escuchando ADIF 127.0.0.1:(\\d+) · 0 QSLs$"));
    const auto match = where.match(window().liveStatus());
    ASSERT_TRUE(match.hasMatch()) << window().liveStatus().toStdString();
    const quint16 port = match.captured(1).toUShort();

    // A single ADIF record, each field tagged with its length.
    const QByteArray adif = "<call:5>EA1XY<qso_date:8>20240305<time_on:4>0930<band:3>20m"
                            "<mode:3>SSB<rst_sent:2>59<station_callsign:6>N0CALL<eor>";
    QUdpSocket sender;
    ASSERT_EQ(sender.writeDatagram(adif, QHostAddress::LocalHost, port), adif.size());
    // The card's name joins the call and the QSO date, turned from 20240305 into 05032024, that is
    // day, month and year.
    const QString card = m_home.folder().outputFolder() + QStringLiteral("/EA1XY_05032024.jpg");
    // QTRY_ macros report to QTest, not to GoogleTest: a wait that gtest sees.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return window().liveStatus().endsWith(QStringLiteral("· 1 QSL")); }, 10000))
        << window().liveStatus().toStdString();
    // The card was written, and the window shows a card of the same size.
    ASSERT_TRUE(QFileInfo::exists(card));
    EXPECT_EQ(window().cardView().card().size(), QImage(card).size());
    EXPECT_TRUE(m_platform.messages().empty());

    // Unchecking stops listening and clears the status. Binding the same port then succeeds
    // because the listener has let it go.
    live->trigger();
    EXPECT_FALSE(live->isChecked());
    EXPECT_TRUE(window().liveStatus().isEmpty());
    QUdpSocket again;
    EXPECT_TRUE(again.bind(QHostAddress::LocalHost, port));
    again.close();

    // The window goes while it listens: the listener closes without speaking to the
    // status line, which is gone by then.
    live->trigger();
    // Left listening, so the fixture's teardown destroys the window while it listens.
    EXPECT_TRUE(live->isChecked());
}

TEST_F(MainWindowTest, LiveEntryThatCannotListenSaysWhyAndStaysOff)
{
    QUdpSocket taken;
    // Binding to port 0 takes a free port, which is then given to the wsjtx listener while this
    // socket still holds it.
    ASSERT_TRUE(taken.bind(QHostAddress::LocalHost, 0));
    LiveListenOptions options;
    options.wsjtx = taken.localPort();
    options.n1mm = 0;
    options.adif = -1;
    window().liveCards().setOptions(options);
    QAction* live = FindAction(window(), "envivo");
    ASSERT_TRUE(live);

    // The failed listen leaves the action unchecked and not listening, with one message saying the
    // port is in use and no status text.
    live->trigger();
    EXPECT_FALSE(live->isChecked());
    EXPECT_FALSE(window().liveCards().isListening());
    ASSERT_EQ(m_platform.messages().size(), 1);
    EXPECT_TRUE(
        m_platform.messages()[0].text.contains(QStringLiteral("el puerto ya lo usa otro programa")))
        << m_platform.messages()[0].text.toStdString();
    EXPECT_TRUE(window().liveStatus().isEmpty());
}
