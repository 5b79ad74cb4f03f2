#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <optional>

namespace zavazo {

// The largest inputs the program reads: well beyond any real file of their kind, far below
// what would hold the machine up. A path that names something larger, or anything that is
// not a regular file (a device, a pipe, a folder), is refused before a byte is read.
// Logs of a few hundred megabytes are real: years of a contest station.
inline constexpr qint64 kMaxLogFileSize = qint64(1) << 30;
// A project is a page of text (about 1 KB); so is "miConfig.ini".
inline constexpr qint64 kMaxProjectFileSize = qint64(1) << 20;
// A picture is bounded by its pixels as well; no background of 2000 pixels comes near this.
inline constexpr qint64 kMaxPictureFileSize = qint64(256) << 20;
// One line of a Cabrillo log, or one value of an ADIF field the cards use: longer ones are
// cut here (a real one is a few dozen characters).
inline constexpr qsizetype kMaxLogLineSize = qsizetype(1) << 20;

// Opens `path` (links followed) for reading when it is a regular file of at most `limit`
// bytes. The check comes before any read and the open never waits: a pipe that nobody
// writes to is refused at once. On failure `file` stays closed and *error says, in Spanish
// and naming the file, why.
bool OpenInputFile(QFile& file, const QString& path, qint64 limit, QString* error);

// The whole file as OpenInputFile allows it; empty optional with the reason otherwise.
std::optional<QByteArray> ReadInputFile(const QString& path, qint64 limit, QString* error);
// The same into `bytes`, whose memory is used again when it is large enough (a run of files
// read one after another). On failure `bytes` holds nothing worth keeping.
bool ReadInputFileInto(const QString& path, qint64 limit, QByteArray& bytes, QString* error);
// Asks the system to start reading a regular file that will be read soon, and returns at
// once. Anything that is not a regular file, or cannot be opened, is left alone.
void AskToReadSoon(const QString& path);

// "3 GB", "256 MB", "12 KB", "900 bytes": a size as the messages show it.
QString FileSizeText(qint64 bytes);

} // namespace zavazo
