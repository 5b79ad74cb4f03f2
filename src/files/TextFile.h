#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <optional>

namespace zavazo {

// The program's own text files (projects, settings) are Windows-1252 with CR LF, as the
// files of the earlier Windows program are, so that program can still read them. The rule
// that makes every file read back exactly as it was written:
// - Reading: a file that starts with the UTF-8 byte order mark is UTF-8 (the mark is not part
//   of the text); else a file that is valid UTF-8 is UTF-8; anything else is Windows-1252.
//   Files of the Windows program and logs of other programs read as they always did.
// - Writing (EncodeTextFile): Windows-1252 without a mark when the text fits and its bytes
//   are not also valid UTF-8 of some other text; otherwise UTF-8 with the mark. So "Ã±",
//   whose Windows-1252 bytes C3 B1 would read back as "ñ", is written as UTF-8 with the mark,
//   and so is any text Windows-1252 cannot hold.
// Files written before the mark was used (UTF-8 only when Windows-1252 could not hold the
// text) still read back unchanged.

bool IsValidUtf8(QByteArrayView bytes);
QString FromWindows1252(QByteArrayView bytes);
// Empty when some character has no Windows-1252 byte.
std::optional<QByteArray> ToWindows1252(QStringView text);

QString DecodeText(QByteArrayView bytes);
// The narrowest encoding: Windows-1252 when the text fits, else UTF-8, never a mark. For a
// piece of a file that is not read back by DecodeText as a whole (a line of the diagnostic
// log).
QByteArray EncodeText(QStringView text);
// A whole file that DecodeText reads back exactly (see the rule above).
QByteArray EncodeTextFile(QStringView text);

// Splits at CR LF, LF or CR. A final line end does not give an extra empty line.
QStringList SplitLines(const QString& text);
// Each line followed by CR LF.
QString JoinCrLf(const QStringList& lines);

} // namespace zavazo
