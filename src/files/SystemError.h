#pragma once

#include <QString>

#include <cerrno>

class QFileDevice;

namespace zavazo {

// Why a file operation failed, for the user, in Spanish ("No queda espacio en el disco"). A
// reason without a text of its own is named by its number, never in the system's English.
QString SystemErrorText(int errnum);

// Why the last operation on `file` failed, in Spanish: the system's reason when `errnum`
// (errno right after the failed call, which is the default) holds one, else what the file
// reports it was doing. Qt's own error texts are English.
QString FileErrorText(const QFileDevice& file, int errnum = errno);

} // namespace zavazo
