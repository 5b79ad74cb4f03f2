/*
 * Exercises the batch that turns log entries into QSL card JPEGs, from its single steps to the
 * finished files. RecordFromEntry, CardNameFor, BatchCards and BatchResult are checked on plain
 * values first. The Batch fixture then calls RunBatch on seven entries over a demo background and
 * compares every file, byte for byte, with a card drawn directly through DesignRenderer and
 * SaveJpeg or made by GenerateRequestedQsl. ScriptedPlatform supplies queued answers to the
 * batch's questions and records the messages shown. The BatchCommand fixture starts the batch
 * executable as a separate process on a temporary home folder and checks its exit code, output
 * streams and files.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <sys/stat.h>

#include "TestSupport.h"
#include "app/DemoFolder.h"
#include "design/ProjectFile.h"
#include "files/DebugLog.h"
#include "platform/ScriptedPlatform.h"
#include "qso/AdifReader.h"
#include "qso/BatchEngine.h"
#include "qso/CardContact.h"
#include "qso/ExternalRequest.h"
#include "qso/LogFile.h"
#include "render/DesignRenderer.h"
#include "render/JpegComment.h"
#include "render/JpegOutput.h"

using namespace zavazo;

namespace {

// Fills the entry's fields by position, the first value into the first field and so on; fields
// past the last value keep their default.
LogEntry Entry(std::initializer_list<const char*> values)
{
    LogEntry e;
    std::size_t i = 0;
    for (const char* value : values)
        e.fields[i++] = QString::fromUtf8(value);
    return e;
}

TEST(BatchRecords, EachWindowBuildsItsRecordAndName)
{
    // Traced: date 20240305 becomes 05/03/2024, and time 093015 becomes 09:30 with the seconds
    // dropped. The empty band is taken from the 7.074 frequency as 40m. The '/' of EA1XYZ/P
    // becomes '_' in the file name, which keeps the raw date.
    const LogEntry adif = Entry({ "N0CALL", "EA1XYZ/P", "20240305", "093015", "FT8", "", "7.074",
        "-10", "SAT", "AO-91", "TNX" });
    const QsoRecord fromAdif = RecordFromEntry(LogKind::Adif, adif);
    EXPECT_EQ(fromAdif,
        (QsoRecord { "EA1XYZ/P", "05/03/2024", "09:30", "FT8", "40m", "-10", "AO-91", "TNX" }));
    EXPECT_EQ(CardNameFor(LogKind::Adif, adif), "EA1XYZ_P_20240305.jpg");

    LogEntry upperBand = adif;
    // A band given in the log wins and is lower-cased: 20M becomes 20m even though the entry's
    // 7.074 lies in 40m.
    upperBand[LogField::Band] = "20M";
    EXPECT_EQ(RecordFromEntry(LogKind::Adif, upperBand).Band, "20m");
    LogEntry noBand = adif;
    // With neither a band nor a frequency, the band cell stays empty.
    noBand[LogField::Frequency] = "";
    EXPECT_EQ(RecordFromEntry(LogKind::Adif, noBand).Band, "");
    // A credit report may give no time (or date): an empty cell, not a lone ":" or "//".
    LogEntry noTime = adif;
    noTime[LogField::Time] = "";
    noTime[LogField::Date] = "";
    EXPECT_EQ(RecordFromEntry(LogKind::Adif, noTime).Time, "");
    EXPECT_EQ(RecordFromEntry(LogKind::Adif, noTime).Date, "");

    // For Cabrillo, the contest name and the sent exchange go into the notes as one "Contest: …
    // Intercambio: …" text, and the satellite cell stays empty. 14.025 gives 20m and time 1502
    // gives 15:02.
    const LogEntry cabrillo = Entry(
        { "N0CALL", "K1ABC", "20241123", "1502", "CW", "", "14.025", "599", "", "CQ-WW-CW", "14" });
    EXPECT_EQ(RecordFromEntry(LogKind::Cabrillo, cabrillo),
        (QsoRecord { "K1ABC", "23/11/2024", "15:02", "CW", "20m", "599", "",
            "Contest: CQ-WW-CW Intercambio: 14" }));
    EXPECT_EQ(CardNameFor(LogKind::Cabrillo, cabrillo), "K1ABC_20241123.jpg");
    LogEntry noExchange = cabrillo;
    // Without an exchange the notes are empty altogether, contest name included.
    noExchange[LogField::SentExchange] = "";
    EXPECT_EQ(RecordFromEntry(LogKind::Cabrillo, noExchange).Notes, "");
}

// Cards of several contacts: grouped by station and worked call in list order, up to the
// number per card, a group going on to another card; cards in the order of their first
// contacts. Each log is written as "station/call" per entry ("/" alone: the design's station).
TEST(BatchCards, GroupsByStationAndCallInListOrder)
{
    // log holds one "station/call" string per entry, perCard the contacts allowed on one card, and
    // cards the expected entry indices of each card in card order.
    struct Case {
        const char* name;
        QStringList log;
        int perCard;
        std::vector<std::vector<std::size_t>> cards;
    };
    const auto repeated = [](const QString& call, int times) {
        QStringList log;
        for (int i = 0; i < times; ++i)
            log << call;
        return log;
    };
    // Traced for "interleaved" with two per card: A's contacts 0 and 2 fill a card, B gets 1 and
    // 4, C gets 3, and A's later 5 and 6 start A's second card. The cards come in the order of
    // their first contacts: 0, 1, 3 and 5. In "two stations" the same call A under S1 and under S2
    // makes two separate groups.
    const Case cases[] = {
        { "once", repeated("/A", 1), 6, { { 0 } } },
        { "six times", repeated("/A", 6), 6, { { 0, 1, 2, 3, 4, 5 } } },
        { "seven times", repeated("/A", 7), 6, { { 0, 1, 2, 3, 4, 5 }, { 6 } } },
        { "thirteen times", repeated("/A", 13), 6,
            { { 0, 1, 2, 3, 4, 5 }, { 6, 7, 8, 9, 10, 11 }, { 12 } } },
        { "interleaved", { "/A", "/B", "/A", "/C", "/B", "/A", "/A" }, 2,
            { { 0, 2 }, { 1, 4 }, { 3 }, { 5, 6 } } },
        { "two stations", { "S1/A", "S2/A", "S1/A", "S2/B", "S2/A" }, 6,
            { { 0, 2 }, { 1, 4 }, { 3 } } },
        { "one per card", { "/A", "/B", "/A" }, 1, { { 0 }, { 1 }, { 2 } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogEntries entries;
        for (const QString& item : c.log) {
            LogEntry e;
            // section(u'/', 0, 0) keeps what comes before the first slash, so "/A" gives an empty
            // station call; section(u'/', 1) keeps everything after it.
            e[LogField::StationCall] = item.section(u'/', 0, 0);
            e[LogField::Call] = item.section(u'/', 1);
            entries.push_back(e);
        }
        const BatchCards cards(entries, c.perCard);
        // Rebuilds the grouping as index lists through size, contacts and entry, so it can be
        // compared with the expected lists in one assertion.
        std::vector<std::vector<std::size_t>> got(cards.size());
        for (std::size_t card = 0; card < cards.size(); ++card) {
            for (std::size_t k = 0; k < cards.contacts(card); ++k)
                got[card].push_back(cards.entry(card, k));
        }
        EXPECT_EQ(got, c.cards);
    }
}

TEST(BatchRecords, SummaryCountsCardsAndContacts)
{
    // In these cases the contact count is added in parentheses only where it differs from the card
    // count, and the wording is singular only for exactly one card.
    const struct {
        int made;
        int qsos;
        const char* report;
    } cases[] = {
        { 0, 0, "Se hicieron 0 QSLs" },
        { 1, 1, "Se hizo 1 QSL" },
        { 7, 7, "Se hicieron 7 QSLs" },
        { 1, 6, "Se hizo 1 QSL (6 QSOs)" },
        { 40, 97, "Se hicieron 40 QSLs (97 QSOs)" },
    };
    for (const auto& c : cases) {
        BatchResult result;
        result.made = c.made;
        result.qsos = c.qsos;
        EXPECT_EQ(result.report(), c.report);
    }
}

// Shared setting for RunBatch runs: a design with a saved background, seven log entries, a
// scripted platform and a record of the progress calls.
class Batch : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The 1050 by 700 demo background is written as a JPEG at quality 90 under the temporary
        // home, so the design has a real image file to load.
        ASSERT_TRUE(
            DrawDemoBackground(1050, 700).save(m_home.path("Fondos/fondo.jpg"), "JPEG", 90));
        m_design.setImagePath(m_home.path("Fondos/fondo.jpg"));
        m_design.item(ItemKind::Call).text = "N0CALL";
        m_design.item(ItemKind::Nombres).text = "Nombre";
        m_design.setBox(BoxScheme::Celeste);
        // Seven entries with calls EA0ABC to EA6ABC and dates built from "2024010" plus the index.
        // Entry 0 therefore has date 20240100 and card name EA0ABC_20240100.jpg. Odd entries carry
        // the ISS satellite, even ones none.
        for (int i = 0; i < 7; ++i) {
            m_entries.push_back(
                Entry({ "N0CALL", "", "2024010", "1200", "SSB", "20M", "", "59", "", "", "nota" }));
            m_entries.back()[LogField::Call] = QStringLiteral("EA%1ABC").arg(i);
            m_entries.back()[LogField::Date] += QString::number(i);
            // Cards differ in how far their texts reach, so that one card left over from
            // the last would show: a note past the card's edge, accents above the capitals.
            m_entries.back()[LogField::Comment]
                = QStringLiteral("ÁÉÍ Ñ ") + QStringLiteral("nota larga ").repeated(i * 4);
            m_entries.back()[LogField::Satellite] = i % 2 ? QStringLiteral("ISS") : QString();
        }
    }

    // Runs one batch into out with the given number of jobs and a fresh renderer. Each progress
    // call appends "position name" to m_progress. abortRequested is true only while exactly
    // m_abortAt lines are recorded, so with m_abortAt at 2 it fires once, after the second card,
    // and it never fires at the default -1.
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

    // Absolute path of name under the temporary home folder.
    QString out(const QString& name) const { return m_home.path(name); }

    test::TempProgramFolder m_home;
    QslDesign m_design;
    std::vector<LogEntry> m_entries;
    ScriptedPlatform m_platform;
    QStringList m_progress;
    // Number of progress lines at which abortRequested fires; -1 means never.
    int m_abortAt = -1;
};

// Runs the same seven entries with one, two and three jobs into separate folders. Each card is
// then drawn again from scratch, and all three batch files must match it byte for byte.
TEST_F(Batch, CardsAreTheSameWhateverTheJobsAndMatchAFullRedraw)
{
    const BatchResult one = run(LogKind::Adif, 1, out("uno"));
    EXPECT_EQ(one.made, 7);
    EXPECT_EQ(one.report(), "Se hicieron 7 QSLs");
    // One progress call per card, numbered from 1.
    EXPECT_EQ(m_progress.size(), 7);
    EXPECT_EQ(m_progress.first(), "1 EA0ABC_20240100.jpg");
    const BatchResult two = run(LogKind::Adif, 2, out("dos"));
    EXPECT_EQ(two.made, 7);
    const BatchResult three = run(LogKind::Adif, 3, out("tres"));
    EXPECT_EQ(three.made, 7);
    // No message appears, since every entry names N0CALL as its station, the design's own call.
    EXPECT_TRUE(m_platform.messages().empty());
    // Only the cards: no temporary file is left behind.
    EXPECT_EQ(QDir(out("tres")).entryList(QDir::Files | QDir::Hidden).size(), 7);

    for (const LogEntry& e : m_entries) {
        const QString name = CardNameFor(LogKind::Adif, e);
        SCOPED_TRACE(name.toStdString());
        // The card as the window always made it: a whole redraw, then the contact.
        QslDesign design = m_design;
        DesignRenderer renderer;
        // The reference card goes straight into the home folder, beside the batch subfolders. It
        // uses the same JPEG quality and the same contact comment, since the comment is part of
        // the bytes compared.
        ASSERT_TRUE(renderer.RedrawDesign(design).ok());
        const QsoRecord record = RecordFromEntry(LogKind::Adif, e);
        renderer.FillQsoData(record);
        ASSERT_TRUE(SaveJpeg(renderer.surface().image(), out(name), kCardJpegQuality, nullptr,
            CardContactComment(record)));

        const QByteArray full = test::ReadBytes(out(name));
        ASSERT_FALSE(full.isEmpty());
        EXPECT_EQ(test::ReadBytes(out("uno/" + name)), full);
        EXPECT_EQ(test::ReadBytes(out("dos/" + name)), full);
        EXPECT_EQ(test::ReadBytes(out("tres/" + name)), full);
    }
}

// A logging program's request and a batch make the same card for the same contact, byte for
// byte, though the batch encodes only the rows each contact changes.
TEST_F(Batch, ARequestMakesTheBatchsCardOfTheSameContact)
{
    // GenerateRequestedQsl gets only the station call, the contact, the home folder and an empty
    // design, so the project is saved there first as MisQSLs/MIO.QSL.
    ASSERT_TRUE(SaveProject(m_design, m_home.path("MisQSLs/MIO.QSL"), m_platform));
    ASSERT_EQ(run(LogKind::Adif, 2, out("lote")).made, 7);
    const DebugLog log(m_home.folder().debugLogFile());
    for (const LogEntry& e : m_entries) {
        const QString name = CardNameFor(LogKind::Adif, e);
        SCOPED_TRACE(name.toStdString());
        QslDesign design;
        DesignRenderer renderer;
        const RequestResult request = GenerateRequestedQsl("N0CALL",
            RecordFromEntry(LogKind::Adif, e), m_home.folder(), design, renderer, m_platform, log);
        // The streamed reason explains a request that wrote no card.
        ASSERT_EQ(request.outcome, RequestOutcome::CardWritten) << request.reason.toStdString();
        const QByteArray card = test::ReadBytes(request.cardPath);
        ASSERT_FALSE(card.isEmpty());
        EXPECT_EQ(test::ReadBytes(out("lote/" + name)), card);
    }
}

// One call on several bands and days: every contact keeps its card, the later ones of a
// day numbered in list order, whatever the jobs and whichever log it came from.
TEST_F(Batch, SameCallOnTheSameDayNumbersTheLaterCardsInListOrder)
{
    // Traced: the first 20240101 contact takes the plain name, and later ones that day in list
    // order (entries 1, 3 and 6) take _2, _3 and _4. 20240102 gives the plain name and then _2,
    // and 20240103 gives one plain name. All contacts differ by band or day.
    const char* const days[]
        = { "20240101", "20240101", "20240102", "20240101", "20240102", "20240103", "20240101" };
    const char* const bands[] = { "20m", "40m", "20m", "15m", "80m", "20m", "10m" };
    const QStringList names { "K1ABC_20240101.jpg", "K1ABC_20240101_2.jpg", "K1ABC_20240102.jpg",
        "K1ABC_20240101_3.jpg", "K1ABC_20240102_2.jpg", "K1ABC_20240103.jpg",
        "K1ABC_20240101_4.jpg" };
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        m_entries[i][LogField::Call] = "K1ABC";
        m_entries[i][LogField::Date] = days[i];
        m_entries[i][LogField::Band] = bands[i];
    }
    // Both log kinds must give the same names. m_progress is cleared so that each kind's progress
    // list starts at 1.
    for (LogKind kind : { LogKind::Cabrillo, LogKind::Adif }) {
        SCOPED_TRACE(kind == LogKind::Adif ? "ADIF" : "Cabrillo");
        const QString prefix = kind == LogKind::Adif ? "adif-" : "cab-";
        m_progress.clear();
        const BatchResult one = run(kind, 1, out(prefix + "uno"));
        EXPECT_EQ(one.report(), "Se hicieron 7 QSLs");
        EXPECT_EQ(m_progress,
            QStringList({ "1 " + names[0], "2 " + names[1], "3 " + names[2], "4 " + names[3],
                "5 " + names[4], "6 " + names[5], "7 " + names[6] }));
        EXPECT_EQ(run(kind, 3, out(prefix + "tres")).made, 7);
        // QDir lists files sorted by name, so the expected names are sorted too before the
        // comparison.
        QStringList sorted = names;
        sorted.sort();
        EXPECT_EQ(QDir(out(prefix + "tres")).entryList(QDir::Files), sorted);

        for (std::size_t i = 0; i < m_entries.size(); ++i) {
            // QStringList is indexed with qsizetype, hence the cast from the vector index.
            const QString& name = names[static_cast<qsizetype>(i)];
            SCOPED_TRACE(name.toStdString());
            // The card under each name is the one of the contact at that place in the list.
            DesignRenderer renderer;
            ASSERT_TRUE(renderer.RedrawDesign(m_design).ok());
            const QsoRecord record = RecordFromEntry(kind, m_entries[i]);
            renderer.FillQsoData(record);
            const QString expected = out(prefix + name);
            ASSERT_TRUE(SaveJpeg(renderer.surface().image(), expected, kCardJpegQuality, nullptr,
                CardContactComment(record)));
            EXPECT_EQ(test::ReadBytes(out(prefix + "uno/" + name)), test::ReadBytes(expected));
            EXPECT_EQ(test::ReadBytes(out(prefix + "tres/" + name)), test::ReadBytes(expected));
        }
    }
}

// A numbered name that another contact's own name already holds moves on: nothing is lost.
TEST_F(Batch, NumberingNeverTakesANameAlreadyGiven)
{
    // Keeps the first four entries. Entry 0's own name is X_D_2.jpg, so the three contacts dated D
    // take X_D.jpg, skip _2 and go on to X_D_3.jpg and X_D_4.jpg. Four progress lines and four
    // files show none overwrote another.
    m_entries.resize(4);
    const char* const dates[] = { "D_2", "D", "D", "D" };
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        m_entries[i][LogField::Call] = "X";
        m_entries[i][LogField::Date] = dates[i];
    }
    EXPECT_EQ(run(LogKind::Cabrillo, 2, out("nombres")).made, 4);
    EXPECT_EQ(m_progress.size(), 4);
    EXPECT_EQ(QDir(out("nombres")).entryList(QDir::Files),
        QStringList({ "X_D.jpg", "X_D_2.jpg", "X_D_3.jpg", "X_D_4.jpg" }));
}

// A later batch over the same folder replaces a card only with the card of the same
// contact: the contacts chosen from a log a second time, in another order or alone, find
// their own cards, and a contact new to the folder takes a name of its own.
TEST_F(Batch, ALaterBatchReplacesOnlyTheCardsOfItsOwnContacts)
{
    // Three K1ABC contacts on one day, told apart only by band.
    m_entries.resize(3);
    const char* const bands[] = { "20m", "40m", "15m" };
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        m_entries[i][LogField::Call] = "K1ABC";
        m_entries[i][LogField::Date] = "20240101";
        m_entries[i][LogField::Band] = bands[i];
    }
    const std::vector<LogEntry> all = m_entries;
    const QString folder = out("salida");
    // First batch: contacts 0 and 1 become K1ABC_20240101.jpg and K1ABC_20240101_2.jpg.
    m_entries = { all[0], all[1] };
    ASSERT_EQ(run(LogKind::Adif, 1, folder).made, 2);
    const QByteArray first = test::ReadBytes(folder + "/K1ABC_20240101.jpg");

    // Second batch, in the other order: contact 2, new to the folder, takes _3, and contact 1
    // keeps _2. Contact 0's card is left byte for byte as it was, three files in all.
    m_entries = { all[2], all[1] };
    m_progress.clear();
    ASSERT_EQ(run(LogKind::Adif, 1, folder).made, 2);
    EXPECT_EQ(m_progress, QStringList({ "1 K1ABC_20240101_3.jpg", "2 K1ABC_20240101_2.jpg" }));
    EXPECT_EQ(test::ReadBytes(folder + "/K1ABC_20240101.jpg"), first);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 3);
}

TEST_F(Batch, AdifChecksStopTheBatchAndKeepWhatWasWritten)
{
    // answer is queued for the single station-call question; made, stopped and hideList are the
    // expected outcome of a two-job batch.
    struct Case {
        const char* name;
        Answer answer;
        int made;
        bool stopped;
        bool hideList;
    };
    // No and Cancel both end at entry 2, the first without a station call, leaving the two cards
    // before it. Only Cancel also sets hideList.
    const Case cases[] = {
        { "yes goes on", Answer::Yes, 7, false, false },
        { "no ends", Answer::No, 2, true, false },
        { "cancel ends and hides", Answer::Cancel, 2, true, true },
    };
    // Asked at the first entry without a station call, once: Yes holds for the others.
    for (int i : { 2, 3, 5 })
        m_entries[i][LogField::StationCall] = "";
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
        EXPECT_EQ(box.text, "El ADIF no tiene STATION_CALLSIGN. ¿Asume que es uno de N0CALL?");
        EXPECT_EQ(box.buttons, MessageButtons::YesNoCancel);
        // The question defaults to No, the answer the command also takes when run without --yes.
        EXPECT_EQ(box.defaultButton, Answer::No);
    }

    m_platform.clear();
    // With no call in the design's Call item, the ADIF batch stops at once with one message and
    // makes nothing. The design keeps the empty call for the Cabrillo run below, which still makes
    // all seven cards.
    m_design.item(ItemKind::Call).text = "";
    const BatchResult noCall = run(LogKind::Adif, 1, out("sin"));
    EXPECT_TRUE(noCall.stopped);
    EXPECT_EQ(noCall.made, 0);
    EXPECT_EQ(m_platform.messageTexts(), QStringList({ "¡No hay QSL en el editor!" }));
    // The Cabrillo window has no such checks.
    EXPECT_EQ(run(LogKind::Cabrillo, 1, out("cab")).made, 7);
}

TEST_F(Batch, EscapeAsksAndYesStopsBeforeTheNextCard)
{
    // abortRequested fires after the second card. Answering No goes on to all seven cards. Because
    // the check needs exactly two progress lines, the question is not repeated later in that run.
    m_abortAt = 2;
    m_platform.queueAnswer(Answer::No);
    EXPECT_EQ(run(LogKind::Adif, 1, out("sigue")).made, 7);

    m_progress.clear();
    // Yes stops before the third card: the result is aborted rather than stopped, with two cards
    // made. The platform was not cleared, so its messages hold both runs' questions.
    m_platform.queueAnswer(Answer::Yes);
    const BatchResult stopped = run(LogKind::Adif, 1, out("para"));
    EXPECT_TRUE(stopped.aborted);
    EXPECT_FALSE(stopped.stopped);
    EXPECT_EQ(stopped.made, 2);
    EXPECT_EQ(
        m_platform.messageTexts(), QStringList({ "¿Aborta el proceso?", "¿Aborta el proceso?" }));
}

// With several workers, Yes also drops the cards they have queued but not started: the batch
// ends after the cards being drawn, and the report counts exactly the files on disk.
TEST_F(Batch, YesStopsTheWorkersQueuesToo)
{
    // 400 entries that differ only in call, so far more cards are queued than can be drawn before
    // the answer comes.
    const LogEntry model = m_entries.front();
    m_entries.clear();
    for (int i = 0; i < 400; ++i) {
        m_entries.push_back(model);
        m_entries.back()[LogField::Call] = QStringLiteral("EA%1XYZ").arg(i);
    }
    QDir().mkpath(out("para"));
    DesignRenderer renderer;
    BatchOptions options;
    options.outputFolder = out("para");
    options.jobs = 3;
    int finished = 0;
    // Here progress records only the last position, and abort is requested once three cards are
    // done. With three jobs, the question comes while other cards are still queued.
    options.progress = [&finished](int position, const QString&) { finished = position; };
    options.abortRequested = [&finished] { return finished >= 3; };
    m_platform.queueAnswer(Answer::Yes);
    const BatchResult stopped
        = RunBatch(m_design, renderer, m_entries, LogKind::Adif, m_platform, options);
    EXPECT_TRUE(stopped.aborted);
    // made must equal the files actually in the folder, whatever cards were under way when Yes
    // came.
    EXPECT_EQ(stopped.made, QDir(out("para")).entryList(QDir::Files).size());
    // How many are made before the question depends on the machine's pace (a card takes
    // about a millisecond); the hundreds still queued are not made.
    EXPECT_LT(stopped.made, 100) << "the queued cards are not made";
}

// The window shows the card of the last contact afterwards, whichever worker ended last.
TEST_F(Batch, TheLastCardIsTheLastContactsInListOrder)
{
    // With one job and with three, lastCardPath is the card of the last entry in the list.
    for (int jobs : { 1, 3 }) {
        SCOPED_TRACE(jobs);
        const QString folder = out(QStringLiteral("ultima%1").arg(jobs));
        const BatchResult result = run(LogKind::Adif, jobs, folder);
        EXPECT_EQ(
            result.lastCardPath, folder + u'/' + CardNameFor(LogKind::Adif, m_entries.back()));
    }
}

TEST_F(Batch, CardsThatCannotBeWrittenAreCountedApartAndNamedInTheReport)
{
    // Two names longer than a file system takes: those two cards cannot be written, the
    // others are.
    const std::vector<LogEntry> entries = m_entries;
    // Two calls of 250 characters give names too long to write. Entries 2 and 5 lie among cards
    // that are written.
    m_entries[2][LogField::Call] = QString(250, u'A');
    m_entries[5][LogField::Call] = QString(250, u'B');
    // The names are taken before the runs, since they are the expected failure paths.
    const QString names[]
        = { CardNameFor(LogKind::Adif, m_entries[2]), CardNameFor(LogKind::Adif, m_entries[5]) };
    for (int jobs : { 1, 3 }) {
        SCOPED_TRACE(jobs);
        const QString folder = QStringLiteral("parcial%1").arg(jobs);
        const BatchResult result = run(LogKind::Adif, jobs, out(folder));
        EXPECT_EQ(result.made, 5);
        EXPECT_EQ(result.failed, 2);
        ASSERT_EQ(result.failures.size(), 2);
        // The first in list order, whichever worker finished first.
        EXPECT_TRUE(result.failures[0].startsWith(out(folder + '/' + names[0]) + ": "))
            << result.failures[0].toStdString();
        // A non-empty reason follows "path: ".
        EXPECT_GT(result.failures[0].size(), out(folder + '/' + names[0]).size() + 2);
        EXPECT_EQ(result.report(), "Se hicieron 5 QSLs");
        // The failure report gives the count and then only the first failure. finalReport joins it
        // to the success report with CRLF.
        EXPECT_EQ(result.failureReport(), "2 no se pudieron guardar: " + result.failures[0]);
        EXPECT_EQ(result.finalReport(),
            "Se hicieron 5 QSLs\r\n2 no se pudieron guardar: " + result.failures[0]);
    }
    m_progress.clear();
    // With the original entries restored nothing fails: finalReport is the success line alone and
    // failureReport is empty.
    m_entries = entries;
    const BatchResult fine = run(LogKind::Adif, 1, out("bien"));
    EXPECT_EQ(fine.finalReport(), "Se hicieron 7 QSLs");
    EXPECT_TRUE(fine.failureReport().isEmpty());
}

TEST_F(Batch, AFailedCardIsCountedAsFailedNotMade)
{
    // A plain file stands where the output folder should be, so every card fails to save. No
    // progress or abort callbacks are set, and the batch runs without them.
    test::WriteBytes(out("archivo"), "no es una carpeta");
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
    // The background path names a file that does not exist, so the redraw fails before any card.
    // The message starts with the missing path, and its lines end in CRLF.
    m_design.setImagePath(out("Fondos/no-esta.jpg"));
    const BatchResult result = run(LogKind::Cabrillo, 2, out("roto"));
    EXPECT_TRUE(result.redrawFailed);
    EXPECT_EQ(result.redrawFailure,
        "Falta la imagen: " + out("Fondos/no-esta.jpg")
            + "\r\nNo se encontró el archivo. Error:53\r\n");
    EXPECT_EQ(result.made, 0);
    EXPECT_EQ(m_design.imagePath(), out("Fondos/no-esta.jpg")) << "the batch resets nothing";
    EXPECT_TRUE(m_platform.messages().empty()) << "the caller says what it means";
    EXPECT_TRUE(QDir(out("roto")).entryList(QDir::Files).isEmpty());
}

// The headless command, run as a script would run it.
// Six contacts per card: A seven times and B twice, interleaved, make A's card of six, B's
// card and A's second card, named after their first contacts, in that order; a second
// batch of the same contacts makes the same cards under the same names.
TEST_F(Batch, SeveralContactsPerCardAreGroupedNamedAndMadeAgainInPlace)
{
    // Nine contacts on one day with times 1210 to 1218; entries 1 and 4 are EA2BBB and the rest
    // are EA1AAA.
    m_entries.clear();
    for (int i = 0; i < 9; ++i) {
        const bool b = i == 1 || i == 4;
        m_entries.push_back(Entry({ "N0CALL", b ? "EA2BBB" : "EA1AAA", "20240301", "1200", "SSB",
            "20M", "14.2", "59", "", "", "" }));
        m_entries.back()[LogField::Time] = QStringLiteral("12%1").arg(10 + i);
    }
    // Six contacts per card is set in the design's box options, not in the batch options.
    BoxOptions options;
    options.contactsPerCard = 6;
    m_design.setBoxOptions(options);
    for (const int jobs : { 1, 3 }) {
        SCOPED_TRACE(jobs);
        const QString folder = out(QStringLiteral("seis%1").arg(jobs));
        // The second pass over the same folder must give the same three names and still leave
        // three files, replacing the first pass's cards.
        for (int pass = 0; pass < 2; ++pass) {
            const BatchResult result = run(LogKind::Adif, jobs, folder);
            EXPECT_EQ(result.report(), "Se hicieron 3 QSLs (9 QSOs)");
            QStringList names;
            for (const QString& path : result.cardPaths)
                names << QFileInfo(path).fileName();
            EXPECT_EQ(names,
                QStringList(
                    { "EA1AAA_20240301.jpg", "EA2BBB_20240301.jpg", "EA1AAA_20240301_2.jpg" }));
            EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 3);
        }
        // Each card holds the contacts it confirms.
        const QByteArrayList comments
            = ReadJpegComments(folder + "/EA1AAA_20240301.jpg", "ZAVAZO-QSO:");
        ASSERT_EQ(comments.size(), 1);
        EXPECT_EQ(comments[0].count('\n'), 5);
        EXPECT_EQ(m_platform.messages().size(), 0u);
    }
}

// The small ADIF log with QSL fields, six to a card with every option: one card for EA1ABC's
// three contacts (one via its manager, one still to thank), and K1XYZ's; the QR code of the
// first card reads back as its contacts. Only the contacts still owed a card make the second
// run (QSL_SENT not Y).
TEST_F(Batch, QslFieldsFromTheLogReachTheCardAndItsQrCode)
{
    // Reads the ADIF test log of four contacts with QSL fields.
    QFile file(test::DataPath(QStringLiteral("qsl/contacts.adi")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const AdifLog log = ReadAdif(file.readAll());
    m_entries = log.entries.toVector();
    m_design.item(ItemKind::Call).text = "EA4ZZZ";
    BoxOptions options;
    options.contactsPerCard = 6;
    options.pseTnx = true;
    options.bandShown = BandShown::Frequency;
    options.qrCode = true;
    m_design.setBoxOptions(options);

    // Grouping alone gives two cards, the first holding EA1ABC's three contacts in list order.
    const BatchCards cards(LogEntries(m_entries), 6);
    ASSERT_EQ(cards.size(), 2u);
    std::vector<CardQso> first;
    for (std::size_t k = 0; k < cards.contacts(0); ++k) {
        const LogEntry& e = m_entries[cards.entry(0, k)];
        first.push_back({ RecordFromEntry(LogKind::Adif, e), ExtrasFromEntry(e) });
    }
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[1].extras.QslVia, "EA1MGR");
    EXPECT_FALSE(first[1].extras.QslReceived);
    EXPECT_TRUE(first[2].extras.QslReceived);

    DesignRenderer renderer;
    // The 3 given to RedrawDesign and to CardBoxFor matches the first card's three contacts.
    ASSERT_TRUE(renderer.RedrawDesign(m_design, false, 3).ok());
    renderer.FillQsoData(first, CardBoxFor(m_design, 3));
    QStringList printed;
    for (const auto& text : renderer.boxTexts())
        printed << text.text;
    // Across the three contacts, the box shows the manager as "via EA1MGR", two TNX and one PSE,
    // and never the joined "TNX QSL".
    EXPECT_TRUE(printed.contains("via EA1MGR")) << printed.join(" | ").toStdString();
    EXPECT_EQ(printed.count("TNX"), 2);
    EXPECT_EQ(printed.count("PSE"), 1);
    EXPECT_FALSE(printed.contains("TNX QSL"));
    // The frequency as the log wrote it, the band where it gave none (FT4, not MFSK).
    EXPECT_TRUE(printed.contains("14.074000"));
    EXPECT_TRUE(printed.contains("7.150"));
    EXPECT_TRUE(printed.contains("21.140"));
    EXPECT_TRUE(printed.contains("FT4"));

    const BatchResult result = run(LogKind::Adif, 2, out("qsl"));
    EXPECT_EQ(result.report(), "Se hicieron 2 QSLs (4 QSOs)");
    ASSERT_EQ(result.cardPaths.size(), 2);
    EXPECT_EQ(QFileInfo(result.cardPaths[0]).fileName(), "EA1ABC_20240305.jpg");
    // The QR check needs zbarimg and is skipped when it is not installed; the checks above have
    // already run by then.
    if (QStandardPaths::findExecutable("zbarimg").isEmpty())
        GTEST_SKIP() << "zbarimg (zbar-tools) no está instalado";
    QProcess zbar;
    zbar.start("zbarimg", { "--quiet", "--raw", result.cardPaths[0] });
    ASSERT_TRUE(zbar.waitForFinished());
    EXPECT_EQ(QString::fromUtf8(zbar.readAllStandardOutput()).trimmed(),
        QrCodeText("EA4ZZZ", first, BandShown::Frequency));
    // Traced: one header line "EA1ABC DE EA4ZZZ", then one line per contact with date, time, UTC,
    // the frequency as shown on the card, and the mode.
    EXPECT_EQ(QrCodeText("EA4ZZZ", first, BandShown::Frequency),
        "EA1ABC DE EA4ZZZ\n05/03/2024 09:30 UTC 14.074000 FT8\n05/03/2024 09:45 UTC 7.150 SSB\n"
        "07/03/2024 10:00 UTC 21.140 FT4");

    // CardPending keeps the contacts still owed a card: three of the four, with K1XYZ second.
    std::vector<LogEntry> pending;
    for (const LogEntry& e : m_entries) {
        if (CardPending(e))
            pending.push_back(e);
    }
    ASSERT_EQ(pending.size(), 3u);
    EXPECT_EQ(pending[1][LogField::Call], "K1XYZ");
}

// Each test gets a temporary home with a saved project MIO.QSL for N0CALL, its background, and
// log.adi.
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
        // log.adi has text before its header and three records. The first has station N0CALL, a
        // lower-case call and a comment holding "|". The second has an empty CALL. The third has
        // no station call, a six-digit TIME_ON and band 40M.
        test::WriteBytes(m_home.path("log.adi"),
            "Exportado\n<PROGRAMID:4>Test<EOH>\n"
            "<STATION_CALLSIGN:6>N0CALL<CALL:5>k1abc<QSO_DATE:8>20240105<TIME_ON:4>1200"
            "<MODE:2>CW<FREQ:6>14.025<RST_SENT:3>599<COMMENT:5>a|b c<EOR>\n"
            "<call:0><QSO_DATE:8>19700101<EOR>\n"
            "<CALL:8>EA1XYZ/P<QSO_DATE:8>20240106<TIME_ON:6>130000<BAND:3>40M<EOR>\n");
    }

    struct Run {
        int exitCode = -1;
        QByteArray out;
        QByteArray err;
    };

    // Runs the batch executable with ZAVAZO_HOME set to the temporary folder and with DISPLAY and
    // QT_QPA_PLATFORM removed, so it runs without a display. A timeout fails the test, but the
    // output read up to then is still returned. The default wait is two minutes.
    Run run(const QStringList& arguments, int timeoutMs = 120000)
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ZAVAZO_HOME", m_home.folder().root());
        env.remove("DISPLAY");
        env.remove("QT_QPA_PLATFORM");
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(ZAVAZO_BATCH_EXE), arguments);
        EXPECT_TRUE(process.waitForFinished(timeoutMs));
        return { process.exitCode(), process.readAllStandardOutput(),
            process.readAllStandardError() };
    }

    // Card files in the home folder's default output folder.
    QStringList cards() const
    {
        return QDir(m_home.folder().outputFolder()).entryList(QDir::Files);
    }

    test::TempProgramFolder m_home;
};

TEST_F(BatchCommand, ListsEntriesAsTheWindowShowsThemWithoutTouchingTheLog)
{
    // The log's bytes are kept to show that the listing leaves the file as it was.
    const QByteArray before = test::ReadBytes(m_home.path("log.adi"));
    const Run result = run({ "--list", "--adif", m_home.path("log.adi") });
    EXPECT_EQ(result.exitCode, 0);
    // One line per entry, with fields joined by "|" and text upper-cased: k1abc becomes K1ABC and
    // the comment becomes A|B C. The record with the empty CALL is left out of the list.
    EXPECT_EQ(result.out,
        "N0CALL|K1ABC|20240105|1200|CW||14.025|599|||A|B C\n"
        "|EA1XYZ/P|20240106|130000||40M|||||\n");
    // What the reading left out goes beside the list, not into it, in the window's words
    // (the log has bare LF line ends).
    EXPECT_TRUE(result.err.contains("2 QSOs · 1 registro con CALL vacío omitido · fin de línea "
                                    "LF: leído sin modificar el archivo\n"))
        << result.err.toStdString();
    EXPECT_EQ(test::ReadBytes(m_home.path("log.adi")), before);
}

// A project that is not there is said with the folder it was looked for in.
TEST_F(BatchCommand, AMissingProjectNamesTheFolderLookedIn)
{
    // A bare project name is looked for in the projects folder; when it is missing, the run exits
    // 1 and makes no cards.
    const Run result = run({ "--project", "NADA.QSL", "--adif", m_home.path("log.adi") });
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(QString::fromUtf8(result.err),
        "No se encuentra el proyecto NADA.QSL en " + m_home.folder().projectsFolder() + "\n");
    EXPECT_TRUE(cards().isEmpty());
}

TEST_F(BatchCommand, MakesTheCardsWithTheWindowsChecks)
{
    // The second record has no station call: the question is answered No without --yes.
    const Run no = run({ "--project", "MIO.QSL", "--adif", m_home.path("log.adi"), "--jobs", "2" });
    EXPECT_EQ(no.exitCode, 1);
    // Only the first record's card is written.
    EXPECT_EQ(cards(), QStringList({ "K1ABC_20240105.jpg" }));

    // A full project path works too, and --out sends the cards elsewhere. The "/" of EA1XYZ/P
    // becomes "_" in the name.
    const Run yes = run({ "--project", m_home.path("MisQSLs/MIO.QSL"), "--adif",
        m_home.path("log.adi"), "--yes", "--out", m_home.path("otra") });
    EXPECT_EQ(yes.exitCode, 0) << yes.err.toStdString();
    EXPECT_EQ(yes.out, "Se hicieron 2 QSLs\n");
    EXPECT_EQ(QDir(m_home.path("otra")).entryList(QDir::Files),
        QStringList({ "EA1XYZ_P_20240106.jpg", "K1ABC_20240105.jpg" }));
}

// The command starts fontconfig itself, without what only configuration tools read; its
// cards are those made here, where Qt started it.
TEST_F(BatchCommand, ItsCardsAreThoseOfAProcessWhereQtStartedFontconfig)
{
    const Run made = run({ "--project", "MIO.QSL", "--adif", m_home.path("log.adi"), "--yes",
        "--out", m_home.path("otra") });
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    // The cards the command made are compared with cards made in this process through
    // GenerateRequestedQsl, for each contact of the same log.
    const LogFileRead read = ReadLogFile(LogKind::Adif, m_home.path("log.adi"));
    ASSERT_TRUE(read.error.isEmpty()) << read.error.toStdString();
    // Two entries remain, because the reader drops the record with the empty CALL.
    ASSERT_EQ(read.entries.size(), 2U);
    const DebugLog log(m_home.folder().debugLogFile());
    ScriptedPlatform platform;
    for (const LogEntry& entry : read.entries) {
        const QString name = CardNameFor(LogKind::Adif, entry);
        SCOPED_TRACE(name.toStdString());
        QslDesign design;
        DesignRenderer renderer;
        const RequestResult here
            = GenerateRequestedQsl("N0CALL", RecordFromEntry(LogKind::Adif, entry), m_home.folder(),
                design, renderer, platform, log);
        ASSERT_EQ(here.outcome, RequestOutcome::CardWritten) << here.reason.toStdString();
        const QByteArray card = test::ReadBytes(here.cardPath);
        ASSERT_FALSE(card.isEmpty());
        EXPECT_EQ(test::ReadBytes(m_home.path("otra/" + name)), card);
    }
}

// --pdf lays the cards out in the log's order, whatever the jobs, with the card files' own
// bytes; --pdf-only leaves no card behind.
TEST_F(BatchCommand, WritesAPdfOfTheCardsInLogOrder)
{
    const QString pdf = m_home.path("qsls.pdf");
    // Two jobs and an A4 sheet; stdout names the PDF after the count.
    const Run both = run({ "--project", "MIO.QSL", "--adif", m_home.path("log.adi"), "--yes",
        "--jobs", "2", "--pdf", pdf, "--sheet", "a4" });
    ASSERT_EQ(both.exitCode, 0) << both.err.toStdString();
    EXPECT_EQ(both.out, "Se hicieron 2 QSLs\nPDF guardado en: " + pdf.toUtf8() + "\n");
    const QString salida = m_home.folder().outputFolder();
    ASSERT_EQ(cards(), QStringList({ "EA1XYZ_P_20240106.jpg", "K1ABC_20240105.jpg" }));
    if (QStandardPaths::findExecutable("pdfimages").isEmpty())
        GTEST_SKIP() << "pdfimages (poppler-utils) no está instalado";
    QProcess images;
    // pdfimages -j extracts each embedded JPEG in page order. So sacada-000 must be K1ABC's card,
    // first in the log, and sacada-001 must be EA1XYZ_P's.
    images.start("pdfimages", { "-j", pdf, m_home.path("sacada") });
    ASSERT_TRUE(images.waitForFinished());
    EXPECT_EQ(test::ReadBytes(m_home.path("sacada-000.jpg")),
        test::ReadBytes(salida + "/K1ABC_20240105.jpg"));
    EXPECT_EQ(test::ReadBytes(m_home.path("sacada-001.jpg")),
        test::ReadBytes(salida + "/EA1XYZ_P_20240106.jpg"));

    // The cards are removed so the --pdf-only run can show it leaves none. --bleed is accepted
    // here without --sheet, whereas together with --sheet a4 it is refused further down.
    for (const QString& name : cards())
        ASSERT_TRUE(QFile::remove(salida + u'/' + name));
    const Run only = run({ "--project", "MIO.QSL", "--adif", m_home.path("log.adi"), "--yes",
        "--pdf", m_home.path("solo.pdf"), "--pdf-only", "--bleed" });
    ASSERT_EQ(only.exitCode, 0) << only.err.toStdString();
    EXPECT_TRUE(cards().isEmpty());
    QProcess info;
    // pdfinfo reports the page count: two, one per card.
    info.start("pdfinfo", { m_home.path("solo.pdf") });
    ASSERT_TRUE(info.waitForFinished());
    const QString pages = QString::fromUtf8(info.readAllStandardOutput());
    EXPECT_TRUE(pages.contains(QRegularExpression("Pages:\\s+2\n"))) << pages.toStdString();

    // A PDF that cannot be written fails the run; the cards are made all the same.
    const Run unwritable = run({ "--project", "MIO.QSL", "--adif", m_home.path("log.adi"), "--yes",
        "--pdf", m_home.path("no-hay/qsls.pdf") });
    // The folder no-hay does not exist, so the PDF cannot be written and the run exits 1. The
    // cards are still made in the output folder.
    EXPECT_EQ(unwritable.exitCode, 1);
    EXPECT_TRUE(unwritable.err.contains("No se pudo escribir el PDF "))
        << unwritable.err.toStdString();
    EXPECT_EQ(cards().size(), 2);
}

TEST_F(BatchCommand, ALogWithoutStationIsAskedOnceAndEveryContactKeepsItsCard)
{
    // Three records without a station call; the first and third are both K1ABC on 20240105, on
    // different bands.
    test::WriteBytes(m_home.path("nadie.adi"),
        "<CALL:5>K1ABC<QSO_DATE:8>20240105<EOR>\n<CALL:5>EA1XY<QSO_DATE:8>20240106<EOR>\n"
        "<CALL:5>K1ABC<QSO_DATE:8>20240105<BAND:3>40M<EOR>\n");
    const QString question = "El ADIF no tiene STATION_CALLSIGN. ¿Asume que es uno de N0CALL?";
    // Without --yes, the question is printed once to stderr and answered No, and no other-station
    // message follows. Since the first record already lacks a station, no card is made.
    const Run no = run({ "--project", "MIO.QSL", "--adif", m_home.path("nadie.adi") });
    EXPECT_EQ(no.exitCode, 1);
    EXPECT_EQ(no.err.count(question.toUtf8()), 1) << no.err.toStdString();
    EXPECT_FALSE(no.err.contains("parece ser de"));
    EXPECT_TRUE(cards().isEmpty());

    // With --yes all three cards are made, the second K1ABC contact numbered _2.
    const Run yes = run(
        { "--project", "MIO.QSL", "--adif", m_home.path("nadie.adi"), "--yes", "--jobs", "2" });
    EXPECT_EQ(yes.exitCode, 0) << yes.err.toStdString();
    EXPECT_EQ(yes.err.count(question.toUtf8()), 1);
    EXPECT_EQ(yes.out, "Se hicieron 3 QSLs\n");
    EXPECT_EQ(cards(),
        QStringList({ "EA1XY_20240106.jpg", "K1ABC_20240105.jpg", "K1ABC_20240105_2.jpg" }));

    // A Cabrillo log needs no answer. The two K1ABC contacts on 2024-11-23 take the plain name and
    // _2, and the one on 2024-11-24 takes its own plain name.
    test::WriteBytes(m_home.path("cq.log"),
        "START-OF-LOG: 3.0\nCONTEST: CQ-WW-CW\n"
        "QSO: 14025 CW 2024-11-23 0000 N0CALL 599 14 K1ABC 599 05\n"
        "QSO:  7010 CW 2024-11-23 0100 N0CALL 599 14 K1ABC 599 05\n"
        "QSO:  7010 CW 2024-11-24 0100 N0CALL 599 14 K1ABC 599 05\nEND-OF-LOG:\n");
    const Run cabrillo = run({ "--project", "MIO.QSL", "--cabrillo", m_home.path("cq.log"), "--out",
        m_home.path("cq") });
    EXPECT_EQ(cabrillo.exitCode, 0) << cabrillo.err.toStdString();
    EXPECT_EQ(cabrillo.out, "Se hicieron 3 QSLs\n");
    EXPECT_EQ(QDir(m_home.path("cq")).entryList(QDir::Files),
        QStringList({ "K1ABC_20241123.jpg", "K1ABC_20241123_2.jpg", "K1ABC_20241124.jpg" }));
}

// The box options of the command override the project's for one run; --pending keeps the
// contacts still owed a card, and a Cabrillo log, which cannot tell, is refused.
TEST_F(BatchCommand, BoxOptionsAndPendingContacts)
{
    QslDesign design;
    design.setImagePath(m_home.path("Fondos/fondo.jpg"));
    design.item(ItemKind::Call).text = "EA4ZZZ";
    ScriptedPlatform platform;
    ASSERT_TRUE(SaveProject(design, m_home.path("MisQSLs/EA4.QSL"), platform));
    const QString log = test::DataPath(QStringLiteral("qsl/contacts.adi"));
    // --pending with six per card and the other box options gives two cards for three contacts.
    const Run pending = run({ "--project", "EA4.QSL", "--adif", log, "--pending", "--per-card", "6",
        "--pse-tnx", "--freq", "both", "--slashed-zero", "--qr", "--jobs", "2" });
    EXPECT_EQ(pending.exitCode, 0) << pending.err.toStdString();
    EXPECT_EQ(pending.out, "Se hicieron 2 QSLs (3 QSOs)\n");
    EXPECT_EQ(cards(), QStringList({ "EA1ABC_20240305.jpg", "K1XYZ_20240306.jpg" }));
    // The project itself is as it was.
    EXPECT_EQ(test::ReadBytes(m_home.path("MisQSLs/EA4.QSL")).count("QSOsPorQSL="), 0);

    const Run all = run({ "--project", "EA4.QSL", "--adif", log, "--out", m_home.path("todas") });
    // Without the options, each of the four contacts gets its own card.
    EXPECT_EQ(all.out, "Se hicieron 4 QSLs\n");

    test::WriteBytes(m_home.path("cq.log"),
        "START-OF-LOG: 3.0\nQSO: 14025 CW 2024-11-23 0000 EA4ZZZ 599 14 K1ABC 599 05\n");
    const Run cabrillo
        = run({ "--project", "EA4.QSL", "--cabrillo", m_home.path("cq.log"), "--pending" });
    // --pending with --cabrillo gives exit code 2, the code the bad-argument cases below give.
    EXPECT_EQ(cabrillo.exitCode, 2);
    EXPECT_TRUE(cabrillo.err.contains("Un log Cabrillo no tiene QSL_SENT"))
        << cabrillo.err.toStdString();
}

// With several contacts per card the PDF follows the batch's cards, each where its first
// contact stands in the log: a group's second card comes after the cards begun before it.
TEST_F(BatchCommand, APdfOfGroupedCardsFollowsTheirFirstContacts)
{
    QslDesign design;
    design.setImagePath(m_home.path("Fondos/fondo.jpg"));
    design.item(ItemKind::Call).text = "EA4ZZZ";
    ScriptedPlatform platform;
    ASSERT_TRUE(SaveProject(design, m_home.path("MisQSLs/EA4.QSL"), platform));
    const QString pdf = m_home.path("grupos.pdf");
    // Two per card and two jobs: EA1ABC's three contacts make two cards and K1XYZ one, four
    // contacts in all.
    const Run result = run(
        { "--project", "EA4.QSL", "--adif", test::DataPath(QStringLiteral("qsl/contacts.adi")),
            "--per-card", "2", "--jobs", "2", "--pdf", pdf });
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(result.out, "Se hicieron 3 QSLs (4 QSOs)\nPDF guardado en: " + pdf.toUtf8() + "\n");
    if (QStandardPaths::findExecutable("pdfimages").isEmpty())
        GTEST_SKIP() << "pdfimages (poppler-utils) no está instalado";
    QProcess images;
    images.start("pdfimages", { "-j", pdf, m_home.path("sacada") });
    ASSERT_TRUE(images.waitForFinished());
    const QString salida = m_home.folder().outputFolder();
    // Page order: EA1ABC's first card, then K1XYZ's, then EA1ABC's second card, which is named
    // after its first contact's date.
    const char* pages[] = { "EA1ABC_20240305.jpg", "K1XYZ_20240306.jpg", "EA1ABC_20240307.jpg" };
    for (int page = 0; page < 3; ++page) {
        SCOPED_TRACE(pages[page]);
        // QString::arg with width 3 and fill '0' builds the names sacada-000 to sacada-002.
        EXPECT_EQ(test::ReadBytes(
                      m_home.path(QStringLiteral("sacada-%1.jpg").arg(page, 3, 10, QChar('0')))),
            test::ReadBytes(salida + u'/' + QString::fromLatin1(pages[page])));
    }
    // No fourth image, so the PDF holds exactly the three cards.
    EXPECT_FALSE(QFileInfo::exists(m_home.path("sacada-003.jpg")));
}

// What is not a regular file, or is far larger than any log, is refused at once with a
// message that names it: a pipe nobody writes to held the batch forever, and /dev/zero
// filled the memory until the batch aborted.
TEST_F(BatchCommand, RefusesALogThatIsNoRegularFileOrFarTooLarge)
{
    const QString pipe = m_home.path("tubo.adi");
    // mkfifo makes a named pipe readable and writable by the owner; nothing ever writes to it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString big = m_home.path("enorme.adi");
    QFile sparse(big);
    ASSERT_TRUE(sparse.open(QIODevice::WriteOnly));
    // qint64(2) << 30 is 2147483648 bytes, reported as 2 GB against a 1 GB limit.
    ASSERT_TRUE(sparse.resize(qint64(2) << 30)); // no disk used
    sparse.close();

    const struct {
        const char* option;
        QString path;
        const char* says;
    } cases[] = {
        { "--adif", "/dev/zero", "/dev/zero: es un dispositivo" },
        { "--cabrillo", "/dev/zero", "/dev/zero: es un dispositivo" },
        { "--adif", pipe, "tubo.adi: es una tubería" },
        { "--cabrillo", pipe, "tubo.adi: es una tubería" },
        { "--adif", big, "enorme.adi: mide 2 GB y el máximo es 1 GB" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.option) + " " + c.path.toStdString());
        // A 20-second timeout instead of two minutes makes a blocking read fail quickly. Each case
        // must give exit 1, empty stdout and a message naming the file.
        const Run result = run({ "--list", c.option, c.path }, 20000);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_TRUE(result.out.isEmpty());
        EXPECT_TRUE(QString::fromUtf8(result.err).contains(QString::fromUtf8(c.says)))
            << result.err.toStdString();
    }
}

TEST_F(BatchCommand, RefusesALogOfAnotherStationAndBadArguments)
{
    // A log whose station is W1AW, while the project belongs to N0CALL, is refused with exit 1 and
    // no cards.
    test::WriteBytes(m_home.path("otro.adi"), "<STATION_CALLSIGN:4>W1AW<CALL:5>K1ABC<EOR>");
    const Run other = run({ "--project", "MIO.QSL", "--adif", m_home.path("otro.adi") });
    EXPECT_EQ(other.exitCode, 1);
    EXPECT_TRUE(
        other.err.contains("¡El ADIF parece ser de W1AW y la QSL en el editor es de N0CALL!"));
    EXPECT_TRUE(cards().isEmpty());

    // Each of these gives exit code 2 and empty stdout: no arguments, --list without a log, both
    // log kinds at once, --jobs 0, sheet a5, --pdf-only without --pdf, --bleed with --sheet a4,
    // --per-card 7 or 0, --freq mhz, and an unknown option.
    for (const QStringList& args : { QStringList {}, QStringList { "--list" },
             QStringList { "--list", "--adif", "a", "--cabrillo", "b" },
             QStringList { "--project", "MIO.QSL", "--adif", "a", "--jobs", "0" },
             QStringList {
                 "--project", "MIO.QSL", "--adif", "a", "--pdf", "x.pdf", "--sheet", "a5" },
             QStringList { "--project", "MIO.QSL", "--adif", "a", "--pdf-only" },
             QStringList { "--project", "MIO.QSL", "--adif", "a", "--pdf", "x.pdf", "--sheet", "a4",
                 "--bleed" },
             QStringList { "--project", "MIO.QSL", "--adif", "a", "--per-card", "7" },
             QStringList { "--project", "MIO.QSL", "--adif", "a", "--per-card", "0" },
             QStringList { "--project", "MIO.QSL", "--adif", "a", "--freq", "mhz" },
             QStringList { "--otra" } }) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const Run usage = run(args);
        EXPECT_EQ(usage.exitCode, 2);
        EXPECT_TRUE(usage.out.isEmpty());
    }
    // --help alone succeeds.
    EXPECT_EQ(run({ "--help" }).exitCode, 0);

    // A log with only a header has no contact, so the run exits 1.
    test::WriteBytes(
        m_home.path("vacio.adi"), "<PROGRAMID:4>Test<STATION_CALLSIGN:6>N0CALL<EOH>\n");
    const Run empty = run({ "--project", "MIO.QSL", "--adif", m_home.path("vacio.adi") });
    EXPECT_EQ(empty.exitCode, 1);
    EXPECT_TRUE(empty.err.contains("El log no tiene ningún QSO: no hay QSLs que hacer.\n"))
        << empty.err.toStdString();

    // A log of the other kind gives no contact either, and the message says which it seems.
    test::WriteBytes(m_home.path("concurso.log"),
        "START-OF-LOG: 3.0\nCALLSIGN: N0CALL\n"
        "QSO:  7010 CW 2024-03-05 1200 N0CALL        599 14     K1ABC         599 05\n"
        "END-OF-LOG:\n");
    // vacio.adi is rewritten with one real ADIF record, to be read wrongly as Cabrillo.
    const QString adifAsCabrillo = m_home.path("vacio.adi");
    test::WriteBytes(
        adifAsCabrillo, "<PROGRAMID:4>Test<EOH>\n<STATION_CALLSIGN:6>N0CALL<CALL:5>K1ABC<EOR>\n");
    struct Case {
        QStringList args;
        QString hint;
    };
    // Each log read as the other kind gives no contacts, and the message adds a hint naming the
    // option that fits.
    for (const Case& wrong : { Case { { "--adif", m_home.path("concurso.log") },
                                   "Parece un log Cabrillo: léalo con --cabrillo." },
             Case { { "--cabrillo", adifAsCabrillo }, "Parece un log ADIF: léalo con --adif." } }) {
        SCOPED_TRACE(wrong.args.join(' ').toStdString());
        const Run mixedUp = run(QStringList { "--project", "MIO.QSL" } + wrong.args);
        EXPECT_EQ(mixedUp.exitCode, 1);
        EXPECT_TRUE(mixedUp.err.contains(("no hay QSLs que hacer. " + wrong.hint).toUtf8()))
            << mixedUp.err.toStdString();
        EXPECT_TRUE(cards().isEmpty());
    }
}

} // namespace
