#pragma once

#include "qso/BatchEngine.h"
#include "qso/LogEntry.h"

#include <QString>

namespace zavazo {

// A log read for its list or its cards: what the window's import and zavazo-batch show.
struct LogFileRead {
    LogEntries entries;
    // "Logger: " + program + " con " + count + " QSOs" (LoggerCaption).
    QString caption;
    // What the reading left out or mended, as the line under the list.
    QString summary;
    // The station's own call the log names (empty when it names none).
    QString stationCall;
    // Empty when the log was read; else the message for the user.
    QString error;
    // The error is the file's (missing, unreadable, too large), not a faulty line in it.
    bool fileUnreadable = false;
};

// Reads an ADIF or Cabrillo log without ever writing to it (it belongs to the logging
// program). Beside an ADIF log, a hidden file that an earlier version's rewrite of it left
// after a kill is removed.
LogFileRead ReadLogFile(LogKind kind, const QString& path);

// For a log read as `asked` that gave no contact: whether its first bytes are those of the
// other kind (ADIF's "<EOH>" or "<EOR>", Cabrillo's "START-OF-LOG:" or "QSO:" lines).
bool LooksLikeOtherKind(LogKind asked, const QString& path);

} // namespace zavazo
