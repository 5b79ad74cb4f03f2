#pragma once

#include <QByteArrayView>
#include <QString>

#include <span>

namespace zavazo {

// How a file reaches the disk. Each writes a hidden file beside the target and renames the
// whole file into place, so a crash or a full disk leaves the old file or the new one, never
// half of one, and a file that is replaced keeps its permissions. A symbolic link at the
// target is replaced by the file, never written through: a link planted in "Salida" under a
// card's name must not turn a card into an overwrite of some other file. Durable waits for
// the disk before the rename (projects, settings, a single card); Deferred only starts the
// write-out and leaves the wait to one SyncFolderToDisk afterwards, which spares every card
// of a long batch a wait. Scratch is for a file read once soon after and then removed (the
// cards of a PDF that keeps none): put into place whole, with nothing sent to the disk on its
// account.
enum class SaveMode { Durable, Deferred, Scratch };

// Writes `data` as the whole content of `path`. On failure the old file is untouched, the
// hidden file is gone and the result is false with the reason in *error, in Spanish for the
// usual ones ("No queda espacio en el disco").
bool SaveFileAtomically(
    const QString& path, QByteArrayView data, SaveMode mode, QString* error = nullptr);
// The same for a file made of `pieces` one after another, written as they are (a card and
// the comment that goes inside it) without first being put together in memory.
bool SaveFileAtomically(const QString& path, std::span<const QByteArrayView> pieces, SaveMode mode,
    QString* error = nullptr);

// A file written piece by piece and put into place whole, the way SaveFileAtomically puts
// one: the pieces go to a hidden file beside `path`, commit() renames it into place, and a
// writer destroyed without a successful commit() removes it. For files too large to hold in
// memory first (a PDF of a thousand cards).
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(QString path);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Creates the hidden file; false, with the reason in *error, when it cannot be made.
    bool open(QString* error = nullptr);
    // Appends `data`, gathered into large writes (a caller may hand over a few bytes at a
    // time). A failure shows here or at commit(); after it nothing more is written and
    // commit() fails with its reason.
    bool write(QByteArrayView data);
    bool failed() const { return m_status != 0; }
    // Finishes the file and renames it into place; on failure the target is untouched and
    // the hidden file gone.
    bool commit(SaveMode mode, QString* error = nullptr);

private:
    static constexpr qsizetype kGathered = 1024 * 1024;
    // Pieces from this size up are written as they are, never copied into the gathered bytes.
    static constexpr qsizetype kWrittenAsItIs = 64 * 1024;
    // The disk starts on what was written every this many bytes, so that commit() waits
    // only for the last of them.
    static constexpr qint64 kWrittenBehind = 16 * 1024 * 1024;

    void discard();
    void flush();
    void startWriteBehind();

    QString m_path;
    QByteArray m_temporary;
    QByteArray m_gathered;
    qint64 m_written = 0;
    qint64 m_started = 0;
    int m_fd = -1;
    int m_status = 0;
};

// Waits until everything written to the folder's file system is on the disk.
bool SyncFolderToDisk(const QString& folder, QString* error = nullptr);

// Removes the hidden files that saves into `folder` left behind when their process was
// killed: regular files named as SaveFileAtomically names them whose process has ended, or
// that nobody has written to for ten minutes. Files of a save running now in another
// process are left alone. Returns how many were removed.
int RemoveLeftoverSaves(const QString& folder);

// The name for a scratch folder of this process in `parent` (for QTemporaryDir): `prefix`,
// the process id, then the random part.
QString ScratchFolderPattern(const QString& parent, const QString& prefix);
// Removes, with all they hold, this user's folders in `parent` named as ScratchFolderPattern
// names them whose process has ended, and those nothing has changed in for a day (older
// versions named them without a process id): the cards of a PDF whose run was killed.
// Returns how many were removed.
int RemoveLeftoverScratchFolders(const QString& parent, const QString& prefix);

} // namespace zavazo
