/*
 * Builds the tag a card stores of its contact, and uses it to pick the card's file name.
 * CardContactComment escapes each field into one line, and CardContactsComment joins such lines
 * for a card of several contacts. ChooseCardName walks name, name_2, name_3 and so on, asking
 * CardPathFreeFor, which reads an existing file's comments through CardHoldsContact. Names
 * promised in `pending` are judged by their comment alone, without touching the disk.
 */
#include "qso/CardContact.h"

#include "qso/OutputNames.h"
#include "render/JpegComment.h"

#include <QFileInfo>

namespace zavazo {

namespace {

constexpr QByteArrayView kPrefix = "ZAVAZO-QSO:";
constexpr QByteArrayView kVersion = "1";

void AppendField(QByteArray& out, const QString& field)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    out.append(';');
    // The cut counts characters before the UTF-8 encoding, so a field may take more bytes than
    // kMaxContactField.
    for (const char c : field.left(kMaxContactField).toUtf8()) {
        const auto byte = static_cast<unsigned char>(c);
        // Escaping ';' keeps a field from ever holding the separator, and escaping '%' keeps the
        // escapes unambiguous: a tab (0x09) becomes "%09" and '%' itself "%25".
        if (byte < 0x20 || byte == 0x7F || c == '%' || c == ';') {
            out.append('%');
            out.append(kHex[byte >> 4]);
            out.append(kHex[byte & 0x0F]);
        } else {
            out.append(c);
        }
    }
}

} // namespace

QByteArray CardContactComment(const QsoRecord& record)
{
    QByteArray comment;
    comment.append(kPrefix);
    comment.append(kVersion);
    AppendField(comment, record.CallSign.toUpper());
    AppendField(comment, record.Date);
    AppendField(comment, record.Time);
    AppendField(comment, record.Band.toLower());
    AppendField(comment, record.Mode.toUpper());
    return comment;
}

QByteArray CardContactsComment(const std::vector<QsoRecord>& records)
{
    QByteArray comment;
    for (const QsoRecord& record : records) {
        if (!comment.isEmpty())
            comment += '\n';
        comment += CardContactComment(record);
    }
    // An empty list leaves the comment empty, so front() is never reached then.
    if (comment.size() > kMaxJpegComment)
        comment = CardContactComment(records.front());
    return comment;
}

bool CardHoldsContact(const QString& path, QByteArrayView comment)
{
    return ReadJpegComments(path, kPrefix).contains(comment);
}

QString ChooseCardName(const QString& folder, const QString& name, QByteArrayView comment,
    const PendingCards& pending, const QString& reusable)
{
    // The loop has no bound: it ends only at the reusable name, a name promised to this same
    // comment, or one the disk shows free or holding this contact.
    for (int n = 1;; ++n) {
        const QString candidate = n == 1 ? name : NumberedCardName(name, n);
        if (candidate == reusable)
            return candidate;
        const auto promised = pending.constFind(candidate);
        if (promised != pending.constEnd()) {
            if (*promised == comment)
                return candidate;
            // A name promised to another contact is passed over without looking at the disk.
            continue;
        }
        if (CardPathFreeFor(folder + u'/' + candidate, comment))
            return candidate;
    }
}

bool CardPathFreeFor(const QString& path, QByteArrayView comment)
{
    // A dangling link is taken too: the save would replace it, and it is not ours.
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return true;
    return CardHoldsContact(path, comment);
}

} // namespace zavazo
