#include "files/InputFile.h"
#include "files/SystemError.h"

#include <QDir>

#include <algorithm>
#include <cerrno>
#include <cmath>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zavazo {

namespace {

QString Refusal(const QString& path, const QString& reason)
{
    return QStringLiteral("No se puede leer %1: %2").arg(QDir::toNativeSeparators(path), reason);
}

QString KindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("es una carpeta, no un archivo");
    if (S_ISFIFO(mode))
        return QStringLiteral("es una tubería (FIFO), no un archivo");
    if (S_ISSOCK(mode))
        return QStringLiteral("es un socket, no un archivo");
    return QStringLiteral("es un dispositivo, no un archivo");
}

} // namespace

QString FileSizeText(qint64 bytes)
{
    constexpr qint64 kKilo = 1024;
    const auto scaled = [&](qint64 unit, const char* name) {
        const double value = double(bytes) / double(unit);
        // One decimal below ten when it says something ("1,5 GB"), whole numbers otherwise.
        const double tenths = std::round(value * 10);
        const bool decimal = value < 10 && std::fmod(tenths, 10) != 0;
        return QString::number(value, 'f', decimal ? 1 : 0).replace(u'.', u',') + u' '
            + QLatin1String(name);
    };
    if (bytes >= kKilo * kKilo * kKilo)
        return scaled(kKilo * kKilo * kKilo, "GB");
    if (bytes >= kKilo * kKilo)
        return scaled(kKilo * kKilo, "MB");
    if (bytes >= kKilo)
        return scaled(kKilo, "KB");
    return QString::number(bytes) + QStringLiteral(" bytes");
}

bool OpenInputFile(QFile& file, const QString& path, qint64 limit, QString* error)
{
    const auto fail = [&](const QString& reason) {
        if (error)
            *error = Refusal(path, reason);
        return false;
    };
    if (path.isEmpty())
        return fail(SystemErrorText(ENOENT));
    // Without O_NONBLOCK, opening a pipe waits for a writer that may never come.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return fail(SystemErrorText(errno));
    struct stat info { };
    if (::fstat(fd, &info) != 0) {
        const int saved = errno;
        ::close(fd);
        return fail(SystemErrorText(saved));
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return fail(KindOf(info.st_mode));
    }
    if (info.st_size > limit) {
        ::close(fd);
        // Rounded, a file just over the limit read "mide 1 MB y el máximo es 1 MB".
        QString size = FileSizeText(info.st_size);
        QString most = FileSizeText(limit);
        if (size == most) {
            size = QString::number(info.st_size) + QStringLiteral(" bytes");
            most = QString::number(limit) + QStringLiteral(" bytes");
        }
        return fail(QStringLiteral("mide %1 y el máximo es %2").arg(size, most));
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return fail(FileErrorText(file));
    }
    return true;
}

std::optional<QByteArray> ReadInputFile(const QString& path, qint64 limit, QString* error)
{
    QByteArray bytes;
    if (!ReadInputFileInto(path, limit, bytes, error))
        return std::nullopt;
    return bytes;
}

bool ReadInputFileInto(const QString& path, qint64 limit, QByteArray& bytes, QString* error)
{
    QFile file;
    if (!OpenInputFile(file, path, limit, error))
        return false;
    // What the file held when it was opened, and never more than the limit, even if it
    // grows while it is read.
    const qint64 expected = std::min(file.size(), limit);
    // A buffer too small is replaced, not grown: growing would copy what it held.
    if (bytes.capacity() < expected || !bytes.isDetached())
        bytes = QByteArray(expected, Qt::Uninitialized);
    else
        bytes.resize(expected);
    qint64 done = 0;
    while (done < expected) {
        const qint64 got = file.read(bytes.data() + done, expected - done);
        if (got < 0) {
            if (error)
                *error = Refusal(path, FileErrorText(file));
            return false;
        }
        if (got == 0)
            break;
        done += got;
    }
    bytes.truncate(done);
    return true;
}

void AskToReadSoon(const QString& path)
{
    // Not blocking: a pipe with no writer is not waited for.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat info { };
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode))
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_WILLNEED);
    ::close(fd);
}

} // namespace zavazo
