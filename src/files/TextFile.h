#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <optional>

namespace zavazo {

// The program's own text files (projects, settings, diagnostic log) are Windows-1252 with
// CR LF, as the files of the earlier Windows program are. A text that Windows-1252 cannot
// hold is written as UTF-8 instead, so no character is ever lost; the reader takes a file
// that is valid UTF-8 as UTF-8 and anything else as Windows-1252.

bool isValidUtf8(QByteArrayView bytes);
QString fromWindows1252(QByteArrayView bytes);
// Empty when some character has no Windows-1252 byte.
std::optional<QByteArray> toWindows1252(QStringView text);

QString decodeText(QByteArrayView bytes);
QByteArray encodeText(QStringView text);

// Splits at CR LF, LF or CR. A final line end does not give an extra empty line.
QStringList splitLines(const QString& text);
// Each line followed by CR LF.
QString joinCrLf(const QStringList& lines);

// Reads a whole file; empty optional when it cannot be opened, with the reason in *error.
std::optional<QByteArray> readWholeFile(const QString& path, QString* error = nullptr);

// Writes through a temporary file in the same folder and renames it into place, so a crash
// or a full disk leaves the old file or the new one, never half of one. Keeps the existing
// file's permissions. On failure returns false with a readable reason in *error.
bool writeFileAtomically(const QString& path, QByteArrayView data, QString* error = nullptr);

} // namespace zavazo
