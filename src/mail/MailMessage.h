#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace zavazo {

// What a message says of its contact: the texts the templates' fields stand for. Date and
// time as the log holds them (YYYYMMDD, HHMM or HHMMSS).
struct MailContact {
    QString call;
    QString date;
    QString time;
    QString band;
    QString mode;
    QString stationCall;
    QString name;
};

// The template with {CALL} {MYCALL} {DATE} {TIME} {BAND} {MODE} {NAME} filled in; the date
// shown as DD/MM/YYYY and the time as HH:MM, as the card prints them.
QString FillTemplate(const QString& text, const MailContact& contact);

// An address that can stand alone in From, To and the SMTP envelope: one "@" with text on
// both sides, printable ASCII only, and none of the characters that would end the address or
// start another header (CR, LF, "<", ">", ",", ";", quotes, blanks, backslash).
bool IsSafeAddress(const QString& address);

// A header's text as RFC 2047 asks: left as it is when it is printable ASCII, else as UTF-8
// encoded words of at most 75 characters, folded onto lines of their own. Control characters
// (a line break a log left in a name) become spaces, so no text can start a header of its own.
QByteArray EncodeHeaderText(const QString& text);

// The Message-ID of the card whose contact is `key`, queued at `queued`: the same for every
// attempt, so that a copy sent twice after a crash is recognisable. The domain is the
// sender's.
QString MessageIdFor(const QByteArray& key, const QDateTime& queued, const QString& from);

struct OutgoingMessage {
    QString fromAddress;
    QString fromName;
    QString toAddress;
    QString toName;
    QString subject;
    QString body;
    QString attachmentName;
    QByteArray attachment;
    QString messageId;
    QDateTime date;
};

// The whole message, CR LF line ends: a plain-text UTF-8 body and the card attached as
// image/jpeg under its own name, its bytes unchanged (base64); no attachment when there is no
// name. The same message gives the same bytes.
QByteArray BuildMessage(const OutgoingMessage& message);

} // namespace zavazo
