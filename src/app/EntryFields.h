#pragma once

#include <QChar>
#include <QString>

#include <array>

#include "design/QsoRecord.h"
#include "editor/CallSignFilter.h"

namespace zavazo {

// The eight fields of the entry form, in record order.
enum class EntryField { CallSign, Date, Time, Mode, Band, Report, Satellite, Notes };

inline constexpr std::array<EntryField, 8> kEntryFields
    = { EntryField::CallSign, EntryField::Date, EntryField::Time, EntryField::Mode,
          EntryField::Band, EntryField::Report, EntryField::Satellite, EntryField::Notes };

// The label beside the field; the call's reads "Estación Rx" on a listener's card.
QString EntryFieldLabel(EntryField field, bool swl = false);

// The most characters typing or pasting puts into the field.
int EntryFieldMaxLength(EntryField field);

// What a typed character becomes in the field: itself, its upper or lower case, or a null
// QChar when the field drops it. Keys are tested on their upper-case form and only plain
// ASCII letters count as letters, so "ñ" or "á" never slip in as "N" or "A".
QChar FilterEntryChar(EntryField field, QChar typed);

using EntryEdit = FilteredEdit;

// `before` is the field's text before an edit (a key or a paste), `after` what the edit made
// of it and `cursor` where the caret was left. Only what the edit inserted passes the filter,
// and no more of it than leaves the field within its length; deleting is always possible.
EntryEdit FilterEntryEdit(
    EntryField field, const QString& before, const QString& after, int cursor);

QString& EntryFieldValue(QsoRecord& record, EntryField field);
const QString& EntryFieldValue(const QsoRecord& record, EntryField field);

} // namespace zavazo
