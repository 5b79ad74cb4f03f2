#include "files/SystemError.h"

#include <cerrno>
#include <cstring>

namespace zavazo {

QString SystemErrorText(int errnum)
{
    switch (errnum) {
    case ENOSPC:
        return QStringLiteral("No queda espacio en el disco");
    case EDQUOT:
        return QStringLiteral("Se ha superado la cuota de disco");
    case EFBIG:
        return QStringLiteral("El archivo supera el tamaño máximo permitido");
    case EACCES:
    case EPERM:
        return QStringLiteral("Permiso denegado");
    case EROFS:
        return QStringLiteral("El disco es de solo lectura");
    case ENOENT:
        return QStringLiteral("No existe el archivo o la carpeta");
    case ENOTDIR:
        return QStringLiteral("Una parte de la ruta no es una carpeta");
    case EISDIR:
        return QStringLiteral("Hay una carpeta con ese nombre");
    case EIO:
        return QStringLiteral("Error de lectura o escritura en el disco");
    case ENAMETOOLONG:
        return QStringLiteral("El nombre es demasiado largo");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("Hay demasiados archivos abiertos");
    case ELOOP:
        return QStringLiteral("Demasiados enlaces simbólicos en la ruta");
    default:
        // The GNU strerror_r, which returns its text (saves run on several threads).
        char buffer[256];
        const char* text = ::strerror_r(errnum, buffer, sizeof buffer);
        return QStringLiteral("%1 (error %2)").arg(QString::fromLocal8Bit(text)).arg(errnum);
    }
}

} // namespace zavazo
