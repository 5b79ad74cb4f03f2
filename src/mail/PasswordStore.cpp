/*
 * Keeps the mail password either in the desktop keyring through QtKeychain or, when no keyring
 * answers, in a file of the program folder written with mode 0600. StorePassword tries the keyring
 * first and deletes any file copy once the keyring took the password; otherwise it writes the
 * account and the password as two UTF-8 lines. ReadPassword looks at the file first, using it only
 * when its first line names the same account, and then asks the keyring. RunJob turns every
 * keychain job into a blocking call that ends when the job finishes or after 5 seconds.
 */
#include "mail/PasswordStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <qt6keychain/keychain.h>

#include "files/SystemError.h"

namespace zavazo {

namespace {

const QString kService = QStringLiteral("ZA VAZo correo");

QString PasswordFile(const ProgramFolder& folder)
{
    return folder.file(QStringLiteral("miCorreo.clave"));
}

// Runs a keychain job to its end; false when it failed or no keyring answered in time.
bool RunJob(QKeychain::Job& job)
{
    // The local event loop needs an application object; without one no job can run, so this
    // reports failure and callers fall back to the file.
    if (!QCoreApplication::instance())
        return false;
    QEventLoop loop;
    bool done = false;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        done = true;
        loop.quit();
    });
    // A keyring that never answers ends the loop after 5000 ms with done still false, which counts
    // as failure.
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    // The job lives on the caller's stack and its error and text are read after it finishes, so it
    // must not delete itself.
    job.setAutoDelete(false);
    job.start();
    // If finished was already emitted inside start(), the loop is skipped; otherwise exec() would
    // wait for a signal that already came.
    if (!done)
        loop.exec();
    return done && job.error() == QKeychain::NoError;
}

// The file is made by the user alone from its first byte: a hidden sibling opened with mode
// 0600, synced, then renamed over the old one.
bool WritePrivateFile(const QString& path, const QByteArray& data, QString* error)
{
    const QByteArray target = QFile::encodeName(path);
    // The temporary sits in the same directory as the target so the rename replaces it in one
    // step; the pid in its name keeps two running processes from writing the same temporary.
    const QByteArray hidden = QFile::encodeName(
        QFileInfo(path).absolutePath() + QStringLiteral("/.zavazo.clave.%1").arg(getpid()));
    const int fd = ::open(hidden.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        *error = SystemErrorText(errno);
        return false;
    }
    // The open mode only applies when the file is created and is reduced by the umask, so fchmod
    // sets 0600 also on a leftover temporary. A short write counts as failure.
    bool ok = ::fchmod(fd, 0600) == 0
        && ::write(fd, data.constData(), size_t(data.size())) == ssize_t(data.size())
        && ::fsync(fd) == 0;
    // close() may change errno, so the reason for a failed write or sync is kept first.
    const int savedErrno = errno;
    ::close(fd);
    if (ok && ::rename(hidden.constData(), target.constData()) == 0)
        return true;
    *error = SystemErrorText(ok ? errno : savedErrno);
    ::unlink(hidden.constData());
    return false;
}

} // namespace

QString PasswordAccount(const QString& user, const QString& host)
{
    return user + u'@' + host;
}

bool StorePassword(const ProgramFolder& folder, const QString& account, const QString& password,
    PasswordPlace* place, QString* error)
{
    QKeychain::WritePasswordJob job(kService);
    job.setKey(account);
    job.setTextData(password);
    if (RunJob(job)) {
        *place = PasswordPlace::Keyring;
        // A copy left in the file from a time without keyring goes.
        QFile::remove(PasswordFile(folder));
        return true;
    }
    *place = PasswordPlace::File;
    const QByteArray line = account.toUtf8() + '\n' + password.toUtf8() + '\n';
    if (!WritePrivateFile(PasswordFile(folder), line, error)) {
        *error = QStringLiteral("No se pudo guardar la contraseña: %1").arg(*error);
        return false;
    }
    return true;
}

QString ReadPassword(const ProgramFolder& folder, const QString& account, PasswordPlace* place)
{
    QFile file(PasswordFile(folder));
    if (file.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> lines = file.readAll().split('\n');
        // The two-line file splits into three items, the last one empty; a file for another
        // account falls through to the keyring.
        if (lines.size() >= 2 && QString::fromUtf8(lines[0]) == account) {
            *place = PasswordPlace::File;
            return QString::fromUtf8(lines[1]);
        }
    }
    QKeychain::ReadPasswordJob job(kService);
    job.setKey(account);
    *place = PasswordPlace::Keyring;
    return RunJob(job) ? job.textData() : QString();
}

QString StoredPassword(const ProgramFolder& folder, const QString& user, const QString& host)
{
    if (user.isEmpty())
        return {};
    // Where the password was found is not needed here and is thrown away.
    PasswordPlace place = PasswordPlace::Keyring;
    return ReadPassword(folder, PasswordAccount(user, host), &place);
}

QString PasswordPlaceText(const ProgramFolder& folder, PasswordPlace place)
{
    if (place == PasswordPlace::Keyring)
        return QStringLiteral("La contraseña se guarda en el llavero del escritorio.");
    return QStringLiteral("No hay llavero del escritorio: la contraseña se guarda en %1, "
                          "que solo su usuario puede leer.")
        .arg(QDir::toNativeSeparators(PasswordFile(folder)));
}

} // namespace zavazo
