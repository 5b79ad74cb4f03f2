/*
 * Turns the cause of a failed file operation into a Spanish sentence for the user. SystemErrorText
 * maps an errno value to a fixed text, grouping codes the user would read the same way, and names
 * any other code by its number. FileErrorText prefers that system reason whenever it is given a
 * nonzero errno. Only when errnum is 0 does it fall back to the coarser error category the
 * QFileDevice records.
 */
#include "files/SystemError.h"

#include <QFileDevice>

namespace zavazo {

QString SystemErrorText(int errnum)
{
    // Codes are grouped by what the user can do about them. For example, EACCES and EPERM both
    // read as denied permission, and EMFILE and ENFILE both as too many open files, whether per
    // process or system-wide.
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
    case ENOMEM:
        return QStringLiteral("No hay memoria suficiente");
    case EEXIST:
        return QStringLiteral("Ya existe un archivo con ese nombre");
    case ENOTEMPTY:
        return QStringLiteral("La carpeta no está vacía");
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("El archivo está en uso");
    case EAGAIN:
        return QStringLiteral("El recurso no está disponible por ahora");
    case EINTR:
        return QStringLiteral("La operación fue interrumpida");
    case EINVAL:
        return QStringLiteral("Argumento no válido");
    case EBADF:
        return QStringLiteral("El archivo no está abierto como se esperaba");
    case ENXIO:
    case ENODEV:
        return QStringLiteral("No existe el dispositivo");
    case EXDEV:
        return QStringLiteral("El archivo está en otro disco");
    case ESTALE:
    case ENOTCONN:
    // Stale handles, lost connections and a host that is down all read as an unresponsive network
    // folder, since to the user these look the same.
    case EHOSTDOWN:
        return QStringLiteral("La carpeta de red no responde");
    case ETIMEDOUT:
        return QStringLiteral("Se agotó el tiempo de espera");
    case ENOSYS:
    case EOPNOTSUPP:
        return QStringLiteral("El sistema no admite la operación");
    // Any code without a case, including 0 and negative values, is named by its number. For
    // example, 9999 gives "Error del sistema número 9999".
    default:
        return QStringLiteral("Error del sistema número %1").arg(errnum);
    }
}

QString FileErrorText(const QFileDevice& file, int errnum)
{
    // The errno argument wins over the file's own category. A caller must pass 0 when errno was
    // not set by this failure, or a code left by an earlier call is reported instead.
    if (errnum != 0)
        return SystemErrorText(errnum);
    switch (file.error()) {
    // With errnum 0 and no error recorded, neither source knows a reason, so a generic text is
    // returned rather than an empty one.
    case QFileDevice::NoError:
        return QStringLiteral("Error desconocido");
    case QFileDevice::ReadError:
        return QStringLiteral("No se pudo leer el archivo");
    case QFileDevice::WriteError:
        return QStringLiteral("No se pudo escribir el archivo");
    case QFileDevice::OpenError:
        return QStringLiteral("No se pudo abrir el archivo");
    case QFileDevice::ResourceError:
        return QStringLiteral("Faltan recursos del sistema");
    case QFileDevice::PermissionsError:
        return QStringLiteral("Permiso denegado");
    case QFileDevice::RenameError:
    // Rename, copy and remove failures all read as the file could not be changed.
    case QFileDevice::CopyError:
    case QFileDevice::RemoveError:
        return QStringLiteral("No se pudo cambiar el archivo");
    // Any other category, such as resize, position, abort or timeout, gets the same generic file
    // text.
    default:
        return QStringLiteral("Error de archivo");
    }
}

} // namespace zavazo
