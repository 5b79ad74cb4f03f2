/*
 * Drives the entry form with real key, mouse and clipboard events and checks what each field
 * keeps. It covers the character filters and length limits while typing and pasting, and the order
 * in which Accept warns about empty fields and where it puts the cursor. It also covers how Escape
 * brings back the last accepted contact and the labels taken from the design document. Each test
 * gets a fresh fixture. Its form is built over a design document and a scripted platform that
 * records message boxes instead of showing them.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "app/EntryFields.h"
#include "app/EntryForm.h"
#include "editor/DesignDocument.h"
#include "platform/ScriptedPlatform.h"

using namespace zavazo;

namespace {

// Types `text` key by key; keys with no ASCII key code ("ñ", "€") arrive as text only, as
// from a keyboard layout that has them.
void Type(QWidget* widget, const QString& text)
{
    // Printable ASCII (0x20 to 0x7E) goes through keyClick with its own key code. Every other
    // character is sent with Key_unknown and carries the character only as text.
    for (QChar c : text) {
        if (c.unicode() >= 0x20 && c.unicode() < 0x7F)
            QTest::keyClick(widget, char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// m_form is declared after m_document and m_platform, so both exist before the form is constructed
// over them.
class EntryFormTest : public ::testing::Test {
protected:
    QLineEdit* field(EntryField f) const { return m_form.field(f); }
    QLabel* label(const char* name) const
    {
        // Labels are found by object name, so these tests depend on the names the form gives its
        // labels.
        return m_form.findChild<QLabel*>(QString::fromLatin1(name));
    }
    void clickAccept()
    {
        QTest::mouseClick(
            m_form.findChild<QPushButton*>(QStringLiteral("Aceptar")), Qt::LeftButton);
    }
    void fill(const QsoRecord& record)
    {
        // Each field is cleared and then typed into in kEntryFields order, so every value passes
        // through that field's filter as a user would enter it.
        for (EntryField f : kEntryFields) {
            field(f)->clear();
            Type(field(f), EntryFieldValue(record, f));
        }
    }

    DesignDocument m_document;
    ScriptedPlatform m_platform;
    EntryForm m_form { m_document, m_platform };
};

struct Typed {
    EntryField field;
    const char* typed;
    const char* shown;
};

// What each field shows after the keys are typed one by one.
const Typed kTyped[] = {
    { EntryField::CallSign, "ea1abc/p", "EA1ABC/P" },
    { EntryField::CallSign, "EA-1 ñÑá?x", "EA1?X" },
    { EntryField::CallSign, "ABCDEFGHIJKLMNOP", "ABCDEFGHIJKL" },
    { EntryField::Date, "05/01/2024x", "05/01/2024" },
    { EntryField::Date, "2024-01-05 ", "20240105" },
    { EntryField::Time, "09:30:15", "09:30" },
    { EntryField::Time, "9h30", "930" },
    { EntryField::Mode, "ft-8 ", "FT8" },
    { EntryField::Mode, "olivia16", "OLIVIA1" },
    { EntryField::Band, "70CM", "70cm" },
    { EntryField::Band, "2ab0m", "20m" },
    { EntryField::Band, "defghijkl", "defg" },
    { EntryField::Band, "n", "" },
    { EntryField::Report, "+5,9", "+5," },
    { EntryField::Report, "5/9", "59" },
    { EntryField::Report, "-10", "-10" },
    { EntryField::Satellite, "ao-91 ñ", "AO-91" },
    { EntryField::Satellite, "iss.arissat1", "ISSARISSAT" },
    { EntryField::Notes, "Tnx QSO, 73! ñ €", "Tnx QSO, 73! ñ €" },
    { EntryField::Notes, "x0123456789012345678901234567890123456789012345678901",
        "x0123456789012345678901234567890123456789012345678" },
};

TEST_F(EntryFormTest, TypedKeysPassEachFieldsFilter)
{
    // Each case clears its field first, so cases sharing a field do not add up.
    for (const Typed& c : kTyped) {
        SCOPED_TRACE(c.typed);
        QLineEdit* edit = field(c.field);
        edit->clear();
        Type(edit, QString::fromUtf8(c.typed));
        EXPECT_EQ(edit->text(), QString::fromUtf8(c.shown));
        // The caret ends at the end of the text, so filtering never leaves it behind.
        EXPECT_EQ(edit->cursorPosition(), edit->text().size());
    }
}

// The 12 characters fill the call sign, whose limit is 12. With the caret at 2, Backspace removes
// the "A" at index 1. The "x" then goes in at index 1 as "X", which gives "EX1ABCDEFGHI" with the
// caret at 2.
TEST_F(EntryFormTest, AFullFieldRefusesTheKeyInsteadOfLosingItsEnd)
{
    QLineEdit* call = field(EntryField::CallSign);
    Type(call, "EA1ABCDEFGHI");
    call->setCursorPosition(2);
    Type(call, "X");
    EXPECT_EQ(call->text(), "EA1ABCDEFGHI");
    // Room made by deleting takes the key at the caret.
    QTest::keyClick(call, Qt::Key_Backspace);
    Type(call, "x");
    EXPECT_EQ(call->text(), "EX1ABCDEFGHI");
    EXPECT_EQ(call->cursorPosition(), 2);
}

TEST_F(EntryFormTest, PastedTextIsFilteredBeforeItIsCut)
{
    struct Pasted {
        EntryField field;
        const char* before;
        const char* pasted;
        const char* shown;
    };
    const Pasted cases[] = {
        { EntryField::CallSign, "", "ea1 abc/p\n", "EA1ABC/P" },
        // Cut after filtering: the dashes do not take the room of the letters.
        { EntryField::Mode, "", "ss-b-c-w-f-t-8", "SSBCWFT" },
        { EntryField::Band, "2", "0 M (14 MHz)", "20m1" },
        { EntryField::Notes, "Hola ", "dos\nlíneas\tya", "Hola dos líneas ya" },
    };
    for (const Pasted& c : cases) {
        SCOPED_TRACE(c.pasted);
        QLineEdit* edit = field(c.field);
        edit->clear();
        Type(edit, QString::fromUtf8(c.before));
        // The paste goes through the system clipboard, so it takes the same path as a paste by the
        // user. In the band case only 3 places are left after "2", so just "0m1" of the filtered
        // text fits.
        QApplication::clipboard()->setText(QString::fromUtf8(c.pasted));
        edit->paste();
        EXPECT_EQ(edit->text(), QString::fromUtf8(c.shown));
    }
}

TEST_F(EntryFormTest, FilterFunctionsAgreeWithTheTable)
{
    // The band keeps only some letters and lower-cases them: "a" is refused and "C" becomes "c".
    EXPECT_EQ(FilterEntryChar(EntryField::Band, u'a'), QChar());
    EXPECT_EQ(FilterEntryChar(EntryField::Band, u'C'), QChar(u'c'));
    EXPECT_EQ(FilterEntryChar(EntryField::Report, u','), QChar(u','));
    EXPECT_EQ(FilterEntryChar(EntryField::Report, u'.'), QChar());
    // A dotless i is an "I" once upper-cased; it is not a letter the card's fields take.
    EXPECT_EQ(FilterEntryChar(EntryField::CallSign, QChar(0x0131)), QChar());
    // "?" is accepted by every field.
    for (EntryField f : kEntryFields)
        EXPECT_EQ(FilterEntryChar(f, u'?'), QChar(u'?'));
    // Indexed by the enum value, so the order is CallSign, Date, Time, Mode, Band, Report,
    // Satellite, Notes. The labels list below relies on the same order.
    const int lengths[] = { 12, 10, 5, 7, 4, 3, 10, 50 };
    for (EntryField f : kEntryFields)
        EXPECT_EQ(EntryFieldMaxLength(f), lengths[static_cast<int>(f)]);
}

TEST_F(EntryFormTest, AcceptNamesTheFirstEmptyFieldAndPutsTheCursorThere)
{
    EXPECT_EQ(m_form.objectName(), "Form4");
    EXPECT_EQ(m_form.windowTitle(), "Cargar datos a la QSL ...");
    // Counts the accepted signals, so the test can prove that no warning step closes the dialog.
    QSignalSpy accepted(&m_form, &QDialog::accepted);
    m_form.open();
    ASSERT_TRUE(m_form.isVisible());

    const struct {
        EntryField field;
        const char* warning;
        const char* value;
    } steps[] = {
        { EntryField::CallSign, "¡Falta el corresponsal!", "ea1abc/p" },
        { EntryField::Date, "¡Falta la fecha!", "05/01/2024" },
        { EntryField::Time, "¡Falta la hora!", "09:30" },
        { EntryField::Mode, "¡Falta el Modo!", "ssb" },
        { EntryField::Band, "¡Falta la Banda!", "20M" },
        { EntryField::Report, "¡Falta el Reporte!", "59" },
    };
    // Each step clicks Accept with only the earlier fields filled, so the warning names the next
    // field. Satellite and Notes are never required.
    for (const auto& step : steps) {
        SCOPED_TRACE(step.warning);
        // The cursor is put elsewhere first, so only the warning can bring it back.
        field(EntryField::Notes)->setFocus();
        // Recorded messages are cleared before each click, so the size check sees only this
        // click's warning.
        m_platform.clear();
        clickAccept();
        ASSERT_EQ(m_platform.messages().size(), 1u);
        EXPECT_EQ(m_platform.messages()[0].text, step.warning);
        EXPECT_EQ(m_platform.messages()[0].icon, MessageIcon::Exclamation);
        EXPECT_EQ(m_form.focusWidget(), field(step.field));
        EXPECT_TRUE(m_form.isVisible());
        EXPECT_EQ(accepted.count(), 0);
        Type(field(step.field), step.value);
    }

    m_platform.clear();
    clickAccept();
    EXPECT_TRUE(m_platform.messages().empty());
    EXPECT_EQ(accepted.count(), 1);
    EXPECT_FALSE(m_form.isVisible());
    // The stored contact holds the filtered texts, with the call and mode upper-cased and the band
    // lower-cased.
    EXPECT_EQ(m_form.currentQso(),
        (QsoRecord { "EA1ABC/P", "05/01/2024", "09:30", "SSB", "20m", "59", "", "" }));
    EXPECT_EQ(m_form.pendingCall(), "EA1ABC/P");
}

TEST_F(EntryFormTest, EscapeHidesAndKeepsTheAcceptedContact)
{
    const QsoRecord first { "EA1ABC", "05/01/2024", "09:30", "SSB", "20m", "59", "AO-91", "Tnx" };
    m_form.open();
    fill(first);
    clickAccept();
    ASSERT_EQ(m_form.currentQso(), first);
    // The pending call is cleared here, so the empty pending call after Escape shows that Escape
    // did not set one.
    m_form.clearPendingCall();

    QSignalSpy accepted(&m_form, &QDialog::accepted);
    m_form.open();
    // The fields are as they were left, and the cursor is in the call.
    EXPECT_EQ(field(EntryField::Satellite)->text(), "AO-91");
    EXPECT_EQ(m_form.focusWidget(), field(EntryField::CallSign));
    // Selecting all makes the typed call replace the old one rather than add to it.
    field(EntryField::CallSign)->selectAll();
    Type(field(EntryField::CallSign), "k1xyz");
    // Escape throws away the unaccepted edit: the field goes back to the accepted text.
    QTest::keyClick(field(EntryField::CallSign), Qt::Key_Escape);

    EXPECT_FALSE(m_form.isVisible());
    EXPECT_EQ(accepted.count(), 0);
    EXPECT_EQ(m_form.currentQso(), first);
    EXPECT_EQ(field(EntryField::CallSign)->text(), "EA1ABC");
    EXPECT_EQ(m_form.pendingCall(), "");
    // The restored text is the filter's starting point: typing goes on from it.
    m_form.open();
    // Moves the caret to the end without selecting, so the typed text is added after "EA1ABC".
    field(EntryField::CallSign)->end(false);
    Type(field(EntryField::CallSign), "/p");
    EXPECT_EQ(field(EntryField::CallSign)->text(), "EA1ABC/P");
}

TEST_F(EntryFormTest, ShowsTheDesignTextsAndTheListenerLabel)
{
    m_document.setItemText(ItemKind::Call, "N0CALL");
    m_document.setItemText(ItemKind::Nombres, "Juan");
    m_document.setItemText(ItemKind::Domicilio, "Calle 1");
    m_document.setItemText(ItemKind::Otro, "73");
    m_form.open();
    EXPECT_EQ(label("MiCallLabel")->text(), "Mi Call");
    EXPECT_EQ(label("MiCall")->text(), "N0CALL");
    EXPECT_EQ(label("Nombres")->text(), "Juan");
    EXPECT_EQ(label("Domicilio")->text(), "Calle 1");
    EXPECT_EQ(label("Otro")->text(), "73");
    // The form is closed, so the next open refreshes the labels again.
    m_form.reject();

    // Refreshed each time the form comes up.
    m_document.setItemText(ItemKind::Call, "EA1ZZ");
    m_form.open();
    EXPECT_EQ(label("MiCall")->text(), "EA1ZZ");

    const QStringList labels
        = { "Corresponsal", "Fecha", "Hora", "Modo", "Banda", "RS(t)", "Satélite", "Notas" };
    for (EntryField f : kEntryFields) {
        // Each field's label is named after the field's object name plus "Label", and its buddy is
        // that field.
        auto* shown = qobject_cast<QLabel*>(
            m_form.findChild<QLabel*>(field(f)->objectName() + QStringLiteral("Label")));
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->text(), labels[static_cast<int>(f)]);
        EXPECT_EQ(shown->buddy(), field(f));
    }
    // The listener label changes on the document's SWL switch while the form is open, without
    // reopening it.
    m_document.setSwlMode(true);
    EXPECT_EQ(label("CallSignLabel")->text(), "Estación Rx");
    m_document.setSwlMode(false);
    EXPECT_EQ(label("CallSignLabel")->text(), "Corresponsal");
}

} // namespace
