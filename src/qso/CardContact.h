#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>

#include <vector>

#include "design/QsoRecord.h"

namespace zavazo {

// What a card stores of its contact, so that a later card can tell whether a name in
// "Salida" already holds the same contact: "ZAVAZO-QSO:1;" + call;date;time;band;mode in
// UTF-8. In each field "%", ";" and control characters are written as %XX, and a field is
// cut to kMaxContactField characters. The call and the mode are taken in upper case and the
// band in lower case, as a logger may send the same contact again in another case.
QByteArray CardContactComment(const QsoRecord& record);

inline constexpr qsizetype kMaxContactField = 1000;

// What a card of several contacts stores: each contact's CardContactComment, one a line, in
// the card's order; only the first contact's when they would not fit in one JPEG comment.
QByteArray CardContactsComment(const std::vector<QsoRecord>& records);

// Whether the card at `path` holds the contact that `comment` (CardContactComment) stands
// for. A file without our comment (a card of an earlier version, any other file) holds none.
bool CardHoldsContact(const QString& path, QByteArrayView comment);

// Whether a card of the contact `comment` may be written to `path`: nothing is there (not
// even a dangling link), or a card of this very contact is.
bool CardPathFreeFor(const QString& path, QByteArrayView comment);

// Names given in this run to cards that may not be on the disk yet, with their contacts'
// comments.
using PendingCards = QHash<QString, QByteArray>;

// The name in `folder` for the card of the contact `comment`: `name` when it is free or holds
// this contact, else the first of name_2, name_3, ... that is. A name in `pending` counts as
// holding that contact; `reusable` (the card this contact replaces) counts as free. Only
// these names are looked at, never the rest of the folder.
QString ChooseCardName(const QString& folder, const QString& name, QByteArrayView comment,
    const PendingCards& pending = {}, const QString& reusable = {});

} // namespace zavazo
