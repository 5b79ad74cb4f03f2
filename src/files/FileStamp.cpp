/*
 * Feeds a path and its stat fields into a hash, so any change to the file changes the digest.
 */
#include "files/FileStamp.h"

#include <QFile>

#include <sys/stat.h>

namespace zavazo {

void AddFileStamp(QCryptographicHash& hash, const QString& path)
{
    struct stat info { };
    hash.addData(path.toUtf8());
    // A NUL ends the path, keeping it from running into the stamp bytes.
    hash.addData(QByteArrayView("\0", 1));
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        // A "-" stands in for a file stat cannot reach.
        hash.addData(QByteArrayView("-"));
        return;
    }
    const qint64 stamp[] = { qint64(info.st_dev), qint64(info.st_ino), qint64(info.st_size),
        qint64(info.st_mtim.tv_sec), qint64(info.st_mtim.tv_nsec), qint64(info.st_ctim.tv_sec),
        qint64(info.st_ctim.tv_nsec) };
    // The seven numbers go in as raw bytes, in this machine's byte order.
    hash.addData(QByteArrayView(reinterpret_cast<const char*>(stamp), sizeof stamp));
}

} // namespace zavazo
