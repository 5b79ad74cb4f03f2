/*
 * Reads an ADIF or Cabrillo log into a LogFileRead by calling the matching importer and copying
 * its caption, summary, station call and contacts. It also checks a file's first bytes to tell
 * whether it holds the other kind of log. A failure to open or read the file sets fileUnreadable;
 * a Cabrillo log that opened but holds a faulty line only sets the error.
 */
#include "qso/LogFile.h"

#include "files/AtomicSave.h"
#include "qso/AdifReader.h"
#include "qso/CabrilloReader.h"

#include <QFile>
#include <QFileInfo>

namespace zavazo {

namespace {

LogFileRead ReadAdif(const QString& path)
{
    LogFileRead read;
    // Only the ADIF path clears leftover saves, in the log's own folder, before the import opens
    // the file.
    RemoveLeftoverSaves(QFileInfo(path).absolutePath());
    AdifImport imported = ImportAdifFile(path);
    if (!imported.error.isEmpty()) {
        read.error = imported.error;
        read.fileUnreadable = true;
        return read;
    }
    read.caption = AdifCaption(imported.log);
    read.summary = ImportSummaryLine(imported);
    read.stationCall = imported.log.stationCall;
    // The contacts are moved last, after the caption and the summary have read the imported log.
    read.entries = std::move(imported.log.entries);
    return read;
}

LogFileRead ReadCabrillo(const QString& path)
{
    LogFileRead read;
    CabrilloImport imported = ImportCabrilloFile(path);
    if (!imported.error.isEmpty()) {
        read.error = imported.error;
        read.fileUnreadable = true;
        return read;
    }
    CabrilloLog& log = imported.log;
    // The file was read, but its content was rejected, so fileUnreadable stays false.
    if (!log.error.isEmpty()) {
        read.error = CabrilloErrorMessage(log);
        return read;
    }
    read.caption = CabrilloCaption(log);
    read.summary = ImportSummaryLine(log);
    read.stationCall = log.sentCall;
    read.entries = std::move(log.entries);
    return read;
}

} // namespace

LogFileRead ReadLogFile(LogKind kind, const QString& path)
{
    return kind == LogKind::Adif ? ReadAdif(path) : ReadCabrillo(path);
}

bool LooksLikeOtherKind(LogKind asked, const QString& path)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return false;
    // Only the first 64 KiB are checked, upper-cased so that lower-case tags also match.
    const QByteArray head = file.read(64 * 1024).toUpper();
    if (asked == LogKind::Cabrillo)
        return head.contains("<EOH>") || head.contains("<EOR>");
    // A Cabrillo tag counts only at the start of a line, after trimming; the ADIF markers above
    // may appear anywhere in the head.
    for (const QByteArray& line : head.split('\n')) {
        const QByteArray tag = line.trimmed();
        if (tag.startsWith("START-OF-LOG:") || tag.startsWith("QSO:"))
            return true;
    }
    return false;
}

} // namespace zavazo
