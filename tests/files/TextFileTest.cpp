#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "TestSupport.h"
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
        EXPECT_EQ(encodeText(c.text), c.bytes);
        EXPECT_EQ(decodeText(c.bytes), c.text);
    }
}

TEST(TextFile, SplitsEveryLineEnd)
{
    EXPECT_EQ(splitLines("a\r\nb\nc\rd"), QStringList({ "a", "b", "c", "d" }));
    EXPECT_EQ(splitLines("a\r\n\r\nb\r\n"), QStringList({ "a", "", "b" }));
    EXPECT_EQ(splitLines(""), QStringList());
    EXPECT_EQ(joinCrLf({ "a", "", "b" }), "a\r\n\r\nb\r\n");
}

TEST(TextFile, AtomicWriteReplacesWholeFileAndReportsFailure)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("f.txt");
    ASSERT_TRUE(writeFileAtomically(path, "uno"));
    ASSERT_TRUE(writeFileAtomically(path, "dos"));
    EXPECT_EQ(test::readBytes(path), "dos");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({ "f.txt" }));

    QString error;
    EXPECT_FALSE(writeFileAtomically(dir.filePath("no/such/folder/f.txt"), "x", &error));
    EXPECT_FALSE(error.isEmpty());
}
