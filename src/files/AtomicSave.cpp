#include "files/AtomicSave.h"

#include "files/SystemError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace zavazo {

namespace {

// ".zavazo.<pid>.<random>": the process id tells a later run whether the writer is still
// alive.
const QString kTemporaryPrefix = QStringLiteral(".zavazo.");
constexpr int kAbandonedAfterSeconds = 10 * 60;
// A scratch folder is left alone while its cards go into a PDF, which may take minutes.
constexpr int kScratchAbandonedAfterSeconds = 24 * 60 * 60;

bool Fail(QString* error, int errnum)
{
    if (error)
        *error = SystemErrorText(errnum);
    return false;
}

// Creates the hidden file with the mode a new file gets (0666 less the umask), as an open()
// of the target itself would.
int CreateTemporary(const QString& folder, QByteArray* temporary)
{
    for (int attempt = 0; attempt < 64; ++attempt) {
        const QString name = kTemporaryPrefix + QString::number(::getpid()) + u'.'
            + QString::number(QRandomGenerator::global()->generate64(), 36);
        *temporary = QFile::encodeName(folder + u'/' + name);
        const int fd
            = ::open(temporary->constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

// 0 or the errno of the failed write. A short write is followed by another, which then
// reports why (EFBIG, ENOSPC) instead of passing for success.
int WriteAll(int fd, QByteArrayView data)
{
    const char* next = data.data();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, next, static_cast<std::size_t>(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (written == 0)
            return EIO;
        next += written;
        left -= written;
    }
    return 0;
}

// 0 or the errno of the step that failed; the hidden file is closed either way. `status`
// is that of the writes before.
int FinishTemporary(int fd, const QByteArray& target, int status, SaveMode mode)
{
    // A replaced file keeps its permissions; a link, a missing file or anything else gets
    // those of a new file.
    struct stat old;
    if (status == 0 && ::lstat(target.constData(), &old) == 0 && S_ISREG(old.st_mode))
        ::fchmod(fd, old.st_mode & 0777);
    if (status == 0) {
        if (mode == SaveMode::Durable) {
            // Some file systems (NFS, a full thin volume) only report a failed write here.
            if (::fsync(fd) != 0)
                status = errno;
        } else if (mode == SaveMode::Deferred) {
            // Start writing the file out now, without waiting for it, so that the sync at
            // the end of the batch finds little left to do.
            ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
        }
    }
    // close() may report what an earlier write could not (NFS); EINTR still closed it.
    if (::close(fd) != 0 && status == 0 && errno != EINTR)
        status = errno;
    return status;
}

// WriteAll for pieces written one after another, in as few calls as the system allows.
int WriteAll(int fd, std::span<const QByteArrayView> pieces)
{
    constexpr std::size_t kMostPieces = 16;
    while (!pieces.empty()) {
        iovec vectors[kMostPieces];
        std::size_t count = 0;
        for (; count < pieces.size() && count < kMostPieces; ++count) {
            vectors[count].iov_base = const_cast<char*>(pieces[count].data());
            vectors[count].iov_len = std::size_t(pieces[count].size());
        }
        const ssize_t written = ::writev(fd, vectors, int(count));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        // What is left: the pieces not reached, the first of them cut where the write ended.
        std::size_t left = std::size_t(written);
        std::size_t whole = 0;
        while (whole < count && left >= vectors[whole].iov_len)
            left -= vectors[whole++].iov_len;
        if (whole == count) {
            pieces = pieces.subspan(count);
            continue;
        }
        if (written == 0)
            return EIO;
        // A short write: the rest of the piece it cut goes piece by piece, so that a failure
        // reports its reason (EFBIG, ENOSPC) instead of passing for success.
        const int status = WriteAll(fd, pieces[whole].sliced(qsizetype(left)));
        if (status != 0)
            return status;
        pieces = pieces.subspan(whole + 1);
    }
    return 0;
}

void SyncFolder(const QString& folder)
{
    const int fd
        = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    // The file itself is on the disk already: a folder that cannot be synced only means the
    // new name may not survive a power cut, which is no reason to call the save failed.
    ::fsync(fd);
    ::close(fd);
}

bool ProcessEnded(const QStringView pid)
{
    bool ok = false;
    const qlonglong id = pid.toLongLong(&ok);
    if (!ok || id <= 0 || id == ::getpid() || id != static_cast<pid_t>(id))
        return false;
    return ::kill(static_cast<pid_t>(id), 0) != 0 && errno == ESRCH;
}

} // namespace

bool SaveFileAtomically(const QString& path, QByteArrayView data, SaveMode mode, QString* error)
{
    return SaveFileAtomically(path, std::span<const QByteArrayView>(&data, 1), mode, error);
}

bool SaveFileAtomically(
    const QString& path, std::span<const QByteArrayView> pieces, SaveMode mode, QString* error)
{
    const QString folder = QFileInfo(path).path();
    const QByteArray target = QFile::encodeName(path);
    QByteArray temporary;
    const int fd = CreateTemporary(folder, &temporary);
    if (fd < 0)
        return Fail(error, errno);
    int status = FinishTemporary(fd, target, WriteAll(fd, pieces), mode);
    // rename() replaces a link at the target rather than the file it points to.
    if (status == 0 && std::rename(temporary.constData(), target.constData()) != 0)
        status = errno;
    if (status != 0) {
        ::unlink(temporary.constData());
        return Fail(error, status);
    }
    if (mode == SaveMode::Durable)
        SyncFolder(folder);
    return true;
}

AtomicFileWriter::AtomicFileWriter(QString path)
    : m_path(std::move(path))
{
}

AtomicFileWriter::~AtomicFileWriter()
{
    discard();
}

void AtomicFileWriter::discard()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (!m_temporary.isEmpty())
        ::unlink(m_temporary.constData());
    m_temporary.clear();
}

bool AtomicFileWriter::open(QString* error)
{
    discard();
    m_status = 0;
    m_gathered.clear();
    m_written = 0;
    m_started = 0;
    m_fd = CreateTemporary(QFileInfo(m_path).path(), &m_temporary);
    if (m_fd < 0) {
        m_status = errno;
        m_temporary.clear();
        return Fail(error, m_status);
    }
    return true;
}

bool AtomicFileWriter::write(QByteArrayView data)
{
    if (m_status == 0 && m_fd < 0)
        m_status = EBADF;
    if (m_status != 0)
        return false;
    if (data.size() >= kWrittenAsItIs) {
        // A large piece (a card's JPEG) goes out as it is, after what was gathered before
        // it and in the same call: copying it into the gathered bytes first cost as much as
        // a second read of the cards.
        const QByteArrayView pieces[] = { m_gathered, data };
        m_status = WriteAll(m_fd, pieces);
        m_written += m_gathered.size() + data.size();
        m_gathered.resize(0);
        startWriteBehind();
        return m_status == 0;
    }
    if (m_gathered.size() + data.size() > kGathered)
        flush();
    if (m_status == 0) {
        if (m_gathered.capacity() < kGathered)
            m_gathered.reserve(kGathered);
        m_gathered.append(data);
    }
    return m_status == 0;
}

void AtomicFileWriter::flush()
{
    if (m_status == 0 && !m_gathered.isEmpty()) {
        m_status = WriteAll(m_fd, m_gathered);
        m_written += m_gathered.size();
    }
    m_gathered.resize(0);
    startWriteBehind();
}

void AtomicFileWriter::startWriteBehind()
{
    if (m_status == 0 && m_written - m_started >= kWrittenBehind) {
        // Only a start: errors, if any, come back from the fsync at the end.
        ::sync_file_range(m_fd, m_started, m_written - m_started, SYNC_FILE_RANGE_WRITE);
        m_started = m_written;
    }
}

bool AtomicFileWriter::commit(SaveMode mode, QString* error)
{
    if (m_fd < 0) {
        const int status = m_status != 0 ? m_status : EBADF;
        discard();
        return Fail(error, status);
    }
    flush();
    const QByteArray target = QFile::encodeName(m_path);
    int status = FinishTemporary(m_fd, target, m_status, mode);
    m_fd = -1;
    if (status == 0 && std::rename(m_temporary.constData(), target.constData()) != 0)
        status = errno;
    if (status != 0) {
        discard();
        return Fail(error, status);
    }
    m_temporary.clear();
    if (mode == SaveMode::Durable)
        SyncFolder(QFileInfo(m_path).path());
    return true;
}

bool SyncFolderToDisk(const QString& folder, QString* error)
{
    const int fd
        = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return Fail(error, errno);
    const bool synced = ::syncfs(fd) == 0;
    const int errnum = errno;
    ::close(fd);
    return synced || Fail(error, errnum);
}

int RemoveLeftoverSaves(const QString& folder)
{
    const QDir dir(folder);
    const QStringList names = dir.entryList(
        { kTemporaryPrefix + u'*' }, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    const std::time_t now = std::time(nullptr);
    int removed = 0;
    for (const QString& name : names) {
        const QByteArray path = QFile::encodeName(dir.filePath(name));
        struct stat info;
        if (::lstat(path.constData(), &info) != 0 || !S_ISREG(info.st_mode))
            continue;
        // ".zavazo.<pid>.<random>"; names without a process id came from older versions.
        const QStringView rest = QStringView(name).mid(kTemporaryPrefix.size());
        const qsizetype dot = rest.indexOf(u'.');
        const bool ended = dot > 0 && ProcessEnded(rest.left(dot));
        const bool abandoned = now - info.st_mtime > kAbandonedAfterSeconds;
        if ((ended || abandoned) && ::unlink(path.constData()) == 0)
            ++removed;
    }
    return removed;
}

QString ScratchFolderPattern(const QString& parent, const QString& prefix)
{
    return parent + u'/' + prefix + QString::number(::getpid()) + QStringLiteral("-XXXXXX");
}

int RemoveLeftoverScratchFolders(const QString& parent, const QString& prefix)
{
    const QDir dir(parent);
    const QStringList names
        = dir.entryList({ prefix + u'*' }, QDir::Dirs | QDir::Hidden | QDir::NoSymLinks);
    const std::time_t now = std::time(nullptr);
    int removed = 0;
    for (const QString& name : names) {
        struct stat info;
        if (::lstat(QFile::encodeName(dir.filePath(name)).constData(), &info) != 0
            || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
            continue;
        // prefix + "<pid>-<random>"
        const QStringView rest = QStringView(name).mid(prefix.size());
        const qsizetype dash = rest.indexOf(u'-');
        const bool ended = dash > 0 && ProcessEnded(rest.left(dash));
        const bool abandoned = now - info.st_mtime > kScratchAbandonedAfterSeconds;
        if ((ended || abandoned) && QDir(dir.filePath(name)).removeRecursively())
            ++removed;
    }
    return removed;
}

} // namespace zavazo
