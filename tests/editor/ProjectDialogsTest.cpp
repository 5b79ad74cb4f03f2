/*
 * Exercises the project dialogs through their real Qt widgets, found by object name, while a
 * scripted platform stands in for message boxes and records each text, icon and default button.
 * ListProjectFiles is checked for which names count as projects and in what order.
 * NewProjectDialog is checked for upper-casing the typed name, refusing names a file cannot take,
 * and asking before overwriting. OpenProjectDialog is checked for its warnings when nothing is
 * selected and for deleting with confirmation. A dialog that accepts hides itself and reports the
 * chosen path or name.
 */
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "TestSupport.h"
#include "design/ProjectFile.h"
#include "editor/ProjectDialogs.h"
#include "platform/ScriptedPlatform.h"

using namespace zavazo;
using namespace zavazo::test;

// Only a qsl extension in any letter case counts, so "QSL", "x.QSL.bak" and "nota.txt" are left
// out, and a, b, C sort as if they were one case.
TEST(ProjectList, TakesQslInAnyCaseSortedWithoutRegardToCase)
{
    TempProgramFolder home;
    // Each file gets the same minimal content, because only the names matter to the listing.
    for (const char* name : { "b.QSL", "a.qsl", "C.Qsl", "nota.txt", "QSL", "x.QSL.bak" })
        WriteBytes(home.path(QString("MisQSLs/") + name), "Imagen=\r\n");
    EXPECT_EQ(ListProjectFiles(home.folder()), QStringList({ "a.qsl", "b.QSL", "C.Qsl" }));
}

TEST(NewProjectDialog, TheNameInCapitalsAndTheOverwriteQuestion)
{
    TempProgramFolder home;
    WriteBytes(home.path("MisQSLs/ab.qsl"), "Imagen=\r\n");
    ScriptedPlatform platform;
    NewProjectDialog dialog(home.folder(), platform);
    EXPECT_EQ(dialog.windowTitle(), "Nueva QSL ...");
    dialog.show();
    auto* name = dialog.findChild<QLineEdit*>("Text1");
    ASSERT_TRUE(name);

    // Enter on an empty entry does nothing.
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());

    // No file CQ exists, so "cq" is accepted without a question. The name is upper-cased to CQ,
    // but the extension stays lower-case qsl.
    QTest::keyClicks(name, "cq");
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.chosenPath(), home.path("MisQSLs/CQ.qsl"));
    EXPECT_TRUE(platform.messages().empty());

    // "ab" exists as ab.qsl: the question, No keeps the dialog and the entry.
    NewProjectDialog again(home.folder(), platform);
    again.show();
    name = again.findChild<QLineEdit*>("Text1");
    QTest::keyClicks(name, "ab");
    // No answer is queued, so the overwrite question gets No, as the tests rely on, and the dialog
    // stays open.
    again.findChild<QPushButton*>("Command1")->click();
    ASSERT_EQ(platform.messages().size(), 1u);
    EXPECT_EQ(platform.messages()[0].text, "La QSL AB ya existe, ¿sobregraba?");
    EXPECT_EQ(platform.messages()[0].defaultButton, Answer::No);
    EXPECT_TRUE(again.isVisible());
    EXPECT_EQ(name->text(), "AB");

    // Yes overwrites that very file, whatever its letter case.
    platform.queueAnswer(Answer::Yes);
    again.findChild<QPushButton*>("Command1")->click();
    EXPECT_EQ(again.chosenPath(), home.path("MisQSLs/ab.qsl"));
    EXPECT_FALSE(again.isVisible());
}

// A name the file system cannot take would fail only when the project is written, or land
// somewhere else: say so in the dialog and keep the entry for correction.
TEST(NewProjectDialog, RefusesNamesThatCannotBeFileNames)
{
    TempProgramFolder home;
    ScriptedPlatform platform;
    const struct {
        QString typed;
        const char* reason;
    } cases[] = {
        { "a/b", "no admite el carácter \"/\"" },
        { "a\\b", "no admite el carácter \"\\\"" },
        { "a\tb", "no admite caracteres de control" },
        { "..", "no puede ser solo puntos" },
        { QString(260, u'x'), "es demasiado largo" },
    };
    // Each case pairs a typed name with the ending of the expected message, which must be followed
    // by a period.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        // Clearing before each case keeps exactly one message per refused name.
        platform.clear();
        NewProjectDialog dialog(home.folder(), platform);
        dialog.show();
        auto* name = dialog.findChild<QLineEdit*>("Text1");
        name->setText(c.typed);
        dialog.create();
        ASSERT_EQ(platform.messages().size(), 1u);
        EXPECT_TRUE(platform.messages()[0].text.endsWith(QString::fromUtf8(c.reason) + "."))
            << platform.messages()[0].text.toStdString();
        EXPECT_TRUE(dialog.isVisible());
        // A refused name is still shown upper-cased, so the entry is converted before it is
        // checked.
        EXPECT_EQ(name->text(), c.typed.toUpper());
    }
    // Accents and the eñe are fine.
    NewProjectDialog dialog(home.folder(), platform);
    dialog.show();
    // Upper-casing keeps the accents and the ñ, and the space stays in the file name.
    dialog.findChild<QLineEdit*>("Text1")->setText(QString::fromUtf8("españa día"));
    dialog.create();
    EXPECT_EQ(dialog.chosenPath(), home.path(QString::fromUtf8("MisQSLs/ESPAÑA DÍA.qsl")));
}

TEST(OpenProjectDialog, OpenDeleteAndTheirWarnings)
{
    TempProgramFolder home;
    for (const char* name : { "UNO.QSL", "DOS.qsl" })
        WriteBytes(home.path(QString("MisQSLs/") + name), "Imagen=\r\n");
    ScriptedPlatform platform;
    OpenProjectDialog dialog(home.folder(), platform);
    EXPECT_EQ(dialog.windowTitle(), "Abrir Proyecto de QSL");
    dialog.show();
    auto* list = dialog.findChild<QListWidget*>("File1");
    auto* open = dialog.findChild<QPushButton*>("Command1");
    auto* remove = dialog.findChild<QPushButton*>("Command2");
    ASSERT_TRUE(list && open && remove);
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(open->text(), "Abrir");
    EXPECT_EQ(remove->text(), "Eliminar");

    EXPECT_EQ(list->selectedItems().size(), 1) << "the first project comes selected";
    list->clearSelection();
    open->click();
    remove->click();
    EXPECT_EQ(platform.messageTexts(),
        QStringList(
            { "¡Seleccione la QSL que desea abrir!", "¡Seleccione la QSL que desea eliminar!" }));
    EXPECT_EQ(platform.messages()[0].icon, MessageIcon::Exclamation);

    platform.clear();
    // The list is sorted without regard to case, so DOS.qsl is row 0 and UNO.QSL is row 1.
    list->setCurrentRow(1); // UNO.QSL
    // With no queued answer the deletion question defaults to No, so the file survives.
    remove->click(); // answered No: kept
    EXPECT_EQ(platform.messageTexts(), QStringList { "¿Elimina la QSL UNO.QSL?" });
    EXPECT_EQ(platform.messages()[0].defaultButton, Answer::No);
    EXPECT_TRUE(QFileInfo::exists(home.path("MisQSLs/UNO.QSL")));
    platform.queueAnswer(Answer::Yes);
    remove->click();
    EXPECT_FALSE(QFileInfo::exists(home.path("MisQSLs/UNO.QSL")));
    // After a deletion the list refreshes to a single row, and the dialog stays open for another
    // choice.
    EXPECT_EQ(list->count(), 1);
    EXPECT_TRUE(dialog.isVisible());

    list->setCurrentRow(0);
    open->click();
    // chosenName gives the bare listed file name, not a full path.
    EXPECT_EQ(dialog.chosenName(), "DOS.qsl");
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}
