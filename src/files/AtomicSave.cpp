#include "files/AtomicSave.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zavazo {

namespace {

void setReason(QString* error, const QString& reason)
{
    if (error)
        *error = reason;
}

bool saveDurably(const QString& path, QByteArrayView data, QString* error)
{
    QSaveFile file(path);
    const bool existed = QFile::exists(path);
    const auto permissions = existed ? QFile::permissions(path) : QFileDevice::Permissions();
    if (!file.open(QIODevice::WriteOnly)) {
        setReason(error, file.errorString());
        return false;
    }
    // commit() flushes the last buffered block without reporting a failure of that flush,
    // so a full disk would pass for a save: flush here and look.
    if (file.write(data.data(), data.size()) != data.size() || !file.flush()) {
        setReason(error, file.errorString());
        file.cancelWriting();
        return false;
    }
    if (existed)
        file.setPermissions(permissions);
    if (!file.commit()) {
        setReason(error, file.errorString());
        return false;
    }
    return true;
}

// The permissions a new file gets from the process's umask, read once.
QFileDevice::Permissions newFilePermissions()
{
    static const QFileDevice::Permissions permissions = [] {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        const mode_t mode = 0666 & ~mask;
        QFileDevice::Permissions result;
        if (mode & S_IRUSR)
            result |= QFileDevice::ReadOwner | QFileDevice::ReadUser;
        if (mode & S_IWUSR)
            result |= QFileDevice::WriteOwner | QFileDevice::WriteUser;
        if (mode & S_IRGRP)
            result |= QFileDevice::ReadGroup;
        if (mode & S_IWGRP)
            result |= QFileDevice::WriteGroup;
        if (mode & S_IROTH)
            result |= QFileDevice::ReadOther;
        if (mode & S_IWOTH)
            result |= QFileDevice::WriteOther;
        return result;
    }();
    return permissions;
}

// A hidden temporary file beside the target, renamed over it once complete.
bool saveDeferred(const QString& path, QByteArrayView data, QString* error)
{
    const QFileInfo target(path);
    QTemporaryFile file(target.dir().filePath(QStringLiteral(".zavazo.XXXXXX")));
    if (!file.open()) {
        setReason(error, file.errorString());
        return false;
    }
    if (file.write(data.data(), data.size()) != data.size() || !file.flush()) {
        setReason(error, file.errorString());
        return false;
    }
    // Start writing the file out now, without waiting for it, so that the sync at the end
    // finds little left to do.
    ::sync_file_range(file.handle(), 0, 0, SYNC_FILE_RANGE_WRITE);
    file.setPermissions(target.exists() ? target.permissions() : newFilePermissions());
    file.close();
    if (std::rename(
            QFile::encodeName(file.fileName()).constData(), QFile::encodeName(path).constData())
        != 0) {
        setReason(error, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    file.setAutoRemove(false);
    return true;
}

} // namespace

bool SaveFileAtomically(const QString& path, QByteArrayView data, SaveMode mode, QString* error)
{
    return mode == SaveMode::Durable ? saveDurably(path, data, error)
                                     : saveDeferred(path, data, error);
}

void PrepareDeferredSaves()
{
    newFilePermissions();
}

bool SyncFolderToDisk(const QString& folder, QString* error)
{
    const int fd
        = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || ::syncfs(fd) != 0) {
        setReason(error, QString::fromLocal8Bit(std::strerror(errno)));
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    ::close(fd);
    return true;
}

} // namespace zavazo
