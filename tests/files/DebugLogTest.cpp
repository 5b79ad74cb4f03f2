#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "FullDisk.h"
#include "TestSupport.h"
#include "files/DebugLog.h"

using namespace zavazo;
using namespace zavazo::test;

namespace {

QDateTime At(int year, int month, int day, int hour, int minute, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second));
}

} // namespace

TEST(DebugLog, StampsEachEntryAndAppendsInOrder)
{
    TempProgramFolder home;
    const QString log = home.folder().debugLogFile();
    WriteBytes(log, "antes\r\n");

    ASSERT_TRUE(WriteDebugLog(log, "Pedido de QSL externa sin header!", At(2024, 3, 5, 9, 7, 1)));
    ASSERT_TRUE(WriteDebugLog(
        log, "QSL guardada en: /x/Salida/EA1ABC_20240305.jpg", At(2024, 3, 5, 9, 7, 59)));
    ASSERT_TRUE(WriteDebugLog(log, "", At(1999, 12, 31, 23, 59)));

    EXPECT_EQ(ReadBytes(log),
        QByteArray("antes\r\n"
                   "05/03/24 09:07 Pedido de QSL externa sin header!\r\n"
                   "05/03/24 09:07 QSL guardada en: /x/Salida/EA1ABC_20240305.jpg\r\n"
                   "31/12/99 23:59 \r\n"));
}

TEST(DebugLog, MessageLinesAfterTheFirstCarryNoStamp)
{
    TempProgramFolder home;
    const QString log = home.folder().debugLogFile();
    ASSERT_TRUE(
        WriteDebugLog(log, "Pedido de QSL externa le faltan datos!", At(2024, 1, 2, 13, 4)));
    ASSERT_TRUE(
        WriteDebugLog(log, "de=EA1ABC\r\npara=\r\nfecha=05/03/2024", At(2024, 1, 2, 13, 4)));
    EXPECT_EQ(ReadBytes(log),
        QByteArray("02/01/24 13:04 Pedido de QSL externa le faltan datos!\r\n"
                   "02/01/24 13:04 de=EA1ABC\r\npara=\r\nfecha=05/03/2024\r\n"));
}

// Each entry takes the narrowest encoding that holds it: a Spanish entry stays one byte per
// character, a Cyrillic one becomes UTF-8 without spoiling the entries around it.
TEST(DebugLog, EncodesEachEntryOnItsOwn)
{
    TempProgramFolder home;
    const QString log = home.folder().debugLogFile();
    const QDateTime now = At(2024, 3, 5, 9, 7);
    ASSERT_TRUE(WriteDebugLog(log, QString::fromUtf8("Añoranza"), now));
    ASSERT_TRUE(WriteDebugLog(log, QString::fromUtf8("Мир"), now));
    EXPECT_EQ(ReadBytes(log),
        QByteArray("05/03/24 09:07 A\xF1oranza\r\n"
                   "05/03/24 09:07 \xD0\x9C\xD0\xB8\xD1\x80\r\n"));
}

TEST(DebugLog, ReportsAFailedWrite)
{
    TempProgramFolder home;
    EXPECT_FALSE(WriteDebugLog(home.path("no/existe/KVQSLsDebug.txt"), "x"));
    // A folder where the file should be cannot be appended to.
    EXPECT_FALSE(WriteDebugLog(home.folder().outputFolder(), "x"));
}

TEST(DebugLog, ClassUsesItsClock)
{
    TempProgramFolder home;
    int calls = 0;
    const DebugLog log(home.folder().debugLogFile(), [&] {
        ++calls;
        return At(2023, 11, 30, 0, 5);
    });
    EXPECT_EQ(log.path(), home.folder().debugLogFile());
    ASSERT_TRUE(log.write("uno"));
    ASSERT_TRUE(log.write("dos"));
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(ReadBytes(log.path()), QByteArray("30/11/23 00:05 uno\r\n30/11/23 00:05 dos\r\n"));
}

// An entry the disk has no room for is not left half written: the log keeps what it had,
// every line whole, and the failure is reported.
class DebugLogFullDisk : public ::testing::TestWithParam<FullDisk::Kind> { };

TEST_P(DebugLogFullDisk, NeverEndsInATornLine)
{
    TempProgramFolder home;
    const QString folder = home.path("disco");
    ASSERT_TRUE(QDir().mkpath(folder));
    FullDisk disk(GetParam(), folder);
    if (!disk.available())
        GTEST_SKIP() << FullDisk::name(GetParam()) << " not available here";
    const QString log = folder + "/KVQSLsDebug.txt";
    ASSERT_TRUE(WriteDebugLog(log, "QSL guardada en: /a.jpg", At(2024, 3, 5, 9, 7)));
    const QByteArray before = ReadBytes(log);

    disk.fill(before.size() + 40);
    EXPECT_FALSE(
        WriteDebugLog(log, "No se pudo guardar " + QString(20000, u'x'), At(2024, 3, 5, 9, 8)));
    disk.release();
    EXPECT_EQ(ReadBytes(log), before);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, DebugLogFullDisk, ::testing::ValuesIn(FullDisk::kinds()), [](const auto& info) {
        return std::string(info.param == FullDisk::Kind::Tmpfs ? "Tmpfs" : "SizeLimit");
    });

// A log that another writer left in the middle of a line: the next entry starts on a line
// of its own.
TEST(DebugLog, EntryAfterATornLineStartsItsOwnLine)
{
    TempProgramFolder home;
    const QString log = home.folder().debugLogFile();
    WriteBytes(log, "05/03/24 09:07 QSL guard");
    ASSERT_TRUE(WriteDebugLog(log, "B", At(2024, 3, 5, 9, 8)));
    EXPECT_EQ(ReadBytes(log), "05/03/24 09:07 QSL guard\r\n05/03/24 09:08 B\r\n");
}
