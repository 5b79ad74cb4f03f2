#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>

#include "TestSupport.h"
#include "app/DemoFolder.h"
#include "design/ProjectFile.h"
#include "platform/ScriptedPlatform.h"
#include "qso/AdifReader.h"
#include "qso/BatchEngine.h"
#include "render/DesignRenderer.h"
#include "render/JpegOutput.h"

using namespace zavazo;

namespace {

LogEntry entry(std::initializer_list<const char*> values)
{
    LogEntry e;
    std::size_t i = 0;
    for (const char* value : values)
        e.fields[i++] = QString::fromUtf8(value);
    return e;
}

TEST(BatchRecords, EachWindowBuildsItsRecordAndName)
{
    const LogEntry adif = entry({ "N0CALL", "EA1XYZ/P", "20240305", "093015", "FT8", "", "7.074",
        "-10", "SAT", "AO-91", "TNX" });
    const QsoRecord fromAdif = RecordFromEntry(LogKind::Adif, adif);
    EXPECT_EQ(fromAdif,
        (QsoRecord { "EA1XYZ/P", "05/03/2024", "09:30", "FT8", "40m", "-10", "AO-91", "TNX" }));
    EXPECT_EQ(CardNameFor(LogKind::Adif, adif), "EA1XYZ_P_20240305.jpg");

    LogEntry upperBand = adif;
    upperBand[LogField::Band] = "20M";
    EXPECT_EQ(RecordFromEntry(LogKind::Adif, upperBand).Band, "20m");
    LogEntry noBand = adif;
    noBand[LogField::Frequency] = "";
    EXPECT_EQ(RecordFromEntry(LogKind::Adif, noBand).Band, "");

    const LogEntry cabrillo = entry(
        { "N0CALL", "K1ABC", "20241123", "1502", "CW", "", "14.025", "599", "", "CQ-WW-CW", "14" });
    EXPECT_EQ(RecordFromEntry(LogKind::Cabrillo, cabrillo),
        (QsoRecord { "K1ABC", "23/11/2024", "15:02", "CW", "20m", "599", "",
            "Contest: CQ-WW-CW Exchange: 14" }));
    EXPECT_EQ(CardNameFor(LogKind::Cabrillo, cabrillo), "K1ABC.jpg");
    LogEntry noExchange = cabrillo;
    noExchange[LogField::SentExchange] = "";
    EXPECT_EQ(RecordFromEntry(LogKind::Cabrillo, noExchange).Notes, "");
}

class Batch : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(
            DrawDemoBackground(1050, 700).save(m_home.path("Fondos/fondo.jpg"), "JPEG", 90));
        m_design.setImagePath(m_home.path("Fondos/fondo.jpg"));
        m_design.item(ItemKind::Call).text = "N0CALL";
        m_design.item(ItemKind::Nombres).text = "Nombre";
        m_design.setBox(BoxScheme::Celeste);
        for (int i = 0; i < 7; ++i) {
            m_entries.push_back(
                entry({ "N0CALL", "", "2024010", "1200", "SSB", "20M", "", "59", "", "", "nota" }));
            m_entries.back()[LogField::Call] = QStringLiteral("EA%1ABC").arg(i);
            m_entries.back()[LogField::Date] += QString::number(i);
            // Cards differ in how far their texts reach, so that one card left over from
            // the last would show: a note past the card's edge, accents above the capitals.
            m_entries.back()[LogField::Comment]
                = QStringLiteral("ÁÉÍ Ñ ") + QStringLiteral("nota larga ").repeated(i * 4);
            m_entries.back()[LogField::Satellite] = i % 2 ? QStringLiteral("ISS") : QString();
        }
    }

    BatchResult run(LogKind kind, int jobs, const QString& out)
    {
        QDir().mkpath(out);
        DesignRenderer renderer;
        BatchOptions options;
        options.outputFolder = out;
        options.jobs = jobs;
        options.progress = [this](int position, const QString& name) {
            m_progress.append(QStringLiteral("%1 %2").arg(position).arg(name));
        };
        options.abortRequested
            = [this] { return m_abortAt >= 0 && m_progress.size() == m_abortAt; };
        return RunBatch(m_design, renderer, m_entries, kind, m_platform, options);
    }

    QString out(const QString& name) const { return m_home.path(name); }

    test::TempProgramFolder m_home;
    QslDesign m_design;
    std::vector<LogEntry> m_entries;
    ScriptedPlatform m_platform;
    QStringList m_progress;
    int m_abortAt = -1;
};

TEST_F(Batch, CardsAreTheSameWhateverTheJobsAndMatchAFullRedraw)
{
    const BatchResult one = run(LogKind::Adif, 1, out("uno"));
    EXPECT_EQ(one.made, 7);
    EXPECT_EQ(one.report(), "Se hicieron 7 QSLs");
    EXPECT_EQ(m_progress.size(), 7);
    EXPECT_EQ(m_progress.first(), "1 EA0ABC_20240100.jpg");
    const BatchResult three = run(LogKind::Adif, 3, out("tres"));
    EXPECT_EQ(three.made, 7);
    EXPECT_TRUE(m_platform.messages().empty());
    // Only the cards: no temporary file is left behind.
    EXPECT_EQ(QDir(out("tres")).entryList(QDir::Files | QDir::Hidden).size(), 7);

    for (const LogEntry& e : m_entries) {
        const QString name = CardNameFor(LogKind::Adif, e);
        SCOPED_TRACE(name.toStdString());
        // The card as the window always made it: a whole redraw, then the contact.
        QslDesign design = m_design;
        DesignRenderer renderer;
        ASSERT_TRUE(renderer.RedrawDesign(design).ok());
        renderer.FillQsoData(RecordFromEntry(LogKind::Adif, e));
        ASSERT_TRUE(SaveJpeg(renderer.surface().image(), out(name), kCardJpegQuality));

        const QByteArray full = test::readBytes(out(name));
        ASSERT_FALSE(full.isEmpty());
        EXPECT_EQ(test::readBytes(out("uno/" + name)), full);
        EXPECT_EQ(test::readBytes(out("tres/" + name)), full);
    }
}

TEST_F(Batch, CardsWithTheSameNameKeepTheLastOneWhateverTheJobs)
{
    for (auto& e : m_entries)
        e[LogField::Call] = "K1ABC";
    m_entries.back()[LogField::Mode] = "ULTIMO";
    ASSERT_EQ(run(LogKind::Cabrillo, 1, out("uno")).made, 7);
    ASSERT_EQ(run(LogKind::Cabrillo, 4, out("cuatro")).made, 7);
    EXPECT_EQ(QDir(out("cuatro")).entryList(QDir::Files), QStringList({ "K1ABC.jpg" }));
    EXPECT_EQ(test::readBytes(out("cuatro/K1ABC.jpg")), test::readBytes(out("uno/K1ABC.jpg")));
}

TEST_F(Batch, AdifChecksStopTheBatchAndKeepWhatWasWritten)
{
    struct Case {
        const char* name;
        Answer answer;
        int made;
        bool stopped;
        bool hideList;
    };
    const Case cases[] = {
        { "yes goes on", Answer::Yes, 7, false, false },
        { "no ends", Answer::No, 3, true, false },
        { "cancel ends and hides", Answer::Cancel, 3, true, true },
    };
    m_entries[3][LogField::StationCall] = "";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_platform.clear();
        m_platform.queueAnswer(c.answer);
        const BatchResult result = run(LogKind::Adif, 2, out(c.name));
        EXPECT_EQ(result.made, c.made);
        EXPECT_EQ(result.stopped, c.stopped);
        EXPECT_EQ(result.hideList, c.hideList);
        EXPECT_EQ(QDir(out(c.name)).entryList(QDir::Files).size(), c.made);
        ASSERT_EQ(m_platform.messages().size(), 1u);
        const MessageBox& box = m_platform.messages()[0];
        EXPECT_EQ(box.text, "El ADIF no tiene STATION_CALLSIGN, asume que es uno de N0CALL?");
        EXPECT_EQ(box.buttons, MessageButtons::YesNoCancel);
        EXPECT_EQ(box.defaultButton, Answer::No);
    }

    m_platform.clear();
    m_design.item(ItemKind::Call).text = "";
    const BatchResult noCall = run(LogKind::Adif, 1, out("sin"));
    EXPECT_TRUE(noCall.stopped);
    EXPECT_EQ(noCall.made, 0);
    EXPECT_EQ(m_platform.messageTexts(), QStringList({ "No hay QSL en el editor!" }));
    // The Cabrillo window has no such checks.
    EXPECT_EQ(run(LogKind::Cabrillo, 1, out("cab")).made, 7);
}

TEST_F(Batch, EscapeAsksAndYesStopsBeforeTheNextCard)
{
    m_abortAt = 2;
    m_platform.queueAnswer(Answer::No);
    EXPECT_EQ(run(LogKind::Adif, 1, out("sigue")).made, 7);

    m_progress.clear();
    m_platform.queueAnswer(Answer::Yes);
    const BatchResult stopped = run(LogKind::Adif, 1, out("para"));
    EXPECT_TRUE(stopped.aborted);
    EXPECT_FALSE(stopped.stopped);
    EXPECT_EQ(stopped.made, 2);
    EXPECT_EQ(
        m_platform.messageTexts(), QStringList({ "Aborta el proceso?", "Aborta el proceso?" }));
}

TEST_F(Batch, AFailedCardIsCountedAsFailedNotMade)
{
    test::writeBytes(out("archivo"), "no es una carpeta");
    for (int jobs : { 1, 3 }) {
        SCOPED_TRACE(jobs);
        DesignRenderer renderer;
        BatchOptions options;
        options.outputFolder = out("archivo");
        options.jobs = jobs;
        const BatchResult result
            = RunBatch(m_design, renderer, m_entries, LogKind::Adif, m_platform, options);
        EXPECT_EQ(result.made, 0);
        EXPECT_EQ(result.failed, 7);
        ASSERT_EQ(result.failures.size(), 7);
        EXPECT_TRUE(result.failures.join('\n').contains(out("archivo/EA0ABC_20240100.jpg: ")));
    }
}

TEST_F(Batch, AMissingBackgroundStopsInsteadOfMakingBrokenCards)
{
    m_design.setImagePath(out("Fondos/no-esta.jpg"));
    const BatchResult result = run(LogKind::Cabrillo, 2, out("roto"));
    EXPECT_TRUE(result.redrawFailed);
    EXPECT_EQ(result.redrawFailure, "No se encontró el archivoError:53\r\n");
    EXPECT_EQ(result.made, 0);
    EXPECT_EQ(m_design.imagePath(), out("Fondos/no-esta.jpg")) << "the batch resets nothing";
    EXPECT_TRUE(m_platform.messages().empty()) << "the caller says what it means";
    EXPECT_TRUE(QDir(out("roto")).entryList(QDir::Files).isEmpty());
}

// The headless command, run as a script would run it.
class BatchCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(
            DrawDemoBackground(1050, 700).save(m_home.path("Fondos/fondo.jpg"), "JPEG", 90));
        QslDesign design;
        design.setImagePath(m_home.path("Fondos/fondo.jpg"));
        design.item(ItemKind::Call).text = "N0CALL";
        ScriptedPlatform platform;
        ASSERT_TRUE(SaveProject(design, m_home.path("MisQSLs/MIO.QSL"), platform));
        test::writeBytes(m_home.path("log.adi"),
            "Exportado\n<PROGRAMID:4>Test<EOH>\n"
            "<STATION_CALLSIGN:6>N0CALL<CALL:5>k1abc<QSO_DATE:8>20240105<TIME_ON:4>1200"
            "<MODE:2>CW<FREQ:6>14.025<RST_SENT:3>599<COMMENT:5>a|b c<EOR>\n"
            "<CALL:8>EA1XYZ/P<QSO_DATE:8>20240106<TIME_ON:6>130000<BAND:3>40M<EOR>\n");
    }

    struct Run {
        int exitCode = -1;
        QByteArray out;
        QByteArray err;
    };

    Run run(const QStringList& arguments)
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ZAVAZO_HOME", m_home.folder().root());
        env.remove("DISPLAY");
        env.remove("QT_QPA_PLATFORM");
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(ZAVAZO_BATCH_EXE), arguments);
        EXPECT_TRUE(process.waitForFinished(120000));
        return { process.exitCode(), process.readAllStandardOutput(),
            process.readAllStandardError() };
    }

    QStringList cards() const
    {
        return QDir(m_home.folder().outputFolder()).entryList(QDir::Files);
    }

    test::TempProgramFolder m_home;
};

TEST_F(BatchCommand, ListsEntriesAsTheWindowShowsThemWithoutTouchingTheLog)
{
    const QByteArray before = test::readBytes(m_home.path("log.adi"));
    const Run result = run({ "--list", "--adif", m_home.path("log.adi") });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out,
        "N0CALL|K1ABC|20240105|1200|CW||14.025|599|||A|B C\n"
        "|EA1XYZ/P|20240106|130000||40M|||||\n");
    EXPECT_EQ(test::readBytes(m_home.path("log.adi")), before);
}

TEST_F(BatchCommand, MakesTheCardsWithTheWindowsChecks)
{
    // The second record has no station call: the question is answered No without --yes.
    const Run no = run({ "--project", "MIO.QSL", "--adif", m_home.path("log.adi"), "--jobs", "2" });
    EXPECT_EQ(no.exitCode, 1);
    EXPECT_EQ(cards(), QStringList({ "K1ABC_20240105.jpg" }));

    const Run yes = run({ "--project", m_home.path("MisQSLs/MIO.QSL"), "--adif",
        m_home.path("log.adi"), "--yes", "--out", m_home.path("otra") });
    EXPECT_EQ(yes.exitCode, 0) << yes.err.toStdString();
    EXPECT_EQ(yes.out, "Se hicieron 2 QSLs\n");
    EXPECT_EQ(QDir(m_home.path("otra")).entryList(QDir::Files),
        QStringList({ "EA1XYZ_P_20240106.jpg", "K1ABC_20240105.jpg" }));
}

TEST_F(BatchCommand, RefusesALogOfAnotherStationAndBadArguments)
{
    test::writeBytes(m_home.path("otro.adi"), "<STATION_CALLSIGN:4>W1AW<CALL:5>K1ABC<EOR>");
    const Run other = run({ "--project", "MIO.QSL", "--adif", m_home.path("otro.adi") });
    EXPECT_EQ(other.exitCode, 1);
    EXPECT_TRUE(
        other.err.contains("El ADIF parece ser de W1AW y la QSL en el editor es de N0CALL!"));
    EXPECT_TRUE(cards().isEmpty());

    for (const QStringList& args : { QStringList {}, QStringList { "--list" },
             QStringList { "--list", "--adif", "a", "--cabrillo", "b" },
             QStringList { "--project", "MIO.QSL", "--adif", "a", "--jobs", "0" },
             QStringList { "--otra" } }) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const Run usage = run(args);
        EXPECT_EQ(usage.exitCode, 2);
        EXPECT_TRUE(usage.out.isEmpty());
    }
    EXPECT_EQ(run({ "--help" }).exitCode, 0);

    test::writeBytes(
        m_home.path("vacio.adi"), "<PROGRAMID:4>Test<STATION_CALLSIGN:6>N0CALL<EOH>\n");
    const Run empty = run({ "--project", "MIO.QSL", "--adif", m_home.path("vacio.adi") });
    EXPECT_EQ(empty.exitCode, 1);
    EXPECT_TRUE(empty.err.contains("Selecte al menos un QSO!"));
}

} // namespace
