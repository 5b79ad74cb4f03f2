#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <vector>

#include "qso/ImportSummary.h"
#include "qso/LogEntry.h"

namespace zavazo {

// What an ADIF log gives the import: one entry per record that names its correspondent, the
// program id of the header and the station call for the ownership check.
struct AdifLog {
    LogEntries entries;
    QString programId;
    // The entries; the caption shows it.
    int qsoCount = 0;
    // The station call of the last contact that has one (see the entries' StationCall), or
    // the header's; empty when the log names no station at all.
    QString stationCall;
    // Values whose declared length could not be right (it cut a character in two or ran into
    // the next tag) and that were read up to the next tag instead.
    int repairedFields = 0;
    // Records left out: with QSO fields but no CALL, and with an empty CALL.
    int skippedWithoutCall = 0;
    int skippedEmptyCall = 0;
    // The contacts would have taken the store past its memory limit: the reading stopped
    // there and the entries are cleared.
    bool tooLarge = false;
};

// Reads an ADIF log from its bytes. Records end at <EOR>, not at line ends; every value is
// cleared at the end of its record, so no contact takes a value from another one. An entry's
// station call is the record's STATION_CALLSIGN, else the header's, else the record's OPERATOR.
// Its mode is the record's SUBMODE where it has one (FT4 rather than MFSK; SSB stays SSB),
// else its MODE. A log whose contacts would take more than `memoryLimit` bytes is not kept
// (tooLarge).
AdifLog ReadAdif(QByteArrayView bytes, qint64 memoryLimit = LogEntries::kDefaultMemoryLimit);

// The line under the list: "n QSOs" and what the reading left out or mended.
QString ImportSummaryLine(const AdifLog& log);

// "Logger: " + program + " con " + count + " QSOs" (LoggerCaption).
QString AdifCaption(const AdifLog& log);

// True when some LF between values is not preceded by CR: a log with bare LF line ends.
bool HasBareLineFeed(QByteArrayView bytes);
// Every bare LF between values made CR LF, and a CR LF added when the text does not end
// with a line end. The bytes of the values, line breaks included, stay as they are, so the
// declared lengths stay right: ReadAdif gives this text the entries it gives the original,
// which is why a log with bare LF line ends is read as it is and never rewritten.
QByteArray WithCrLfLineEnds(QByteArrayView bytes);

struct AdifImport {
    AdifLog log;
    // Empty on success, else the text for the message box; the log is then empty.
    QString error;
    // The log has bare LF line ends; it was read as it is.
    bool bareLineFeeds = false;
};

// The file part of the ADIF import: reads the log, never writing to it (the file belongs to
// the logging program, which may be appending to it, and may be read-only). A log that is
// not a regular file or is larger than kMaxLogFileSize is refused unread; one whose contacts
// would take more than `memoryLimit` bytes is refused with a message, as is one the machine
// has not the memory for.
AdifImport ImportAdifFile(
    const QString& path, qint64 memoryLimit = LogEntries::kDefaultMemoryLimit);

// The import's line under the list: the log's line and, for a log with bare LF line ends,
// that it was read without touching the file (the program once rewrote such logs).
QString ImportSummaryLine(const AdifImport& import);

} // namespace zavazo
