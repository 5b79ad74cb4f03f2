#pragma once

#include <QByteArrayView>
#include <QString>

#include <vector>

#include "qso/ImportSummary.h"
#include "qso/LogEntry.h"

namespace zavazo {

// What a Cabrillo log gives the import: one entry per QSO: or X-QSO: line (a contact logged
// but not claimed still deserves a card), the contest name and creator, and the sent call of
// the last QSO line for the ownership check. When a QSO line cannot be read, error holds the
// message for the user, errorLine and errorText the line (numbered from 1) and there are no
// entries.
struct CabrilloLog {
    LogEntries entries;
    QString contest;
    QString creator;
    int qsoCount = 0;
    // Of them, X-QSO: lines (logged, not claimed for the contest): listed like the others,
    // and said in the summary line.
    int notClaimed = 0;
    QString sentCall;
    QString error;
    int errorLine = 0;
    QString errorText;
    // The contacts would have taken the store past its memory limit: the reading stopped
    // there and the entries are cleared.
    bool tooLarge = false;
};

// The message of a faulty QSO line.
inline constexpr char16_t kCabrilloQsoError[]
    = u"¡Parece haber un error en algún QSO del Cabrillo!";

// Reads a Cabrillo log from its bytes. A line longer than kMaxLogLineSize is read up to
// there.
CabrilloLog ReadCabrillo(
    QByteArrayView bytes, qint64 memoryLimit = LogEntries::kDefaultMemoryLimit);

struct CabrilloImport {
    CabrilloLog log;
    // Empty when the file was read (the log may still hold a faulty QSO line), else why it
    // was not, naming the file; the log is then empty.
    QString error;
};

// Reads a Cabrillo log file; one that is not a regular file or is larger than
// kMaxLogFileSize is refused unread, one whose contacts would take more than `memoryLimit`
// bytes, or more than the machine has, is refused with a message.
CabrilloImport ImportCabrilloFile(
    const QString& path, qint64 memoryLimit = LogEntries::kDefaultMemoryLimit);

// "Logger: " + creator + " con " + count + " QSOs" (LoggerCaption).
QString CabrilloCaption(const CabrilloLog& log);

// The line under the list: "n QSOs". Every QSO line gives an entry or stops the import, so
// there is nothing left out to tell.
QString ImportSummaryLine(const CabrilloLog& log);

// The error message box text: the message, then on a second line the line's number and text.
QString CabrilloErrorMessage(const CabrilloLog& log);

// The band of a frequency field given as a VHF-and-up band designator ("50", "1.2G",
// "LIGHT"), or "" when the field is not one.
QString BandFromCabrilloDesignator(const QString& field);

// A frequency in kilohertz written as megahertz with "." and no trailing zeros
// ("14025" -> "14.025", "7000" -> "7"); "" when the text is no number.
QString KilohertzToMegahertzText(const QString& kilohertz);

} // namespace zavazo
