#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>

#include <csignal>
#include <fcntl.h>
#include <optional>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace zavazo::test {

// A folder whose files cannot grow, as on a full disk. Two ways to get one:
// - Tmpfs: a small file system mounted on the folder and filled up; writes fail with
//   ENOSPC, as on a real full disk. Needs root and a kernel that lets us mount.
// - SizeLimit: RLIMIT_FSIZE for this process (and for programs started through
//   prepareChild); a write past the limit fails with EFBIG instead of raising SIGXFSZ.
//   Works everywhere, but the limit holds for every file the process writes.
// Files put into folder() before fill() stay readable.
class FullDisk {
public:
    enum class Kind { Tmpfs, SizeLimit };

    static std::vector<Kind> kinds() { return { Kind::Tmpfs, Kind::SizeLimit }; }
    static const char* name(Kind kind) { return kind == Kind::Tmpfs ? "tmpfs" : "size limit"; }

    // `folder` must exist; the tmpfs hides what it holds until the end of the test.
    FullDisk(Kind kind, QString folder)
        : m_kind(kind)
        , m_folder(std::move(folder))
    {
        if (kind == Kind::SizeLimit) {
            m_available = true;
            return;
        }
        m_available = ::geteuid() == 0
            && ::mount("tmpfs", QFile::encodeName(m_folder).constData(), "tmpfs",
                   MS_NOSUID | MS_NODEV, "size=1m")
                == 0;
        m_mounted = m_available;
    }

    ~FullDisk()
    {
        release();
        if (m_mounted)
            ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
    }

    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    // False when this kind cannot be had here (the test goes on with the other one).
    bool available() const { return m_available; }
    const QString& folder() const { return m_folder; }

    // From now on, no file in the folder grows past `bytesLeft` (SizeLimit) or by a byte
    // (Tmpfs). Pick `bytesLeft` below the size of what the test saves and above anything
    // else the process must still write (a log line).
    void fill(qint64 bytesLeft)
    {
        if (m_kind == Kind::Tmpfs) {
            const int fd
                = ::open(QFile::encodeName(m_folder + QStringLiteral("/.relleno")).constData(),
                    O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (fd < 0)
                return;
            const QByteArray block(65536, 'x');
            while (::write(fd, block.constData(), block.size()) > 0) { }
            // Whatever is left of the last page.
            while (::write(fd, "x", 1) == 1) { }
            ::close(fd);
            return;
        }
        m_bytesLeft = bytesLeft;
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        limit.rlim_cur = static_cast<rlim_t>(bytesLeft);
        m_limited = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }

    // Lifts the size limit (the tmpfs stays full).
    void release()
    {
        if (!m_limited)
            return;
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_oldHandler);
        m_limited = false;
    }

    // A program started through `process` gets the same limit; call after fill().
    void prepareChild(QProcess& process) const
    {
        if (m_kind != Kind::SizeLimit)
            return;
        const rlim_t bytes = static_cast<rlim_t>(m_bytesLeft);
        process.setChildProcessModifier([bytes] {
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit;
            ::getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = bytes;
            ::setrlimit(RLIMIT_FSIZE, &limit);
        });
    }

    // What the program says about the failed write.
    QString reason() const
    {
        return m_kind == Kind::Tmpfs ? QStringLiteral("No queda espacio en el disco")
                                     : QStringLiteral("El archivo supera el tamaño máximo");
    }

    // The files a test sees in the folder: everything but the filler.
    QStringList entries() const
    {
        QStringList names = QDir(m_folder).entryList(
            QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
            QDir::Name);
        names.removeAll(QStringLiteral(".relleno"));
        return names;
    }

private:
    Kind m_kind;
    QString m_folder;
    bool m_available = false;
    bool m_mounted = false;
    bool m_limited = false;
    qint64 m_bytesLeft = 0;
    rlimit m_saved {};
    void (*m_oldHandler)(int) = SIG_DFL;
};

} // namespace zavazo::test
