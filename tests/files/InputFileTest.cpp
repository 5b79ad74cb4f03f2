#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include "TestSupport.h"
#include "files/InputFile.h"

using namespace zavazo;

// Only a regular file within the limit is read; everything else is refused at once, before
// a byte is read, with a reason that names it. A pipe without a writer must not hold the
// open: the test would hang here.
TEST(InputFile, ReadsRegularFilesWithinTheLimitAndRefusesTheRest)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString small = dir.filePath("log.adi");
    test::WriteBytes(small, "0123456789");
    const QString link = dir.filePath("enlace.adi");
    ASSERT_TRUE(QFile::link(small, link));
    const QString pipe = dir.filePath("tubo.adi");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString device = dir.filePath("cero.adi");
    ASSERT_TRUE(QFile::link("/dev/zero", device));
    // Just over a limit that rounds to the same text: the message shows the exact sizes.
    const QString justOver = dir.filePath("grande.adi");
    test::WriteBytes(justOver, QByteArray((1 << 20) + 1, 'x'));

    const struct {
        QString path;
        qint64 limit;
        const char* says; // nullptr: read
    } cases[] = {
        { small, 10, nullptr },
        { link, 10, nullptr },
        { small, 9, "log.adi: mide 10 bytes y el máximo es 9 bytes" },
        { pipe, 10, "tubo.adi: es una tubería (FIFO), no un archivo" },
        { device, 10, "cero.adi: es un dispositivo, no un archivo" },
        { dir.path(), 10, ": es una carpeta, no un archivo" },
        { justOver, 1 << 20, "grande.adi: mide 1048577 bytes y el máximo es 1048576 bytes" },
        { dir.filePath("falta.adi"), 10, "falta.adi: No existe el archivo o la carpeta" },
        { QString(), 10, "No existe el archivo o la carpeta" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        QString error;
        const auto bytes = ReadInputFile(c.path, c.limit, &error);
        if (!c.says) {
            ASSERT_TRUE(bytes) << error.toStdString();
            EXPECT_EQ(*bytes, "0123456789");
            continue;
        }
        EXPECT_FALSE(bytes);
        EXPECT_TRUE(error.startsWith("No se puede leer " + c.path)) << error.toStdString();
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.says))) << error.toStdString();
    }
}

// A file read into a buffer kept from an earlier one holds exactly the new file's bytes,
// whether the buffer was larger or smaller; a buffer shared with someone else is never
// written through.
TEST(InputFile, ReadsIntoABufferOfAnEarlierFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray shortFile = "corto";
    const QByteArray longFile(300 * 1024, 'L');
    test::WriteBytes(dir.filePath("corto.jpg"), shortFile);
    test::WriteBytes(dir.filePath("largo.jpg"), longFile);

    QByteArray buffer;
    QString error;
    for (const QByteArray& expected : { longFile, shortFile, longFile, shortFile }) {
        const QString name = expected == shortFile ? "corto.jpg" : "largo.jpg";
        ASSERT_TRUE(ReadInputFileInto(dir.filePath(name), 1 << 20, buffer, &error))
            << error.toStdString();
        EXPECT_EQ(buffer, expected);
    }
    const QByteArray shared = buffer;
    ASSERT_TRUE(ReadInputFileInto(dir.filePath("largo.jpg"), 1 << 20, buffer, &error));
    EXPECT_EQ(buffer, longFile);
    EXPECT_EQ(shared, shortFile);
}

TEST(InputFile, SizesAsTheMessagesShowThem)
{
    const struct {
        qint64 bytes;
        const char* text;
    } cases[] = {
        { 0, "0 bytes" },
        { 1023, "1023 bytes" },
        { 1024, "1 KB" },
        { 1536, "1,5 KB" },
        { qint64(1) << 20, "1 MB" },
        { qint64(256) << 20, "256 MB" },
        { (qint64(3) << 30) + 1, "3 GB" },
        { (qint64(5) << 30) / 2, "2,5 GB" },
        { qint64(3) << 30, "3 GB" },
        { qint64(12) << 30, "12 GB" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileSizeText(c.bytes), QString::fromLatin1(c.text)) << c.bytes;
}
