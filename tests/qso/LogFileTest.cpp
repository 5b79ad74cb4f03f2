#include "qso/LogFile.h"
#include "TestSupport.h"
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zavazo;

namespace {

QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

} // namespace

// One reading for the window's import and zavazo-batch: the list's caption, its line and the
// station's call come with the entries, and the log itself is left as it was.
TEST(LogFile, ReadsBothKindsWithoutTouchingTheLog)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray adif = "<PROGRAMID:6>Prueba\n<EOH>\n<CALL:6>EA1ABC <QSO_DATE:8>20240101 "
                            "<TIME_ON:4>1200 <BAND:3>20m <MODE:3>SSB <STATION_CALLSIGN:6>N0CALL "
                            "<EOR>\n";
    const QString adifPath = WriteFile(dir, "log.adi", adif);
    const LogFileRead fromAdif = ReadLogFile(LogKind::Adif, adifPath);
    ASSERT_TRUE(fromAdif.error.isEmpty()) << fromAdif.error.toStdString();
    EXPECT_EQ(fromAdif.entries.size(), 1u);
    EXPECT_EQ(fromAdif.stationCall, "N0CALL");
    EXPECT_EQ(fromAdif.caption, "Logger: PRUEBA con 1 QSO");
    // A log with bare LF line ends is read as it is, and its line says so.
    EXPECT_TRUE(fromAdif.summary.contains("fin de línea LF")) << fromAdif.summary.toStdString();
    EXPECT_EQ(test::ReadBytes(adifPath), adif);

    const QString cabrillo = test::DataPath("cabrillo/layouts/input.log");
    const QByteArray before = test::ReadBytes(cabrillo);
    const LogFileRead fromCabrillo = ReadLogFile(LogKind::Cabrillo, cabrillo);
    ASSERT_TRUE(fromCabrillo.error.isEmpty()) << fromCabrillo.error.toStdString();
    EXPECT_FALSE(fromCabrillo.entries.empty());
    EXPECT_FALSE(fromCabrillo.caption.isEmpty());
    EXPECT_FALSE(fromCabrillo.summary.isEmpty());
    EXPECT_EQ(test::ReadBytes(cabrillo), before);
}

// A file that cannot be read is told apart from a faulty line in a log that was read: the
// window words the two differently.
TEST(LogFile, TellsAnUnreadableFileFromAFaultyLog)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        LogKind kind;
        QString path;
        bool unreadable;
    } cases[] = {
        { LogKind::Adif, dir.filePath("falta.adi"), true },
        { LogKind::Cabrillo, dir.filePath("falta.log"), true },
        { LogKind::Cabrillo, test::DataPath("cabrillo/faulty/input.log"), false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const LogFileRead read = ReadLogFile(c.kind, c.path);
        EXPECT_FALSE(read.error.isEmpty());
        EXPECT_EQ(read.fileUnreadable, c.unreadable);
        EXPECT_TRUE(read.entries.empty());
    }
}
