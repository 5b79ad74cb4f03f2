#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include "ExpectedLog.h"
#include "TestSupport.h"
#include "qso/AdifReader.h"

using namespace zavazo;

TEST(AdifReader, CaseFolders)
{
    const auto cases = test::ReaderCases(QStringLiteral("adif"));
    ASSERT_GE(cases.size(), 6u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        ASSERT_FALSE(c.input.isEmpty());
        const AdifLog log = ReadAdif(c.input);
        EXPECT_EQ(AdifCaption(log), c.values.value("caption"));
        EXPECT_EQ(log.stationCall, c.values.value("station"));
        EXPECT_EQ(QString::number(log.repairedFields), c.values.value("repaired"));
        EXPECT_EQ(ImportSummaryLine(log), c.values.value("summary"));
        EXPECT_EQ(test::DisplayLines(log.entries), c.entries);
        EXPECT_EQ(log.qsoCount, static_cast<int>(log.entries.size()));
    }
}

TEST(AdifReader, BarInsideValueKeepsTheOtherFieldsInPlace)
{
    const AdifLog log = ReadAdif(
        "<CALL:5>EA1AA <COMMENT:7>a|b|c|d <RST_SENT:2>59 <EOR><CALL:5>EA2BB <MODE:2>CW <EOR>");
    ASSERT_EQ(log.entries.size(), 2u);
    const LogEntry& first = log.entries[0];
    EXPECT_EQ(first[LogField::Call], "EA1AA");
    EXPECT_EQ(first[LogField::Report], "59");
    EXPECT_EQ(first[LogField::Comment], "A|B|C|D");
    EXPECT_EQ(first.displayLine(), "|EA1AA||||||59|||A|B|C|D");
    EXPECT_EQ(log.entries[1][LogField::Mode], "CW");
}

TEST(AdifReader, QslFieldsAndFrequencyAreKeptOutOfTheList)
{
    QFile file(test::DataPath(QStringLiteral("qsl/contacts.adi")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const AdifLog log = ReadAdif(file.readAll());
    ASSERT_EQ(log.entries.size(), 4u);
    struct Expected {
        const char* call;
        const char* mode;
        const char* frequency;
        const char* sent;
        const char* received;
        const char* via;
    };
    const Expected expected[] = {
        { "EA1ABC", "FT8", "14.074000", "N", "Y", "" },
        { "EA1ABC", "SSB", "7.150", "Y", "N", "EA1MGR" },
        { "K1XYZ", "CW", "14.025", "", "", "" },
        { "EA1ABC", "FT4", "21.140", "R", "Y", "" },
    };
    for (std::size_t i = 0; i < log.entries.size(); ++i) {
        SCOPED_TRACE(i);
        const LogEntry entry = log.entries[i];
        EXPECT_EQ(entry[LogField::Call], expected[i].call);
        EXPECT_EQ(entry[LogField::Mode], expected[i].mode);
        EXPECT_EQ(entry[LogField::Frequency], expected[i].frequency);
        EXPECT_EQ(entry[LogField::QslSent], expected[i].sent);
        EXPECT_EQ(entry[LogField::QslReceived], expected[i].received);
        EXPECT_EQ(entry[LogField::QslVia], expected[i].via);
        // The list shows the eleven fields it always did.
        EXPECT_EQ(entry.displayLine().count(u'|'), 10);
    }
}

TEST(AdifReader, LineBreakInsideValueStaysOneListLine)
{
    const AdifLog log = ReadAdif("<CALL:4>EA1A <COMMENT:9>one\r\ntwo. <EOR>");
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0][LogField::Comment], "ONE\r\nTWO.");
    EXPECT_EQ(log.entries[0].displayLine(), "|EA1A|||||||||ONE  TWO.");
}

TEST(AdifReader, EmptyAndHeaderOnlyLogsHaveNoQso)
{
    for (const char* text : { "", "just text", "<PROGRAMID:3>ABC<EOH>\r\n", "<EOR><EOR>" }) {
        SCOPED_TRACE(text);
        const AdifLog log = ReadAdif(QByteArrayView(text));
        EXPECT_TRUE(log.entries.empty());
        EXPECT_EQ(log.qsoCount, 0);
    }
    EXPECT_EQ(AdifCaption(ReadAdif("<PROGRAMID:3>abc<EOH>")), "Logger: ABC con 0 QSOs");
}

TEST(AdifReader, HeaderStationCallStandsForRecordsWithoutOneBeforeTheOperator)
{
    const AdifLog log = ReadAdif("<STATION_CALLSIGN:6>n0call<EOH>"
                                 "<CALL:4>EA1A<EOR><STATION_CALLSIGN:4>W1AW<CALL:4>EA2B<EOR>"
                                 "<OPERATOR:4>EA9Z<CALL:4>EA3C<EOR>");
    ASSERT_EQ(log.entries.size(), 3u);
    EXPECT_EQ(log.entries[0][LogField::StationCall], "N0CALL");
    EXPECT_EQ(log.entries[1][LogField::StationCall], "W1AW");
    EXPECT_EQ(log.entries[2][LogField::StationCall], "N0CALL");
    EXPECT_EQ(log.stationCall, "N0CALL");
}

TEST(AdifReader, StationCheckLetsAnUnknownStationThrough)
{
    struct Case {
        const char* log;
        const char* design;
        bool belongs;
    };
    const Case cases[] = {
        { "EA1ABC", "EA1ABC", true },
        { "", "EA1ABC", true },
        { "", "", true },
        { "W1AW", "EA1ABC", false },
        { "EA1ABC", "ea1abc", false },
        { "EA1ABC", "", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.log) + " / " + c.design);
        EXPECT_EQ(LogBelongsToDesign(c.log, c.design), c.belongs);
    }
    // The log of the OPERATOR case names its station only through OPERATOR.
    const AdifLog log
        = ReadAdif(test::ReadBytes(test::DataPath(QStringLiteral("adif/operator/input.adi"))));
    EXPECT_TRUE(LogBelongsToDesign(log.stationCall, "EA1OP"));
    EXPECT_FALSE(LogBelongsToDesign(log.stationCall, "EA9XX"));
}

TEST(AdifReader, OwnershipWarningText)
{
    EXPECT_EQ(OwnershipWarning("EA1ABC", "EA9XYZ"),
        "¡El ADIF parece ser de EA1ABC y la QSL en el editor es de EA9XYZ!");
    EXPECT_EQ(OwnershipWarning("", "EA9XYZ"),
        "¡El ADIF parece ser de  y la QSL en el editor es de EA9XYZ!");
}

// A value of megabytes in a field the cards use is cut at the bound, on a character
// boundary, and counted among the mended ones; the fields after it are read as usual.
TEST(AdifReader, ValuesOfMegabytesAreCutAtTheBound)
{
    const struct {
        const char* name;
        QByteArray value;
        qsizetype kept; // characters
    } cases[] = {
        { "ASCII", QByteArray(3 << 20, 'x'), qsizetype(1) << 20 },
        { "UTF-8", QString(3 << 20, QChar(0xF1)).toUtf8(), qsizetype(1) << 19 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const AdifLog log = ReadAdif("<COMMENT:" + QByteArray::number(c.value.size()) + ">"
            + c.value + "<CALL:5>EA1AA<EOR>");
        ASSERT_EQ(log.entries.size(), 1u);
        EXPECT_EQ(log.entries[0][LogField::Call], "EA1AA");
        EXPECT_EQ(log.entries[0][LogField::Comment].size(), c.kept);
        EXPECT_FALSE(log.entries[0][LogField::Comment].contains(QChar::ReplacementCharacter));
        EXPECT_EQ(log.repairedFields, 1);
    }
}

TEST(AdifLineEnds, CrLfFormChangesEveryBareLineFeedOnce)
{
    struct Case {
        const char* name;
        QByteArray before;
        QByteArray after;
    };
    const Case cases[] = {
        { "LF throughout, no final line end", "<CALL:3>AB1\n<EOR>", "<CALL:3>AB1\r\n<EOR>\r\n" },
        { "LF throughout, final LF", "a\nb\n", "a\r\nb\r\n" },
        { "mixed", "a\r\nb\nc\r\n\n", "a\r\nb\r\nc\r\n\r\n" },
        { "LF first", "\nx", "\r\nx\r\n" },
        { "CR LF throughout", "a\r\nb\r\n", "a\r\nb\r\n" },
        { "CR LF, no final line end", "a\r\nb", "a\r\nb" },
        { "no line end at all", "<CALL:3>AB1<EOR>", "<CALL:3>AB1<EOR>" },
        { "empty", "", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WithCrLfLineEnds(c.before), c.after);
        EXPECT_EQ(HasBareLineFeed(c.before), c.before != c.after);
        EXPECT_FALSE(HasBareLineFeed(c.after));
        EXPECT_EQ(WithCrLfLineEnds(c.after), c.after);
    }
}

// Every field of every entry, with its line breaks shown, so a difference can be read.
std::string ExactText(const LogEntries& entries)
{
    QString text;
    for (const LogEntry& entry : entries)
        text += QStringList(entry.fields.begin(), entry.fields.end()).join(u'|') + u'\n';
    return text.replace(u'\r', QStringLiteral("\\r")).toStdString();
}

namespace {

// The same log with CR LF line ends between its values reads as the same entries, byte for
// byte, with the same repairs and the same caption.
void ExpectSameReadWithCrLf(const QByteArray& bytes)
{
    const QByteArray crLf = WithCrLfLineEnds(bytes);
    const AdifLog before = ReadAdif(bytes);
    const AdifLog after = ReadAdif(crLf);
    EXPECT_EQ(ExactText(after.entries), ExactText(before.entries));
    EXPECT_EQ(after.repairedFields, before.repairedFields);
    EXPECT_EQ(AdifCaption(after), AdifCaption(before));
    EXPECT_EQ(HasBareLineFeed(bytes), crLf != bytes);
}

} // namespace

// A log with bare LF line ends is read as it is because the reading does not depend on the
// line ends between values: the same log with CR LF there gives the same entries, byte for
// byte. Line breaks inside a value belong to it (its declared length counts them).
TEST(AdifLineEnds, ReadingDoesNotDependOnTheLineEndsBetweenValues)
{
    struct Case {
        QString name;
        QByteArray bytes;
    };
    std::vector<Case> cases = {
        { "multi-line comment",
            "<CALL:5>EA1AA<COMMENT:20>Gracias\nNos vemos\n73<EOR>\n<CALL:5>EA2BB<EOR>\n" },
        { "value ending in LF", "<CALL:5>EA1AA<COMMENT:8>Gracias\n<EOR>\n<CALL:4>K1AB<EOR>" },
        { "length running past the end", "<CALL:5>EA1AA<EOR>\n<CALL:4>K1AB<COMMENT:99>uno\ndos" },
        { "length running into the next tag", "<CALL:5>EA1AA<COMMENT:6>Hola\n<EOR>\n" },
        { "length counted in characters", "<CALL:5>EA1AA<COMMENT:5>ñññ\nx<EOR>\n" },
        { "long value cut by the next record",
            "<CALL:5>EA1AA<COMMENT:40>a\nb\n<EOR>\n<CALL:5>EA2BB<EOR>\n" },
        { "LF in the header and between records", "Hecho\na mano\n<EOH>\n<CALL:3>AB1<EOR>\n" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        ExpectSameReadWithCrLf(c.bytes);
    }
    // Only the line ends between values change.
    EXPECT_EQ(WithCrLfLineEnds(cases[0].bytes),
        QByteArray(
            "<CALL:5>EA1AA<COMMENT:20>Gracias\nNos vemos\n73<EOR>\r\n<CALL:5>EA2BB<EOR>\r\n"));
    // A CR LF log whose only bare LFs are inside a value has no bare LF line end.
    EXPECT_FALSE(HasBareLineFeed("<CALL:5>EA1AA<COMMENT:9>Hola\nChau<EOR>\r\n"));
}

// The same for the real logs of other programs.
TEST(AdifLineEnds, RealLogsReadTheSameWithCrLfLineEnds)
{
    const QString corpus = test::SharedPath(QStringLiteral("corpus/adif"));
    ZAVAZO_NEEDS_CORPUS(corpus);
    const QFileInfoList files = QDir(corpus).entryInfoList(QDir::Files, QDir::Name);
    ASSERT_FALSE(files.isEmpty());
    for (const QFileInfo& file : files) {
        SCOPED_TRACE(file.fileName().toStdString());
        ExpectSameReadWithCrLf(test::ReadBytes(file.filePath()));
    }
}

// The import only reads the log, which belongs to the logging program: a log with bare LF
// line ends, writable or not, is listed as it is, and the line under the list says so once.
TEST(AdifImportFile, ReadsTheLogWithoutEverWritingIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("log.adi"));
    const QByteArray lf("<PROGRAMID:2>XY<EOH>\n<CALL:5>EA1AA <EOR>\n<CALL:5>EA2BB <EOR>\n");
    const QString lfNote = QStringLiteral("fin de línea LF: leído sin modificar el archivo");
    const struct {
        const char* name;
        QByteArray bytes;
        QFile::Permissions permissions;
        bool bare;
    } cases[] = {
        { "LF, writable", lf, QFile::ReadOwner | QFile::WriteOwner, true },
        { "LF, read-only", lf, QFile::ReadOwner, true },
        { "CR LF", WithCrLfLineEnds(lf), QFile::ReadOwner | QFile::WriteOwner, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path);
        test::WriteBytes(path, c.bytes);
        ASSERT_TRUE(QFile::setPermissions(path, c.permissions));
        const QDateTime modified = QFileInfo(path).lastModified();
        const AdifImport import = ImportAdifFile(path);
        EXPECT_TRUE(import.error.isEmpty()) << import.error.toStdString();
        EXPECT_EQ(import.bareLineFeeds, c.bare);
        EXPECT_EQ(AdifCaption(import.log), "Logger: XY con 2 QSOs");
        EXPECT_EQ(
            ImportSummaryLine(import), c.bare ? "2 QSOs · " + lfNote : QStringLiteral("2 QSOs"));
        EXPECT_EQ(test::ReadBytes(path), c.bytes);
        EXPECT_EQ(QFileInfo(path).lastModified(), modified);
        EXPECT_EQ(
            QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { "log.adi" });
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    }
}

TEST(AdifImportFile, MissingFileGivesAReason)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const QString& path : { dir.filePath(QStringLiteral("none.adi")), dir.path() }) {
        SCOPED_TRACE(path.toStdString());
        const AdifImport import = ImportAdifFile(path);
        EXPECT_FALSE(import.error.isEmpty());
        EXPECT_TRUE(import.log.entries.empty());
    }
}

namespace {

qint64 CurrentRssBytes()
{
    QFile statm("/proc/self/statm");
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * ::sysconf(_SC_PAGESIZE) : -1;
}

qint64 PeakRssBytes()
{
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return qint64(usage.ru_maxrss) * 1024;
}

} // namespace

// The smallest records there are, by the million: the import's peak memory stays within
// four times the log's size (it once took 23 times, and a large log ended the program).
TEST(AdifImportFile, MinimalRecordsTakeAtMostFourTimesTheLog)
{
#ifdef __SANITIZE_ADDRESS__
    // The address checker keeps freed memory in quarantine and shadows every byte: the peak
    // measures the checker, not the reader.
    GTEST_SKIP() << "peak memory is not the program's under AddressSanitizer";
#endif
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("minimo.adi");
    constexpr int kRecords = 2'000'000;
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QByteArray chunk;
        for (int i = 0; i < kRecords; ++i) {
            chunk += i % 2 ? "<CALL:1>A<EOR>" : "<call:1>b<eor>";
            if (chunk.size() > (1 << 20)) {
                ASSERT_EQ(file.write(chunk), chunk.size());
                chunk.clear();
            }
        }
        ASSERT_EQ(file.write(chunk), chunk.size());
    }
    const qint64 size = QFileInfo(path).size();
    const qint64 before = CurrentRssBytes();
    ASSERT_GT(before, 0);

    const AdifImport imported = ImportAdifFile(path);
    const qint64 growth = PeakRssBytes() - before;
    ASSERT_TRUE(imported.error.isEmpty()) << imported.error.toStdString();
    ASSERT_EQ(imported.log.entries.size(), std::size_t(kRecords));
    EXPECT_EQ(imported.log.entries[kRecords - 1][LogField::Call], "A");
    EXPECT_EQ(imported.log.entries[kRecords - 2][LogField::Call], "B");
    EXPECT_LE(growth, 4 * size) << "log " << size << " bytes, peak grew " << growth;
    EXPECT_LE(imported.log.entries.memoryBytes(), 2 * size);
}

// A log whose contacts would pass the stated bound is refused with its reason, never ended
// by the system; a log under it reads whole.
TEST(AdifImportFile, ContactsPastTheMemoryBoundAreRefusedWithAMessage)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("grande.adi");
    QByteArray bytes = "<STATION_CALLSIGN:6>EA1XYZ<EOH>\r\n";
    for (int i = 0; i < 200'000; ++i)
        bytes += "<CALL:5>EA" + QByteArray::number(i % 900 + 100) + "<QSO_DATE:8>20240305<EOR>\r\n";
    test::WriteBytes(path, bytes);

    const AdifImport refused = ImportAdifFile(path, 2 << 20);
    EXPECT_EQ(refused.error,
        QString::fromUtf8("No se puede leer ") + QDir::toNativeSeparators(path)
            + QString::fromUtf8(": sus QSOs ocuparían más de 2 MB de memoria"));
    EXPECT_TRUE(refused.log.entries.empty());

    const AdifImport read = ImportAdifFile(path, 8 << 20);
    ASSERT_TRUE(read.error.isEmpty()) << read.error.toStdString();
    ASSERT_EQ(read.log.entries.size(), 200'000u);
    EXPECT_EQ(read.log.entries[199'999][LogField::StationCall], "EA1XYZ");
    EXPECT_EQ(read.log.entries[199'999][LogField::Date], "20240305");
}
