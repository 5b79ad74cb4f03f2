#pragma once

#include <QString>

namespace zavazo {

// Why a file operation failed, for the user: the usual reasons in Spanish ("No queda
// espacio en el disco"), any other one as the system words it, with its number.
QString SystemErrorText(int errnum);

} // namespace zavazo
