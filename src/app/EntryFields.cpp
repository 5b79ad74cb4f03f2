/*
 * Rules for each field of the contact entry form: its label, its length limit, which typed
 * characters it keeps and in what case, and which QsoRecord member holds it. FilterEntryEdit joins
 * the per-character filter and the length limit through FilterTypedEdit, so a key or a paste is
 * cut to what the field allows.
 */
#include "app/EntryFields.h"

#include <algorithm>

namespace zavazo {

namespace {

bool IsAsciiUpper(QChar c)
{
    return c >= u'A' && c <= u'Z';
}

bool IsDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

QChar AsciiUpper(QChar c)
{
    // Only a to z are raised; any other character, accented letters included, comes back unchanged
    // and then fails the ASCII tests below.
    return c >= u'a' && c <= u'z' ? QChar(c.unicode() - u'a' + u'A') : c;
}

QChar AsciiLower(QChar c)
{
    return IsAsciiUpper(c) ? QChar(c.unicode() - u'A' + u'a') : c;
}

} // namespace

QString EntryFieldLabel(EntryField field, bool swl)
{
    switch (field) {
    case EntryField::CallSign:
        return swl ? QStringLiteral("Estación Rx") : QStringLiteral("Corresponsal");
    case EntryField::Date:
        return QStringLiteral("Fecha");
    case EntryField::Time:
        return QStringLiteral("Hora");
    case EntryField::Mode:
        return QStringLiteral("Modo");
    case EntryField::Band:
        return QStringLiteral("Banda");
    case EntryField::Report:
        return QStringLiteral("RS(t)");
    case EntryField::Satellite:
        return QStringLiteral("Satélite");
    case EntryField::Notes:
        return QStringLiteral("Notas");
    }
    return {};
}

int EntryFieldMaxLength(EntryField field)
{
    switch (field) {
    case EntryField::CallSign:
        return 12;
    case EntryField::Date:
        return 10;
    case EntryField::Time:
        return 5;
    case EntryField::Mode:
        return 7;
    case EntryField::Band:
        return 4;
    case EntryField::Report:
        return 3;
    case EntryField::Satellite:
        return 10;
    case EntryField::Notes:
        return 50;
    }
    return 0;
}

QChar FilterEntryChar(EntryField field, QChar typed)
{
    if (field == EntryField::Notes) {
        // A pasted line break or tab would print as a box on the card; it was a space
        // between words.
        return typed.unicode() < 0x20 || typed.unicode() == 0x7F ? QChar(u' ') : typed;
    }
    // A question mark passes unchanged in every field other than Notes, ahead of the per-field
    // tests.
    if (typed == u'?')
        return typed;
    const QChar key = AsciiUpper(typed);
    switch (field) {
    case EntryField::CallSign:
        return IsAsciiUpper(key) || IsDigit(key) || key == u'/' ? key : QChar();
    case EntryField::Date:
        return IsDigit(key) || key == u'/' ? key : QChar();
    case EntryField::Time:
        return IsDigit(key) || key == u':' ? key : QChar();
    case EntryField::Mode:
        return IsAsciiUpper(key) || IsDigit(key) ? key : QChar();
    case EntryField::Band:
        // Band keeps digits and the letters C to M, lowered: typing "20M" gives "20m".
        return (key >= u'C' && key <= u'M') || IsDigit(key) ? AsciiLower(key) : QChar();
    case EntryField::Report:
        return IsDigit(key) || (key >= u'+' && key <= u'-') ? key : QChar();
    case EntryField::Satellite:
        return IsAsciiUpper(key) || IsDigit(key) || key == u'-' ? key : QChar();
    case EntryField::Notes:
        break;
    }
    return QChar();
}

EntryEdit FilterEntryEdit(EntryField field, const QString& before, const QString& after, int cursor)
{
    // The length limit is the field's EntryFieldMaxLength, for example 3 characters for the
    // report.
    return FilterTypedEdit(before, after, cursor, EntryFieldMaxLength(field),
        [field](QChar c) { return FilterEntryChar(field, c); });
}

QString& EntryFieldValue(QsoRecord& record, EntryField field)
{
    switch (field) {
    case EntryField::CallSign:
        return record.CallSign;
    case EntryField::Date:
        return record.Date;
    case EntryField::Time:
        return record.Time;
    case EntryField::Mode:
        return record.Mode;
    case EntryField::Band:
        return record.Band;
    case EntryField::Report:
        return record.Report;
    case EntryField::Satellite:
        return record.Satellite;
    case EntryField::Notes:
        // Notes breaks out of the switch, so the one return after it serves Notes and any value
        // outside the enum.
        break;
    }
    return record.Notes;
}

const QString& EntryFieldValue(const QsoRecord& record, EntryField field)
{
    // The const form returns a reference to the same member as the non-const one; nothing is
    // written through it.
    return EntryFieldValue(const_cast<QsoRecord&>(record), field);
}

} // namespace zavazo
