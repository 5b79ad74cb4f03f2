/*
 * Tests the Qt side of the platform piece by piece. It covers the message box's icon, button,
 * default, escape and answer mappings; the conversion of the program's filter strings into Qt name
 * filters; the file dialog's setup and result; font and colour conversions; the aspect warning and
 * about dialogs; the busy pointer; and the Spanish catalogue. Most tests call the builder and
 * mapping functions directly, without running a dialog. Tests that need a user start timers that
 * find QApplication::activeModalWidget and press a key or button while the platform's modal call
 * waits. Tests that change PATH, BROWSER, the override cursor or the application's translators set
 * them back for the tests that run after them.
 */
#include <gtest/gtest.h>

#include "platform/AboutDialog.h"
#include "platform/AspectWarningDialog.h"
#include "platform/FileDialogListing.h"
#include "platform/QtPlatform.h"
#include "platform/SpanishTranslations.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLibraryInfo>
#include <QListView>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include <functional>

namespace zavazo {
namespace {

using test::ListedNames;

TEST(QtPlatformTest, IconsMapOntoQtIcons)
{
    // Exclamation is the only icon whose Qt name differs: it becomes QMessageBox::Warning.
    const std::pair<MessageIcon, QMessageBox::Icon> cases[] = {
        { MessageIcon::None, QMessageBox::NoIcon },
        { MessageIcon::Information, QMessageBox::Information },
        { MessageIcon::Question, QMessageBox::Question },
        { MessageIcon::Exclamation, QMessageBox::Warning },
        { MessageIcon::Critical, QMessageBox::Critical },
    };
    for (const auto& [icon, expected] : cases) {
        SCOPED_TRACE(int(icon));
        EXPECT_EQ(IconFor(icon), expected);
    }
}

TEST(QtPlatformTest, ButtonsDefaultAndEscapeFollowTheBox)
{
    using QMB = QMessageBox;
    struct Case {
        MessageButtons buttons;
        Answer defaultButton;
        QMB::StandardButtons expectedButtons;
        QMB::StandardButton expectedDefault;
        QMB::StandardButton expectedEscape;
    };
    // Escape goes to the safest button present: Cancel where there is one, No on a yes/no box, and
    // Ok on a notice.
    const Case cases[] = {
        { MessageButtons::Ok, Answer::Ok, QMB::Ok, QMB::Ok, QMB::Ok },
        // An Ok box ignores the default it is given.
        { MessageButtons::Ok, Answer::No, QMB::Ok, QMB::Ok, QMB::Ok },
        { MessageButtons::YesNo, Answer::Yes, QMB::Yes | QMB::No, QMB::Yes, QMB::No },
        { MessageButtons::YesNo, Answer::No, QMB::Yes | QMB::No, QMB::No, QMB::No },
        // A default the box lacks falls back to its first button.
        { MessageButtons::YesNo, Answer::Cancel, QMB::Yes | QMB::No, QMB::Yes, QMB::No },
        { MessageButtons::YesNo, Answer::Ok, QMB::Yes | QMB::No, QMB::Yes, QMB::No },
        { MessageButtons::YesNoCancel, Answer::Yes, QMB::Yes | QMB::No | QMB::Cancel, QMB::Yes,
            QMB::Cancel },
        { MessageButtons::YesNoCancel, Answer::No, QMB::Yes | QMB::No | QMB::Cancel, QMB::No,
            QMB::Cancel },
        { MessageButtons::YesNoCancel, Answer::Cancel, QMB::Yes | QMB::No | QMB::Cancel,
            QMB::Cancel, QMB::Cancel },
        // "Ajustar" is the box's Ok.
        { MessageButtons::FitCancel, Answer::Fit, QMB::Ok | QMB::Cancel, QMB::Ok, QMB::Cancel },
        { MessageButtons::FitCancel, Answer::Cancel, QMB::Ok | QMB::Cancel, QMB::Cancel,
            QMB::Cancel },
    };
    // A single owner serves every case, so each built box can be checked for its parent.
    QWidget owner;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
            << "buttons " << int(c.buttons) << " default " << int(c.defaultButton));
        // The bold tags check that the text is shown as plain text, with the markup visible, and
        // not rendered.
        const MessageBox box { QStringLiteral("<b>¿Seguro?</b>"), MessageIcon::Question, c.buttons,
            c.defaultButton };
        EXPECT_EQ(StandardButtonsFor(c.buttons), c.expectedButtons);
        EXPECT_EQ(DefaultButtonFor(box), c.expectedDefault);
        EXPECT_EQ(EscapeButtonFor(c.buttons), c.expectedEscape);

        const auto built = BuildMessageBox(box, &owner);
        EXPECT_EQ(built->parentWidget(), &owner);
        EXPECT_EQ(built->windowTitle(), QStringLiteral("ZA VAZo"));
        EXPECT_EQ(built->text(), box.text);
        EXPECT_EQ(built->textFormat(), Qt::PlainText);
        EXPECT_EQ(built->icon(), QMessageBox::Question);
        EXPECT_EQ(built->standardButtons(), c.expectedButtons);
        // defaultButton and escapeButton return button pointers, so the expected standard buttons
        // are looked up in the same box.
        EXPECT_EQ(built->defaultButton(), built->button(c.expectedDefault));
        EXPECT_EQ(built->escapeButton(), built->button(c.expectedEscape));
    }
}

TEST(QtPlatformTest, ClickedButtonsBecomeAnswers)
{
    // Any button other than Ok, Yes and No, including Close and NoButton, becomes Cancel.
    const std::pair<QMessageBox::StandardButton, Answer> cases[] = {
        { QMessageBox::Ok, Answer::Ok },
        { QMessageBox::Yes, Answer::Yes },
        { QMessageBox::No, Answer::No },
        { QMessageBox::Cancel, Answer::Cancel },
        { QMessageBox::Close, Answer::Cancel },
        { QMessageBox::NoButton, Answer::Cancel },
    };
    for (const auto& [button, expected] : cases) {
        SCOPED_TRACE(int(button));
        EXPECT_EQ(AnswerFor(button), expected);
    }
}

TEST(QtPlatformTest, ProgramFiltersBecomeQtNameFilters)
{
    // The filter string holds description|patterns pairs. Patterns split on ';' are trimmed, empty
    // ones are dropped, and the rest are joined with spaces. For example, "Proyectos| *.qsl ;
    // ;*.QSL " gives "Proyectos (*.qsl *.QSL)". A missing description falls back to the patterns,
    // and a pair with no pattern is dropped.
    const std::pair<const char*, QStringList> cases[] = {
        { "", {} },
        { "jpg|*.jpg", { "jpg (*.jpg)" } },
        { "ADIF adi|*adi", { "ADIF adi (*adi)" } },
        { "Imágenes (*.jpg, *.bmp, *.gif)|*.jpg;*.bmp;*.gif",
            { "Imágenes (*.jpg, *.bmp, *.gif) (*.jpg *.bmp *.gif)" } },
        { "a|*.a|b|*.b", { "a (*.a)", "b (*.b)" } },
        { "Proyectos| *.qsl ; ;*.QSL ", { "Proyectos (*.qsl *.QSL)" } },
        { "*.txt", { "*.txt (*.txt)" } },
        { "|*.cbr", { "*.cbr (*.cbr)" } },
        { "Todos|*.*|Sin patrón|", { "Todos (*.*)" } },
    };
    for (const auto& [filter, expected] : cases) {
        SCOPED_TRACE(filter);
        EXPECT_EQ(QtNameFilters(QString::fromUtf8(filter)), expected);
    }
}

// Creates an empty file at path, or empties an existing one, and reports the path if the open
// fails.
void Touch(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
}

TEST(QtPlatformTest, FileDialogMatchesPatternsWhateverTheCase)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Three names differ only in case, plus two files that the image patterns must not list.
    for (const char* name : { "FONDO.JPG", "fondo.jpg", "Otro.Jpg", "notas.txt", "LOG.ADI" })
        Touch(dir.filePath(QString::fromLatin1(name)));

    const auto dialog = BuildFileDialog(
        { dir.path(), {},
            QStringLiteral("Imágenes (*.jpg, *.bmp, *.gif)|*.jpg;*.bmp;*.gif|ADIF adi|*adi") },
        QFileDialog::AcceptOpen, nullptr);
    // The non-native dialog is what lets the test find its type combo and list view by object
    // name.
    EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);

    // The user reads the descriptions as the program wrote them.
    auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    ASSERT_TRUE(types);
    // The combo shows each description as written, without the pattern list that QtNameFilters
    // appends.
    ASSERT_EQ(types->count(), 2);
    EXPECT_EQ(types->itemText(0), QStringLiteral("Imágenes (*.jpg, *.bmp, *.gif)"));
    EXPECT_EQ(types->itemText(1), QStringLiteral("ADIF adi"));

    const QSet<QString> images { "FONDO.JPG", "fondo.jpg", "Otro.Jpg" };
    // All three spellings of .jpg are listed under "*.jpg", so the patterns match regardless of
    // case.
    EXPECT_EQ(ListedNames(*dialog, images.size()), images);

    dialog->selectNameFilter(dialog->nameFilters().at(1));
    // "*adi" matches LOG.ADI, again regardless of case.
    EXPECT_EQ(ListedNames(*dialog, 1), QSet<QString> { "LOG.ADI" });
}

// The file type left selected comes back with the file: the print dialog's types are its
// layouts, all "*.pdf".
TEST(QtPlatformTest, FileDialogTellsWhichFileTypeWasChosen)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto dialog
        = BuildFileDialog({ dir.path(), "qsls.pdf", "Una|*.pdf|Dos|*.pdf|Tres|*.pdf" },
            QFileDialog::AcceptSave, nullptr);
    // Before any choice, the first file type is reported.
    EXPECT_EQ(ResultOfFileDialog(*dialog).filterIndex, 0);
    dialog->selectNameFilter(dialog->nameFilters().at(2));
    // ResultOfFileDialog reads the dialog without running it. The three types all use *.pdf, so
    // only filterIndex tells which one was chosen.
    const FileDialogResult result = ResultOfFileDialog(*dialog);
    EXPECT_TRUE(result.accepted);
    EXPECT_EQ(result.fullPath, dir.filePath("qsls.pdf"));
    EXPECT_EQ(result.filterIndex, 2);
}

TEST(QtPlatformTest, FileDialogStartsWhereTheRequestSays)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Fondos")));
    const QString folder = dir.filePath(QStringLiteral("Fondos"));
    const QString existing = folder + QStringLiteral("/mar.jpg");
    Touch(existing);

    struct Case {
        const char* name;
        FileDialogRequest request;
        QFileDialog::AcceptMode mode;
        QString expectedFolder;
        QString expectedSelection;
    };
    // An existing file opens its folder with the file selected. A proposed name replaces the
    // file's name but keeps its folder. A folder that no longer exists falls back to its nearest
    // existing ancestor, here Fondos.
    const Case cases[] = {
        { "an existing file selects it", { existing, {}, "jpg|*.jpg" }, QFileDialog::AcceptOpen,
            folder, existing },
        { "a proposed name in a folder", { folder, "tarjeta.jpg", "jpg|*.jpg" },
            QFileDialog::AcceptSave, folder, folder + "/tarjeta.jpg" },
        { "a proposed name wins over the file", { existing, "otra.jpg", "jpg|*.jpg" },
            QFileDialog::AcceptSave, folder, folder + "/otra.jpg" },
        { "a folder since removed", { folder + "/Viejos/2019", {}, {} }, QFileDialog::AcceptOpen,
            folder, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto dialog = BuildFileDialog(c.request, c.mode, nullptr);
        EXPECT_EQ(dialog->acceptMode(), c.mode);
        // Canonical paths are compared so that symbolic links in the temporary folder's path do
        // not count as a difference.
        EXPECT_EQ(
            QDir(dialog->directory()).canonicalPath(), QDir(c.expectedFolder).canonicalPath());
        if (!c.expectedSelection.isEmpty()) {
            ASSERT_EQ(dialog->selectedFiles().size(), 1);
            // The name and the folder are compared separately, so either one can be wrong and the
            // test still reports which.
            EXPECT_EQ(QFileInfo(dialog->selectedFiles().first()).fileName(),
                QFileInfo(c.expectedSelection).fileName());
            EXPECT_EQ(QFileInfo(dialog->selectedFiles().first()).absolutePath(),
                QFileInfo(c.expectedSelection).absolutePath());
        }
    }
}

TEST(QtPlatformTest, FontsConvertBothWays)
{
    // 9.75 checks that a fractional point size survives both conversions unchanged.
    const FontChoice cases[] = {
        { "Arial", 9.75, true, false },
        { "Tahoma", 12, false, true },
        { "Times New Roman", 36, true, true },
    };
    for (const FontChoice& choice : cases) {
        SCOPED_TRACE(choice.family.toStdString());
        const QFont font = QtFontFor(choice);
        EXPECT_EQ(font.family(), choice.family);
        EXPECT_DOUBLE_EQ(font.pointSizeF(), choice.pointSize);
        EXPECT_EQ(font.bold(), choice.bold);
        EXPECT_EQ(font.italic(), choice.italic);

        const FontChoice back = FontChoiceFor(font);
        EXPECT_EQ(back.family, choice.family);
        EXPECT_DOUBLE_EQ(back.pointSize, choice.pointSize);
        EXPECT_EQ(back.bold, choice.bold);
        EXPECT_EQ(back.italic, choice.italic);
    }
}

TEST(QtPlatformTest, ColourReferencesKeepRedInTheLowByte)
{
    // A reference holds red in its low byte, then green, then blue. For example, 0x123456 is red
    // 0x56, green 0x34 and blue 0x12.
    const std::pair<std::int32_t, QColor> cases[] = {
        { 0x0000FF, QColor(255, 0, 0) },
        { 0x00FF00, QColor(0, 255, 0) },
        { 0xC00000, QColor(0, 0, 0xC0) },
        { 0x123456, QColor(0x56, 0x34, 0x12) },
        { 0xFFFFFF, QColor(255, 255, 255) },
        { 0x000000, QColor(0, 0, 0) },
    };
    for (const auto& [reference, color] : cases) {
        SCOPED_TRACE(reference);
        EXPECT_EQ(ColorFromReference(reference), color);
        EXPECT_EQ(ReferenceFromColor(color), reference);
    }
    // A reference with its top byte set still names a plain colour.
    EXPECT_EQ(ColorFromReference(std::int32_t(0x80C00000u)), QColor(0, 0, 0xC0));
    // A colour built from HSV still converts by its RGB values: pure red gives 0x0000FF.
    EXPECT_EQ(ReferenceFromColor(QColor::fromHsv(0, 255, 255)), 0x0000FF);
}

TEST(QtPlatformTest, AspectWarningShowsTheMessageBesideTheSketch)
{
    const QString message = QStringLiteral("La imagen elegida es más alta que ancha. Las tarjetas "
                                           "QSL son apaisadas: use una imagen más ancha que alta.");
    AspectWarningDialog dialog(message);
    EXPECT_EQ(dialog.objectName(), QStringLiteral("Form7"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Aviso Relación Ancho/Alto"));
    EXPECT_TRUE(dialog.isModal());

    QLabel* label = dialog.messageLabel();
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), message);
    EXPECT_TRUE(label->wordWrap());
    EXPECT_TRUE(label->font().bold());
    EXPECT_EQ(label->font().family(), QStringLiteral("Tahoma"));
    EXPECT_DOUBLE_EQ(label->font().pointSizeF(), 9.75);
    // The text colour is the dark blue of reference 0xC00000, drawn on a filled light-grey
    // background.
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(0, 0, 0xC0));
    EXPECT_EQ(label->palette().color(QPalette::Window), QColor(0xE0, 0xE0, 0xE0));
    EXPECT_TRUE(label->autoFillBackground());

    // The user cannot stretch it.
    dialog.show();
    // Equal minimum and maximum sizes fix the window's size. The label must still be tall enough
    // for its wrapped text at its width.
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
    EXPECT_GE(label->height(), label->heightForWidth(label->width()));

    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
}

// The window used to have no buttons at all, and closing it was the only answer.
TEST(QtPlatformTest, AspectWarningOffersAjustarOrCancelar)
{
    const struct {
        bool offerFit;
        QStringList buttons;
    } cases[] = {
        { true, { "Ajustar", "Cancelar" } },
        { false, { "Aceptar" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offerFit);
        // A new dialog is built for each key: Return must accept it and Escape must reject it.
        for (const auto& [key, result] : { std::pair { Qt::Key_Return, QDialog::Accepted },
                 std::pair { Qt::Key_Escape, QDialog::Rejected } }) {
            AspectWarningDialog dialog(QStringLiteral("x"), c.offerFit);
            QStringList texts;
            for (const QPushButton* button : dialog.findChildren<QPushButton*>())
                texts.append(button->text());
            // Sorting makes the comparison independent of creation order, and the accept button's
            // text is the first name alphabetically in both cases.
            texts.sort();
            EXPECT_EQ(texts, c.buttons);
            ASSERT_TRUE(dialog.acceptButton());
            // The accept button is the default, which is why Return presses it.
            EXPECT_TRUE(dialog.acceptButton()->isDefault());
            EXPECT_EQ(dialog.acceptButton()->text(), c.buttons.first());
            dialog.show();
            QTest::keyClick(&dialog, key);
            EXPECT_FALSE(dialog.isVisible());
            EXPECT_EQ(dialog.result(), result);
        }
    }

    // Through the platform: the button pressed is the answer.
    QtPlatform platform;
    // Finds the button by object name, not by visible text, and clicks it once the platform's
    // modal dialog is up.
    const auto press = [](const char* button) {
        QTimer::singleShot(0, [button] {
            auto* dialog = qobject_cast<AspectWarningDialog*>(QApplication::activeModalWidget());
            ASSERT_TRUE(dialog);
            auto* pushed = dialog->findChild<QPushButton*>(QString::fromLatin1(button));
            ASSERT_TRUE(pushed);
            QTest::mouseClick(pushed, Qt::LeftButton);
        });
    };
    press("ajustar");
    EXPECT_EQ(platform.showAspectWarning(QStringLiteral("x"), true), Answer::Fit);
    press("cancelar");
    EXPECT_EQ(platform.showAspectWarning(QStringLiteral("x"), true), Answer::Cancel);
    press("aceptar");
    EXPECT_EQ(platform.showAspectWarning(QStringLiteral("x"), false), Answer::Ok);
}

TEST(QtPlatformTest, AspectSketchIsALandscapeCardWithNamedSides)
{
    AspectWarningDialog dialog(QStringLiteral("x"));
    QWidget* sketch = dialog.sketch();
    ASSERT_TRUE(sketch);
    // The layout is computed from the sketch widget's own size, so every rectangle must fit inside
    // that area.
    const AspectSketchLayout layout = LayOutAspectSketch(sketch->size());
    const QRect area(QPoint(0, 0), sketch->size());

    EXPECT_GT(layout.card.width(), layout.card.height());
    EXPECT_TRUE(area.contains(layout.card));
    EXPECT_TRUE(area.contains(layout.widthLabel));
    EXPECT_TRUE(area.contains(layout.heightLabel));
    // "ancho" under the long side, "alto" beside the short one.
    EXPECT_GT(layout.widthLabel.top(), layout.card.bottom());
    // A tolerance of 2 pixels allows for rounding when the label is centred on the card.
    EXPECT_NEAR(layout.widthLabel.center().x(), layout.card.center().x(), 2);
    EXPECT_GT(layout.heightLabel.left(), layout.card.right());
    EXPECT_NEAR(layout.heightLabel.center().y(), layout.card.center().y(), 2);

    // grab() renders the sketch, so the checks below test what is actually painted.
    const QImage image = sketch->grab().toImage();
    const QRect& card = layout.card;
    // The midpoint of the card's top edge must be dark, at a gray level below 100, because it lies
    // on the outline.
    EXPECT_LT(qGray(image.pixel(card.center().x(), card.top())), 100) << "card outline";
    EXPECT_EQ(image.pixel(card.center()), qRgb(255, 255, 255)) << "card inside";
    // Looks for bluish pixels, where blue exceeds red by more than 60. The black outline and white
    // fill never do, so only coloured label text counts as ink.
    auto hasInk = [&](const QRect& rect) {
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
                if (qBlue(image.pixel(x, y)) > qRed(image.pixel(x, y)) + 60)
                    return true;
        return false;
    };
    EXPECT_TRUE(hasInk(layout.widthLabel)) << "ancho written";
    EXPECT_TRUE(hasInk(layout.heightLabel)) << "alto written";
}

TEST(QtPlatformTest, AboutBoxShowsWhatItIsGivenAndClosesWithAceptar)
{
    const AboutBox about { QStringLiteral("Acerca de ZA VAZo"), QStringLiteral("ZA VAZo"),
        QStringLiteral("Versión 1.0.9"),
        QStringLiteral("Diseña e imprime tarjetas QSL.\n\nGracias a quienes lo probaron.") };
    AboutDialog dialog(about);
    EXPECT_EQ(dialog.objectName(), QStringLiteral("frmAbout"));
    EXPECT_EQ(dialog.windowTitle(), about.caption);
    EXPECT_TRUE(dialog.isModal());
    EXPECT_EQ(dialog.titleLabel()->text(), about.title);
    EXPECT_EQ(dialog.versionLabel()->text(), about.version);
    EXPECT_EQ(dialog.descriptionLabel()->text(), about.description);
    EXPECT_TRUE(dialog.descriptionLabel()->wordWrap());
    EXPECT_TRUE(dialog.titleLabel()->font().bold());
    EXPECT_GT(dialog.titleLabel()->font().pointSizeF(), dialog.versionLabel()->font().pointSizeF());

    int rules = 0;
    for (const QFrame* frame : dialog.findChildren<QFrame*>())
        rules += frame->frameShape() == QFrame::HLine;
    EXPECT_EQ(rules, 2);

    const QImage emblem = dialog.pictureLabel()->pixmap().toImage();
    ASSERT_FALSE(emblem.isNull());
    int painted = 0;
    for (int y = 0; y < emblem.height(); ++y)
        for (int x = 0; x < emblem.width(); ++x)
            painted += qAlpha(emblem.pixel(x, y)) > 0;
    // More than a twentieth of the emblem's pixels must be non-transparent, so a blank picture
    // fails.
    EXPECT_GT(painted, emblem.width() * emblem.height() / 20);

    const auto buttons = dialog.findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_EQ(buttons.first()->text(), QStringLiteral("Aceptar"));
    dialog.show();
    QTest::mouseClick(buttons.first(), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

// A desktop with no program for a file: xdg-open ends at once with an error, and the user is
// told instead of seeing nothing happen. A viewer that opens the file says nothing more.
TEST(QtPlatformTest, AFileTheDesktopCannotOpenIsSaid)
{
    // The script placed here stands first on PATH, so openWithDesktop runs it instead of any
    // installed xdg-open.
    QTemporaryDir bin;
    ASSERT_TRUE(bin.isValid());
    const QString opener = bin.filePath("xdg-open");
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin.path()) + ':' + oldPath);
    // Writes a shell script that prints an error and exits with the given code, and makes it
    // executable by its owner.
    const auto openerExits = [&](int code) {
        QFile script(opener);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        script.write("#!/bin/sh\necho \"xdg-open: no method available\" >&2\nexit "
            + QByteArray::number(code) + "\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    };
    // Collects the message boxes currently visible among the top-level widgets.
    const auto boxes = [] {
        QList<QMessageBox*> shown;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
                shown.append(box);
        }
        return shown;
    };
    QtPlatform platform;

    openerExits(3);
    platform.openWithDesktop("/tmp/qsls.pdf");
    // QTRY_ macros report to QTest, not to GoogleTest: a wait that gtest sees.
    ASSERT_TRUE(QTest::qWaitFor([&] { return boxes().size() == 1; }, 10000));
    EXPECT_EQ(boxes().first()->text(), DesktopOpenFailure("/tmp/qsls.pdf", true));
    EXPECT_EQ(boxes().first()->icon(), QMessageBox::Critical);
    // Closing the box lets the next check start with none visible.
    boxes().first()->close();

    openerExits(0);
    platform.openWithDesktop("/tmp/qsls.pdf");
    // The wait gives the opener that exits with 0 time to end; no box must follow.
    QTest::qWait(1500);
    EXPECT_TRUE(boxes().isEmpty());
    qputenv("PATH", oldPath);
}

TEST(QtPlatformTest, BusyPointerIsSetOnceAndRestoredOnce)
{
    ASSERT_EQ(QApplication::overrideCursor(), nullptr);
    // Someone else's override must survive our "not busy" calls.
    QApplication::setOverrideCursor(Qt::CrossCursor);
    {
        QtPlatform platform;
        // Saying "not busy" while not busy must leave the cross cursor, set by someone else, in
        // place.
        platform.setBusyPointer(false);
        ASSERT_TRUE(QApplication::overrideCursor());
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::CrossCursor);

        platform.setBusyPointer(true);
        // A second busy call pushes no second cursor, so one "not busy" call below is enough to
        // bring back the cross.
        platform.setBusyPointer(true);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        platform.setBusyPointer(false);
        ASSERT_TRUE(QApplication::overrideCursor());
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::CrossCursor);
        // An extra "not busy" call must not pop the cross cursor, which this platform did not set.
        platform.setBusyPointer(false);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::CrossCursor);

        // Left busy: the platform takes its pointer away when it goes.
        platform.setBusyPointer(true);
    }
    // The destructor removed the platform's wait cursor; the test then removes its own cross
    // cursor.
    ASSERT_TRUE(QApplication::overrideCursor());
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::CrossCursor);
    QApplication::restoreOverrideCursor();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(QtPlatformTest, SpanishTranslationsReachQtsOwnTexts)
{
    const QString catalogue
        = QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_es.qm");
    // The test is skipped when Qt's Spanish catalogue is absent, because nothing could be
    // translated.
    if (!QFile::exists(catalogue))
        GTEST_SKIP() << "Qt's Spanish catalogue is not installed: " << catalogue.toStdString();

    ASSERT_TRUE(InstallSpanishTranslations(*qApp));
    // A second install still succeeds but adds no second translator, as the count of 1 below
    // shows.
    EXPECT_TRUE(InstallSpanishTranslations(*qApp));
    const auto translators
        = qApp->findChildren<QTranslator*>(QString(), Qt::FindDirectChildrenOnly);
    EXPECT_EQ(translators.size(), 1);

    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"), QStringLiteral("&Sí"));
    const auto question = BuildMessageBox({ QStringLiteral("¿Guardar?"), MessageIcon::Question,
                                              MessageButtons::YesNoCancel, Answer::Yes },
        nullptr);
    EXPECT_EQ(question->button(QMessageBox::Yes)->text(), QStringLiteral("&Sí"));
    EXPECT_EQ(question->button(QMessageBox::No)->text(), QStringLiteral("&No"));
    EXPECT_EQ(question->button(QMessageBox::Cancel)->text(), QStringLiteral("Cancelar"));
    // A box given only its text gets a single Ok button, shown as Aceptar.
    const auto notice = BuildMessageBox({ QStringLiteral("Hecho.") }, nullptr);
    EXPECT_EQ(notice->button(QMessageBox::Ok)->text(), QStringLiteral("Aceptar"));
    // A default request still opens a dialog, and its title is translated.
    const auto dialog = BuildFileDialog({}, QFileDialog::AcceptOpen, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Abrir"));

    // The other tests of this program read Qt's texts untranslated.
    qDeleteAll(translators);
    // Once the translator is deleted, Qt returns the English source text again.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"), QStringLiteral("&Yes"));
}

// The one test that runs the real modal loop: a timer answers the box as a user would.
TEST(QtPlatformTest, ShowMessageReturnsTheButtonTheUserPressed)
{
    QWidget owner;
    QtPlatform platform(&owner);

    struct Case {
        const char* name;
        MessageBox box;
        std::function<void(QMessageBox*)> user;
        Answer expected;
    };
    const Case cases[] = {
        { "Enter presses the default",
            { "¿Seguir?", MessageIcon::Question, MessageButtons::YesNo, Answer::No },
            [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); }, Answer::No },
        { "Esc cancels",
            { "¿Guardar?", MessageIcon::Question, MessageButtons::YesNoCancel, Answer::Yes },
            [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); }, Answer::Cancel },
        { "Esc on yes/no says no",
            { "¿Seguir?", MessageIcon::Question, MessageButtons::YesNo, Answer::Yes },
            [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); }, Answer::No },
        { "a click on yes",
            { "¿Guardar?", MessageIcon::Question, MessageButtons::YesNoCancel, Answer::Cancel },
            [](QMessageBox* box) { box->button(QMessageBox::Yes)->click(); }, Answer::Yes },
        { "the close box of a yes/no/cancel box",
            { "¿Guardar?", MessageIcon::Question, MessageButtons::YesNoCancel, Answer::Yes },
            [](QMessageBox* box) { box->close(); }, Answer::Cancel },
        { "Enter on a notice", { "Hecho.", MessageIcon::Information },
            [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); }, Answer::Ok },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // These record what the timer saw: the box's parent, the box it answered, and whether it
        // had to force the box closed.
        QWidget* seenParent = nullptr;
        QPointer<QMessageBox> answered;
        bool stuck = false;
        QDeadlineTimer deadline(2000);
        QTimer user;
        user.setInterval(10);
        // Runs every 10 ms inside showMessage's modal loop. The first tick that finds a box acts
        // as the user once; later ticks only wait for the two-second deadline.
        QObject::connect(&user, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            if (!answered) {
                answered = box;
                seenParent = box->parentWidget();
                c.user(box);
            } else if (deadline.hasExpired()) {
                // The box ignored the user: end it rather than hang the test program.
                stuck = true;
                // done(0) ends the modal loop, so a box that ignored the user cannot stall the
                // test program.
                box->done(0);
            }
        });
        user.start();
        // The timer keeps firing while the modal box runs its own event loop, and that is where
        // the user's step happens.
        const Answer answer = platform.showMessage(c.box);
        user.stop();
        EXPECT_FALSE(stuck);
        EXPECT_EQ(answer, c.expected);
        // Shows that the platform parents its boxes to the widget it was built with.
        EXPECT_EQ(seenParent, &owner);
    }
}

// When the desktop cannot open a card, a PDF or a folder, the user reads why: without
// xdg-open (on PATH) the message names it and the package that brings it.
TEST(QtPlatformTest, OpeningWithoutXdgOpenSaysWhy)
{
    // PATH is pointed at an empty folder so that no xdg-open can be found, and BROWSER is unset.
    QTemporaryDir emptyPath;
    ASSERT_TRUE(emptyPath.isValid());
    const QByteArray path = qgetenv("PATH");
    const QByteArray browser = qgetenv("BROWSER");
    qputenv("PATH", emptyPath.path().toUtf8());
    qunsetenv("BROWSER");
    QWidget owner;
    QtPlatform platform(&owner);
    QString told;
    QTimer user;
    user.setInterval(10);
    // Records the text of whichever modal box appears and closes it, so openWithDesktop can
    // return.
    QObject::connect(&user, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            told = box->text();
            box->done(0);
        }
    });
    user.start();
    platform.openWithDesktop(emptyPath.path() + QStringLiteral("/EA1ABC_05032024.jpg"));
    user.stop();
    qputenv("PATH", path);
    // BROWSER is restored only if it had a value before.
    if (!browser.isEmpty())
        qputenv("BROWSER", browser);
    EXPECT_TRUE(told.startsWith(QStringLiteral("No se puede abrir ") + emptyPath.path()))
        << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("xdg-open"))) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("xdg-utils"))) << told.toStdString();
    // The failure text for an opener that ran and failed begins differently from the message about
    // a missing xdg-open.
    EXPECT_TRUE(DesktopOpenFailure(QStringLiteral("/a/b.pdf"), true)
                    .startsWith(QStringLiteral("El escritorio no pudo abrir /a/b.pdf")));
}

} // namespace
} // namespace zavazo
