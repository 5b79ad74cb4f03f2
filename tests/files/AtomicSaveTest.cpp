#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include "TestSupport.h"
#include "files/AtomicSave.h"
#include "files/FullDisk.h"

using namespace zavazo;
using namespace zavazo::test;

namespace {

const SaveMode kModes[] = { SaveMode::Durable, SaveMode::Deferred, SaveMode::Scratch };

const char* ModeName(SaveMode mode)
{
    switch (mode) {
    case SaveMode::Durable:
        return "durable";
    case SaveMode::Deferred:
        return "deferred";
    case SaveMode::Scratch:
        break;
    }
    return "scratch";
}

// A file or folder a run left behind, how long ago it was last changed, and whether the
// sweep removes it.
struct LeftoverCase {
    QString name;
    int secondsAgo;
    bool removed;
};

// A process id that no process has now.
pid_t EndedProcess()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

void MakeOld(const QString& path, int secondsAgo)
{
    const utimbuf times { std::time(nullptr) - secondsAgo, std::time(nullptr) - secondsAgo };
    ASSERT_EQ(::utime(QFile::encodeName(path).constData(), &times), 0);
}

} // namespace

// The small save used to pass for a success on a full disk and leave an empty file, the
// large one to fail as "Unknown error" after writing part of it.
TEST(AtomicSave, AFullDiskFailsWithItsReasonAndKeepsTheOldFile)
{
    const QByteArray small(597, 'p');
    const QByteArray large(2 << 20, 'c');
    for (const auto kind : FullDisk::kinds()) {
        for (const SaveMode mode : kModes) {
            for (const QByteArray* data : { &small, &large }) {
                SCOPED_TRACE(std::string(FullDisk::name(kind)) + ", " + ModeName(mode) + ", "
                    + std::to_string(data->size()) + " bytes");
                QTemporaryDir dir;
                ASSERT_TRUE(dir.isValid());
                FullDisk disk(kind, dir.path());
                if (!disk.available())
                    continue;
                const QString path = disk.folder() + "/viejo.QSL";
                WriteBytes(path, "contenido viejo");
                disk.fill(256);
                QString error;
                const bool saved = SaveFileAtomically(path, *data, mode, &error);
                disk.release();
                EXPECT_FALSE(saved);
                EXPECT_TRUE(error.startsWith(disk.reason())) << error.toStdString();
                EXPECT_EQ(ReadBytes(path), "contenido viejo");
                EXPECT_EQ(disk.entries(), QStringList({ "viejo.QSL" }));
            }
        }
    }
}

// A file given in pieces is their bytes one after another, whether they are handed over at
// once or one by one to the writer: many pieces (more than one system call takes), empty
// ones, pieces large enough to be written as they are between small gathered ones; and on a
// full disk a failure with its reason and the old file kept, wherever the disk runs out.
TEST(AtomicSave, PiecesMakeOneFile)
{
    QByteArrayList parts;
    for (int i = 0; i < 40; ++i) {
        const int size = i % 9 == 4 ? 200000 + i : 1000 + 37 * i;
        parts.append(i % 7 == 3 ? QByteArray() : QByteArray(size, char('a' + i % 26)));
    }
    parts.append(QByteArray(3 << 20, 'z'));
    parts.append("%%EOF");
    QList<QByteArrayView> pieces;
    for (const QByteArray& part : parts)
        pieces.append(part);
    const QByteArray whole = parts.join();

    const auto saveAtOnce = [&](const QString& path, SaveMode mode, QString* error) {
        return SaveFileAtomically(path, pieces, mode, error);
    };
    const auto saveOneByOne = [&](const QString& path, SaveMode mode, QString* error) {
        AtomicFileWriter file(path);
        if (!file.open(error))
            return false;
        for (const QByteArrayView piece : pieces)
            file.write(piece);
        return file.commit(mode, error);
    };
    using Save = std::function<bool(const QString&, SaveMode, QString*)>;
    for (const auto& [way, save] : { std::pair<const char*, Save>("at once", saveAtOnce),
             std::pair<const char*, Save>("one by one", saveOneByOne) }) {
        SCOPED_TRACE(way);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        QString error;
        ASSERT_TRUE(save(dir.filePath("piezas.jpg"), SaveMode::Durable, &error))
            << error.toStdString();
        EXPECT_EQ(ReadBytes(dir.filePath("piezas.jpg")), whole);

        for (const auto kind : FullDisk::kinds()) {
            for (const int room : { 256, 20000, 1 << 20 }) {
                SCOPED_TRACE(std::string(FullDisk::name(kind)) + ", " + std::to_string(room));
                QTemporaryDir full;
                ASSERT_TRUE(full.isValid());
                FullDisk disk(kind, full.path());
                if (!disk.available())
                    continue;
                const QString path = disk.folder() + "/viejo.jpg";
                WriteBytes(path, "contenido viejo");
                disk.fill(room);
                const bool saved = save(path, SaveMode::Deferred, &error);
                disk.release();
                EXPECT_FALSE(saved);
                EXPECT_TRUE(error.startsWith(disk.reason())) << error.toStdString();
                EXPECT_EQ(ReadBytes(path), "contenido viejo");
                EXPECT_EQ(disk.entries(), QStringList({ "viejo.jpg" }));
            }
        }
    }
}

// A link planted under the target's name is replaced; the file it points to is untouched,
// also when it points nowhere.
TEST(AtomicSave, ReplacesALinkInsteadOfWritingThroughIt)
{
    for (const SaveMode mode : kModes) {
        for (const bool dangling : { false, true }) {
            SCOPED_TRACE(std::string(ModeName(mode)) + (dangling ? ", dangling" : ""));
            QTemporaryDir dir;
            ASSERT_TRUE(dir.isValid());
            const QString target = dir.filePath("ajeno.txt");
            if (!dangling)
                WriteBytes(target, "de otro");
            ASSERT_TRUE(QDir().mkpath(dir.filePath("Salida")));
            const QString card = dir.filePath("Salida/EA1XYZ_P_05032024.jpg");
            ASSERT_TRUE(QFile::link("../ajeno.txt", card));

            QString error;
            ASSERT_TRUE(SaveFileAtomically(card, "tarjeta", mode, &error)) << error.toStdString();
            EXPECT_FALSE(QFileInfo(card).isSymLink());
            EXPECT_EQ(ReadBytes(card), "tarjeta");
            EXPECT_EQ(QFileInfo::exists(target), !dangling);
            if (!dangling) {
                EXPECT_EQ(ReadBytes(target), "de otro");
            }
        }
    }
}

TEST(AtomicSave, LeftoversOfEndedProcessesGoOthersStay)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString ended = QString::number(EndedProcess());
    const QString own = QString::number(::getpid());
    const LeftoverCase cases[] = {
        { ".zavazo." + ended + ".k3j9x", 0, true },
        { ".zavazo." + own + ".k3j9x", 0, false }, // a save of this process, running now
        { ".zavazo.1.k3j9x", 0, false }, // a live process
        { ".zavazo.1.old", 3600, true }, // nobody has written to it for an hour
        { ".zavazo.Ab12Cd", 0, false }, // no process id: removed only when old
        { ".zavazo.Zx98Yw", 3600, true },
        { ".zavazo.", 0, false },
        { "EA1ABC_20240305.jpg", 3600, false },
        { ".otro." + ended + ".k3j9x", 3600, false },
    };
    for (const LeftoverCase& c : cases) {
        WriteBytes(dir.filePath(c.name), "x");
        MakeOld(dir.filePath(c.name), c.secondsAgo);
    }
    // Only regular files: a folder or a link under the same pattern stays.
    ASSERT_TRUE(QDir().mkpath(dir.filePath(".zavazo." + ended + ".carpeta")));
    ASSERT_TRUE(QFile::link("EA1ABC_20240305.jpg", dir.filePath(".zavazo." + ended + ".enlace")));

    EXPECT_EQ(RemoveLeftoverSaves(dir.path()), 3);
    for (const LeftoverCase& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(QFileInfo::exists(dir.filePath(c.name)), !c.removed);
    }
    EXPECT_TRUE(QFileInfo(dir.filePath(".zavazo." + ended + ".carpeta")).isDir());
    EXPECT_TRUE(QFileInfo(dir.filePath(".zavazo." + ended + ".enlace")).isSymLink());
    EXPECT_EQ(RemoveLeftoverSaves(dir.filePath("no-existe")), 0);
}

// The scratch folders of runs that were killed go with everything in them: those of an
// ended process, and those nothing has changed in for a day. A folder of a live process, a
// file or a link under the same name, and other names stay.
TEST(AtomicSave, ScratchFoldersOfEndedRunsGo)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString ended = QString::number(EndedProcess());
    const QString own = QString::number(::getpid());
    const LeftoverCase cases[] = {
        { "zavazo-qsls-" + ended + "-Ab12Cd", 0, true },
        { "zavazo-qsls-" + own + "-Ab12Cd", 0, false }, // this run's own
        { "zavazo-qsls-1-Ab12Cd", 0, false }, // a live process
        { "zavazo-qsls-1-Zx98Yw", 2 * 24 * 3600, true }, // untouched for two days
        { "zavazo-qsls-ZCmDzr", 0, false }, // an older version's name, no process id
        { "zavazo-qsls-edolMM", 2 * 24 * 3600, true },
        { "otra-" + ended + "-Ab12Cd", 2 * 24 * 3600, false },
    };
    for (const LeftoverCase& c : cases) {
        ASSERT_TRUE(QDir().mkpath(dir.filePath(c.name + "/dentro")));
        WriteBytes(dir.filePath(c.name + "/EA1ABC_20240305.jpg"), "x");
        MakeOld(dir.filePath(c.name), c.secondsAgo);
    }
    WriteBytes(dir.filePath("zavazo-qsls-" + ended + "-archivo"), "x");
    ASSERT_TRUE(QFile::link(dir.filePath("otra-" + ended + "-Ab12Cd"),
        dir.filePath("zavazo-qsls-" + ended + "-enlace")));

    EXPECT_EQ(RemoveLeftoverScratchFolders(dir.path(), "zavazo-qsls-"), 3);
    for (const LeftoverCase& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(QFileInfo::exists(dir.filePath(c.name)), !c.removed);
    }
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("zavazo-qsls-" + ended + "-archivo")));
    EXPECT_TRUE(QFileInfo(dir.filePath("zavazo-qsls-" + ended + "-enlace")).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("otra-" + ended + "-Ab12Cd/EA1ABC_20240305.jpg")));
    EXPECT_TRUE(
        ScratchFolderPattern("/tmp", "zavazo-qsls-").startsWith("/tmp/zavazo-qsls-" + own + "-X"));
}
