/*
 * Builds the bytes of an outgoing card mail: templates filled from a contact, header texts made
 * safe, addresses checked, and a Message-ID and a two-part MIME message assembled. MessageIdFor
 * turns a contact key and queue time into an ID, and BuildMessage derives its boundary from that
 * ID, so building the same fields twice gives the same bytes. Control characters in names,
 * subjects and file names become spaces before they reach a header.
 */
#include "mail/MailMessage.h"

#include "qso/LogEntry.h"

#include <QCryptographicHash>
#include <QLocale>

namespace zavazo {

namespace {

// Empty text counts as printable; anything outside space to tilde, every non-ASCII letter
// included, does not.
bool IsPrintableAscii(const QString& text)
{
    for (QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return false;
    }
    return true;
}

// Only C0 controls and DEL change; letters above ASCII stay, so the result may still need
// encoding.
QString WithoutControls(const QString& text)
{
    QString out = text;
    for (QChar& c : out) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = u' ';
    }
    return out;
}

// Base64 lines of 76 characters.
void AppendBase64(QByteArray& out, const QByteArray& data)
{
    const QByteArray encoded = data.toBase64();
    // Each slice of up to 76 characters ends in CR LF, e.g. 100 bytes give 136 characters on lines
    // of 76 and 60; empty data adds nothing.
    for (qsizetype i = 0; i < encoded.size(); i += 76) {
        out += encoded.mid(i, 76);
        out += "\r\n";
    }
}

// A display name beside an address: an encoded word when it needs one, else quoted.
QByteArray DisplayName(const QString& name)
{
    const QString clean = WithoutControls(name).trimmed();
    if (!IsPrintableAscii(clean))
        return EncodeHeaderText(clean);
    QString quoted = clean;
    // Backslashes are doubled before quotes are escaped, so the added escapes are not doubled
    // again: Ana "B" becomes "Ana \"B\"".
    quoted.replace(u'\\', QStringLiteral("\\\\"));
    quoted.replace(u'"', QStringLiteral("\\\""));
    return '"' + quoted.toLatin1() + '"';
}

QByteArray Mailbox(const QString& name, const QString& address)
{
    // A blank name gives the bare address, with no angle brackets.
    if (name.trimmed().isEmpty())
        return address.toLatin1();
    return DisplayName(name) + " <" + address.toLatin1() + '>';
}

} // namespace

QString FillTemplate(const QString& text, const MailContact& contact)
{
    QString out = text;
    out.replace(QStringLiteral("{CALL}"), contact.call);
    out.replace(QStringLiteral("{MYCALL}"), contact.stationCall);
    out.replace(QStringLiteral("{DATE}"), ShownLogDate(contact.date));
    out.replace(QStringLiteral("{TIME}"), ShownLogTime(contact.time));
    out.replace(QStringLiteral("{BAND}"), contact.band);
    out.replace(QStringLiteral("{MODE}"), contact.mode);
    // An empty name falls back to the call.
    out.replace(QStringLiteral("{NAME}"), contact.name.isEmpty() ? contact.call : contact.name);
    return out;
}

bool IsSafeAddress(const QString& address)
{
    // More than 254 characters, or no @ or several, fail at once.
    if (address.size() > 254 || address.count(u'@') != 1)
        return false;
    const qsizetype at = address.indexOf(u'@');
    if (at == 0 || at == address.size() - 1)
        return false;
    for (QChar c : address) {
        const char16_t u = c.unicode();
        if (u <= 0x20 || u >= 0x7f)
            return false;
        if (QStringView(u"<>,;:\"\\()[]").contains(c))
            return false;
    }
    // The domain may neither begin nor end with a dot: a@.x and a@x. are refused.
    return !address.mid(at + 1).startsWith(u'.') && !address.endsWith(u'.');
}

QByteArray EncodeHeaderText(const QString& text)
{
    const QString clean = WithoutControls(text);
    // Printable ASCII passes unchanged unless it holds =?, which a reader would take for an
    // encoded word, or runs over 900 characters.
    if (IsPrintableAscii(clean) && !clean.contains(QStringLiteral("=?")) && clean.size() <= 900)
        return clean.toLatin1();
    // 45 bytes of UTF-8 give 60 characters of base64: with "=?UTF-8?B?" and "?=", 72. A word
    // never ends inside a character.
    const QByteArray utf8 = clean.toUtf8();
    QByteArray out;
    qsizetype start = 0;
    while (start < utf8.size()) {
        qsizetype end = std::min(start + 45, utf8.size());
        // Steps back off UTF-8 continuation bytes so a character goes whole into the next word: if
        // the byte at start+45 continues a two-byte character, the word takes 44 bytes.
        while (end < utf8.size() && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80)
            --end;
        if (!out.isEmpty())
            out += "\r\n ";
        out += "=?UTF-8?B?" + utf8.mid(start, end - start).toBase64() + "?=";
        start = end;
    }
    return out;
}

QString MessageIdFor(const QByteArray& key, const QDateTime& queued, const QString& from)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(key);
    hash.addData(queued.toUTC().toString(Qt::ISODateWithMs).toUtf8());
    const QString digest = QString::fromLatin1(hash.result().toHex().left(32));
    // Without an @, indexOf gives -1 and mid takes the whole string, but that sender fails
    // IsSafeAddress and the fixed domain is used.
    QString domain = from.mid(from.indexOf(u'@') + 1);
    if (!IsSafeAddress(from))
        domain = QStringLiteral("zavazo.invalid");
    return u'<' + digest + QStringLiteral(".qsl@") + domain + u'>';
}

QByteArray BuildMessage(const OutgoingMessage& message)
{
    // Base64 has no underscore, so neither encoded part can contain this boundary.
    const QByteArray boundary = "=_zavazo_"
        + QCryptographicHash::hash(message.messageId.toUtf8(), QCryptographicHash::Sha1)
              .toHex()
              .left(24);
    QByteArray out;
    out += "From: " + Mailbox(message.fromName, message.fromAddress) + "\r\n";
    out += "To: " + Mailbox(message.toName, message.toAddress) + "\r\n";
    out += "Subject: " + EncodeHeaderText(message.subject) + "\r\n";
    // QLocale::c() keeps day and month names in English whatever the system locale; the date is
    // converted to UTC first, which the fixed +0000 states.
    out += "Date: "
        + QLocale::c()
              .toString(message.date.toUTC(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss +0000"))
              .toLatin1()
        + "\r\n";
    out += "Message-ID: " + message.messageId.toLatin1() + "\r\n";
    out += "MIME-Version: 1.0\r\n";
    out += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n";
    out += "\r\n";

    out += "--" + boundary + "\r\n";
    out += "Content-Type: text/plain; charset=UTF-8\r\n";
    out += "Content-Transfer-Encoding: base64\r\n\r\n";
    QString body = message.body;
    // CR LF first becomes LF, then every LF becomes CR LF, so "a\r\nb\nc" ends as "a\r\nb\r\nc"
    // without doubled CRs.
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    body.replace(u'\n', QStringLiteral("\r\n"));
    AppendBase64(out, body.toUtf8());

    // The file name is a card's name: SafeFileName left it printable, but it may hold
    // letters beyond ASCII, which go as an encoded word as mail programs expect.
    if (message.attachmentName.isEmpty()) {
        out += "--" + boundary + "--\r\n";
        return out;
    }
    QString name = WithoutControls(message.attachmentName);
    // Quotes and backslashes are dropped so the name cannot end the quoted parameter early.
    name.remove(u'"');
    name.remove(u'\\');
    const QByteArray quotedName = '"' + EncodeHeaderText(name) + '"';
    out += "--" + boundary + "\r\n";
    out += "Content-Type: image/jpeg; name=" + quotedName + "\r\n";
    out += "Content-Disposition: attachment; filename=" + quotedName + "\r\n";
    out += "Content-Transfer-Encoding: base64\r\n\r\n";
    AppendBase64(out, message.attachment);
    out += "--" + boundary + "--\r\n";
    return out;
}

} // namespace zavazo
