#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <vector>

#include "qso/LogEntry.h"

namespace zavazo {

// What an ADIF log gives the import: one entry per record that holds a CALL field, the
// program id of the header and the station call for the ownership check.
struct AdifLog {
    std::vector<LogEntry> entries;
    QString programId;
    // Records with a CALL field; the caption shows it.
    int qsoCount = 0;
    // The last STATION_CALLSIGN read in the file, whatever record it came from.
    QString stationCall;
    // Values whose declared length could not be right (it cut a character in two or ran into
    // the next tag) and that were read up to the next tag instead.
    int repairedFields = 0;
};

// Reads an ADIF log from its bytes. Records end at <EOR>, not at line ends; every value is
// cleared at the end of its record, so no contact takes a value from another one.
AdifLog ReadAdif(QByteArrayView bytes);

// "Logger: " + program + " con " + count + " QSOs".
QString AdifCaption(const AdifLog& log);

// True when some LF is not preceded by CR.
bool HasBareLineFeed(QByteArrayView bytes);
// Every bare LF made CR LF, and a CR LF added when the text does not end with a line end.
QByteArray WithCrLfLineEnds(QByteArrayView bytes);

// Rewrites a log with bare LF line ends once with CR LF, through a temporary file and a
// rename that keep the file's permissions; a file without a bare LF is left alone.
// *rewritten tells whether the file was written. On failure returns false with the reason.
bool RepairAdifLineEnds(const QString& path, QString* error, bool* rewritten = nullptr);

struct AdifImport {
    AdifLog log;
    // Empty on success, else the text for the message box; the log is then empty.
    QString error;
    bool lineEndsRepaired = false;
};

// The file part of the ADIF import: the line-end repair when asked for, then the reading.
// A listing that must not touch the log passes repairLineEnds = false.
AdifImport ImportAdifFile(const QString& path, bool repairLineEnds);

} // namespace zavazo
