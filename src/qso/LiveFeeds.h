#pragma once

#include <QByteArrayView>
#include <QString>

#include <vector>

#include "design/QsoRecord.h"

namespace zavazo {

// What a logging program says about one contact it logged, edited or removed.
enum class LiveAction {
    Make, // a new contact: make its card
    Replace, // a contact edited in the logger: remake the card this run made for its id
    Delete, // a contact removed from the log: remove the card this run made for its id
};

struct LiveContact {
    LiveAction action = LiveAction::Make;
    // The station that made the contact, which chooses the project.
    QString stationCall;
    QsoRecord record;
    // The logger's own id of the contact, for replace and delete: N1MM's <ID>, DXLog's
    // <guid>, or for N1MM before <ID> its contest number, call and timestamp.
    QString id;
    // Where the card may be mailed: the ADIF EMAIL where the logger sends one.
    QString email;
    QString name;
};

enum class LiveVerdict {
    Contacts, // zero or more contacts
    Other, // a well-formed message that carries no contact (heartbeat, status, radio info)
    Malformed, // truncated, bad magic, bad text, a field that cannot be right
    Unknown, // a message type or document that none of the feeds knows
    Oversized, // larger than any logger sends: not read at all
};

struct LiveDecode {
    LiveVerdict verdict = LiveVerdict::Malformed;
    // For --verbose: "WSJT-X 5", "WSJT-X 12", "N1MM contactinfo", "ADIF".
    QString kind;
    std::vector<LiveContact> contacts;
};

// Datagrams larger than this are refused unread. A UDP datagram holds at most 64 KiB, and
// no logger sends one contact in more than a few kilobytes.
inline constexpr qsizetype kMaxLiveDatagram = 65536;

// The three feeds. Each takes any bytes at all and never throws: what is not a contact gets
// a verdict instead. Nothing in a datagram names a file that is read or written. Every feed
// prints a contact as the ADIF batch does (texts in upper case, the band in lower case), so
// one contact reads the same whichever of its messages comes first.

// The WSJT-X protocol (also JTDX, MSHV and what QLog forwards): type 5 "QSO Logged" as
// fields, type 12 "Logged ADIF" as ADIF text; every other type is Other when it has the
// header right. Date-times marked "local" are taken as UTC, as JTDX means them.
LiveDecode DecodeWsjtxDatagram(QByteArrayView bytes);

// N1MM contact XML: <contactinfo>, <contactreplace>, <contactdelete>; also DXLog's and
// QARTest's versions of it. An X-QSO (logged, not claimed) gets no card.
LiveDecode DecodeN1mmDatagram(QByteArrayView bytes);

// Bare ADIF: one or more records, with or without a header, or one record wrapped as
// VarAC's <command:3>Log<parameters:n>.
LiveDecode DecodeAdifDatagram(QByteArrayView bytes);

// The key under which two reports of one contact (WSJT-X sends each as type 5 and 12) are
// taken as the same: own call, call, date and the minute.
QString LiveContactKey(const LiveContact& contact);

} // namespace zavazo
