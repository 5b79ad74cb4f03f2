#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "TestSupport.h"
#include "files/AtomicSave.h"
#include "files/TextFile.h"

using namespace zavazo;

TEST(TextFile, Windows1252AndUtf8BothWays)
{
    struct Case {
        QString text;
        QByteArray bytes;
    };
    const Case cases[] = {
        { "Señal",
            QByteArray("Se\xF1"
                       "al") },
        { "Imágen €", QByteArray("Im\xE1gen \x80") },
        { "“comillas” – ok",
            QByteArray("\x93"
                       "comillas\x94 \x96 ok") },
        { "Иван", QString("Иван").toUtf8() },
        { "fondo 📻.jpg", QString("fondo 📻.jpg").toUtf8() },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(EncodeText(c.text), c.bytes);
        EXPECT_EQ(DecodeText(c.bytes), c.text);
    }
}

TEST(TextFile, SplitsEveryLineEnd)
{
    EXPECT_EQ(SplitLines("a\r\nb\nc\rd"), QStringList({ "a", "b", "c", "d" }));
    EXPECT_EQ(SplitLines("a\r\n\r\nb\r\n"), QStringList({ "a", "", "b" }));
    EXPECT_EQ(SplitLines(""), QStringList());
    EXPECT_EQ(JoinCrLf({ "a", "", "b" }), "a\r\n\r\nb\r\n");
}

TEST(TextFile, AtomicWriteReplacesWholeFileAndReportsFailure)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("f.txt");
    ASSERT_TRUE(SaveFileAtomically(path, "uno", SaveMode::Durable));
    ASSERT_TRUE(SaveFileAtomically(path, "dos", SaveMode::Durable));
    EXPECT_EQ(test::ReadBytes(path), "dos");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({ "f.txt" }));

    QString error;
    EXPECT_FALSE(
        SaveFileAtomically(dir.filePath("no/such/folder/f.txt"), "x", SaveMode::Durable, &error));
    EXPECT_FALSE(error.isEmpty());
}

// What the program writes as a whole file it reads back exactly, also a Windows-1252 text
// whose bytes happen to be valid UTF-8 ("Ã±" is C3 B1, which is "ñ" in UTF-8).
TEST(TextFile, WholeFilesReadBackAsWritten)
{
    struct Case {
        QString text;
        QByteArray bytes; // as written
    };
    const QByteArray mark("\xEF\xBB\xBF");
    const Case cases[] = {
        { "SuCall=EA1ABC", "SuCall=EA1ABC" },
        { "Señal",
            QByteArray("Se\xF1"
                       "al") }, // the earlier program reads it
        { QString::fromUtf8("Ã±"), mark + QString::fromUtf8("Ã±").toUtf8() },
        { QString::fromUtf8("NÂº 5 Â°"), mark + QString::fromUtf8("NÂº 5 Â°").toUtf8() },
        { QString::fromUtf8("ï»¿Texto"), mark + QString::fromUtf8("ï»¿Texto").toUtf8() },
        { QString::fromUtf8("Иван"), mark + QString::fromUtf8("Иван").toUtf8() },
        { QString(QChar(0xFEFF)) + "x", mark + QString(QChar(0xFEFF)).toUtf8() + "x" },
        { "", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(EncodeTextFile(c.text), c.bytes);
        EXPECT_EQ(DecodeText(EncodeTextFile(c.text)), c.text);
    }
    // Files from elsewhere read as before: Windows-1252 from the earlier program, UTF-8 with
    // or without a mark from other programs and from earlier versions of this one.
    EXPECT_EQ(DecodeText("Im\xE1gen"), QString::fromUtf8("Imágen"));
    EXPECT_EQ(DecodeText(QString::fromUtf8("Иван").toUtf8()), QString::fromUtf8("Иван"));
    EXPECT_EQ(DecodeText(mark + "K1ABC"), "K1ABC");
}
