#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>

#include <cstring>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TestSupport.h"
#include "app/DemoFolder.h"
#include "design/ProjectFile.h"
#include "files/DebugLog.h"
#include "platform/ScriptedPlatform.h"
#include "qso/CardContact.h"
#include "qso/ExternalRequest.h"
#include "render/CardPress.h"
#include "render/DesignRenderer.h"
#include "render/LayerCache.h"

using namespace zavazo;

namespace {

const QString kFull
    = QStringLiteral("DEZEV$de=N0CALL$para=EA1XYZ/P$fecha=05/03/2024$hora=09:07$modo=SSB$banda=20m"
                     "$reporte=59$sat=AO-91$nota=Gracias por el QSO");

TEST(ExternalRequestParse, FieldRules)
{
    struct Case {
        const char* name;
        QString request;
        QString field; // which value to look at
        QString expected;
    };
    const QString long500(500, u'x');
    const Case cases[] = {
        { "report runs to the end", "DEZEV$de=A$reporte=59 texto libre", "reporte",
            "59 texto libre" },
        { "trailing dollar", "DEZEV$de=A$reporte=59$", "reporte", "59" },
        { "note keeps dollar", "DEZEV$de=A$nota=precio $5$de=B", "nota", "precio $5$de=B" },
        { "upper-case key is missing", "DEZEV$DE=A$para=B", "de", "" },
        { "first occurrence wins", "DEZEV$de=A$de=B", "de", "A" },
        { "value cut at 400", "DEZEV$para=" + long500, "para", QString(400, u'x') },
        { "note cut at 400", "DEZEV$nota=" + long500, "nota", QString(400, u'x') },
        { "values kept as written", "DEZEV$modo= ssb ", "modo", " ssb " },
        { "sat may be empty", "DEZEV$sat=$nota=x", "sat", "" },
        { "manager", "DEZEV$de=A$via=EA1MGR$nota=x", "via", "EA1MGR" },
        { "manager inside the note is no field", "DEZEV$de=A$nota=x $via=B", "via", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ExternalRequest parsed = ParseExternalRequest(c.request);
        const QString value = c.field == u"de" ? parsed.stationCall
            : c.field == u"para"               ? parsed.record.CallSign
            : c.field == u"modo"               ? parsed.record.Mode
            : c.field == u"reporte"            ? parsed.record.Report
            : c.field == u"sat"                ? parsed.record.Satellite
            : c.field == u"via"                ? parsed.extras.QslVia
                                               : parsed.record.Notes;
        EXPECT_EQ(value, c.expected);
    }
    EXPECT_TRUE(ParseExternalRequest(kFull).complete());
    EXPECT_FALSE(ParseExternalRequest("dezev$de=A").hasHeader);
}

// The real program in a program folder of its own.
class RequestProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        QImage background = DrawDemoBackground(1600, 1000);
        background.setDotsPerMeterX(11811); // a 300-dpi file
        background.setDotsPerMeterY(11811);
        ASSERT_TRUE(background.save(m_home.path("Fondos/fondo.jpg"), "JPEG", 90));
        writeProject("B_N0CALL.QSL", "N0CALL", m_home.path("Fondos/fondo.jpg"));
    }

    void writeProject(const QString& name, const QString& call, const QString& picture)
    {
        QslDesign design;
        design.setImagePath(picture);
        design.item(ItemKind::Call).text = call;
        design.setBox(BoxScheme::Verde);
        ScriptedPlatform platform;
        ASSERT_TRUE(SaveProject(design, m_home.path("MisQSLs/" + name), platform));
    }

    struct Run {
        int exitCode = -1;
        QString out;
        QString err;
    };

    Run run(const QStringList& arguments, bool withDisplayVariables = false,
        const QString& program = QStringLiteral(ZAVAZO_EXE))
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ZAVAZO_HOME", m_home.folder().root());
        env.insert("XDG_CACHE_HOME", m_home.path("cache"));
        // The user's own fontconfig rules and fonts: none unless a test writes them.
        env.insert("XDG_CONFIG_HOME", m_home.path("config"));
        env.insert("XDG_DATA_HOME", m_home.path("data"));
        env.remove("QT_QPA_PLATFORM");
        env.remove("WAYLAND_DISPLAY");
        if (m_allFonts)
            env.insert("ZAVAZO_ALL_FONTS", "1");
        else
            env.remove("ZAVAZO_ALL_FONTS");
        if (withDisplayVariables)
            env.insert("DISPLAY", ":99999"); // a display that is not there
        else
            env.remove("DISPLAY");
        process.setProcessEnvironment(env);
        process.start(program, arguments);
        EXPECT_TRUE(process.waitForFinished(60000));
        return { process.exitCode(), QString::fromLocal8Bit(process.readAllStandardOutput()),
            QString::fromLocal8Bit(process.readAllStandardError()) };
    }

    QString log() const
    {
        return QString::fromLatin1(test::ReadBytes(m_home.folder().debugLogFile()));
    }
    QStringList cards() const
    {
        return QDir(m_home.folder().outputFolder()).entryList(QDir::Files);
    }

    test::TempProgramFolder m_home;
    // The program lists every font from its start, as when it runs a request again.
    bool m_allFonts = false;
};

const QRegularExpression kStamp(QStringLiteral("^\\d\\d/\\d\\d/\\d\\d \\d\\d:\\d\\d $"));

void ExpectStamped(const QString& line)
{
    EXPECT_TRUE(kStamp.match(line.left(15)).hasMatch()) << line.toStdString();
}

// The first luminance quantisation value: libjpeg scales 16 by (200 - 2q)% at quality q.
int FirstLuminanceQuant(const QByteArray& jpeg)
{
    const qsizetype dqt = jpeg.indexOf("\xFF\xDB");
    return dqt < 0 ? -1 : static_cast<unsigned char>(jpeg[dqt + 5]);
}

TEST_F(RequestProgram, WritesTheCardForAPortableCall)
{
    const Run result = run({ kFull });
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();

    const QString card = m_home.folder().outputFolder() + "/EA1XYZ_P_05032024.jpg";
    EXPECT_EQ(cards(), QStringList({ "EA1XYZ_P_05032024.jpg" }));
    EXPECT_EQ(result.out.trimmed(), card);
    QImageReader reader(card);
    EXPECT_EQ(reader.size(), QSize(1600, 1000));
    EXPECT_EQ(FirstLuminanceQuant(test::ReadBytes(card)), 6);

    const QStringList lines = log().split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1);
    ExpectStamped(lines[0]);
    EXPECT_EQ(lines[0].mid(15), "QSL guardada en: " + card);
}

TEST_F(RequestProgram, TheSameTextWhetherQuotedOrSplit)
{
    const Run split = run(kFull.split(u' '));
    ASSERT_EQ(split.exitCode, 0) << split.err.toStdString();
    const QByteArray first
        = test::ReadBytes(m_home.folder().outputFolder() + "/EA1XYZ_P_05032024.jpg");
    ASSERT_FALSE(first.isEmpty());
    ASSERT_EQ(run({ kFull }).exitCode, 0);
    EXPECT_EQ(test::ReadBytes(m_home.folder().outputFolder() + "/EA1XYZ_P_05032024.jpg"), first);
}

// Two contacts with one call on one day keep a card each, the second numbered; the same
// contact asked for again replaces its own card. The numbered name is printed and logged.
TEST_F(RequestProgram, EachContactOfADayKeepsItsOwnCard)
{
    const QString salida = m_home.folder().outputFolder();
    const QString ssb = salida + "/EA1XYZ_P_05032024.jpg";
    const QString cw = salida + "/EA1XYZ_P_05032024_2.jpg";
    QString cwRequest = kFull;
    cwRequest.replace("hora=09:07", "hora=10:15")
        .replace("modo=SSB", "modo=CW")
        .replace("banda=20m", "banda=40m")
        .replace("reporte=59", "reporte=599");

    const Run first = run({ kFull });
    const Run second = run({ cwRequest });
    ASSERT_EQ(second.exitCode, 0) << second.err.toStdString();
    EXPECT_EQ(first.out.trimmed(), ssb);
    EXPECT_EQ(second.out.trimmed(), cw);
    EXPECT_EQ(cards(), QStringList({ "EA1XYZ_P_05032024.jpg", "EA1XYZ_P_05032024_2.jpg" }));
    const QByteArray cwCard = test::ReadBytes(cw);

    const Run again = run({ QString(kFull).replace("reporte=59", "reporte=57") });
    EXPECT_EQ(again.out.trimmed(), ssb);
    EXPECT_EQ(cards().size(), 2);
    EXPECT_EQ(test::ReadBytes(cw), cwCard);
    const QStringList lines = log().split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0].mid(15), "QSL guardada en: " + ssb);
    EXPECT_EQ(lines[1].mid(15), "QSL guardada en: " + cw);
    EXPECT_EQ(lines[2].mid(15), "QSL guardada en: " + ssb);
}

// A card of the same name from an earlier version does not say which contact it holds: it is
// kept and the request's card takes the next name.
TEST_F(RequestProgram, ACardWithoutItsContactIsKept)
{
    const QString old = m_home.folder().outputFolder() + "/EA1XYZ_P_05032024.jpg";
    ASSERT_TRUE(DrawDemoBackground(320, 200).save(old, "JPEG"));
    const QByteArray oldCard = test::ReadBytes(old);
    const Run result = run({ kFull });
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(result.out.trimmed(), m_home.folder().outputFolder() + "/EA1XYZ_P_05032024_2.jpg");
    EXPECT_EQ(test::ReadBytes(old), oldCard);
}

TEST_F(RequestProgram, RejectedRequestsAreLogged)
{
    const Run noHeader = run({ "$de=N0CALL$para=K1ABC" });
    EXPECT_EQ(noHeader.exitCode, 1);
    const Run lowerCase = run({ QString(kFull).replace("DEZEV", "dezev") });
    EXPECT_EQ(lowerCase.exitCode, 1);
    const QStringList lines = log().split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    for (const QString& line : lines) {
        ExpectStamped(line);
        EXPECT_EQ(line.mid(15), "Pedido de QSL externa sin header!");
    }
    EXPECT_TRUE(cards().isEmpty());
    // Whoever tries it at a terminal reads why, and the form of a request.
    EXPECT_TRUE(noHeader.err.startsWith("¡Pedido de QSL externa sin encabezado!\nUso: zavazo"))
        << noHeader.err.toStdString();
    EXPECT_TRUE(noHeader.err.contains("'DEZEV$de=SU_CALL$para=CALL$fecha=DD/MM/AAAA$hora="));
    EXPECT_EQ(noHeader.out, QString());

    // Asked for help or the version, the program answers and makes nothing.
    for (const QString& asked : QStringList { "--help", "-h", "--version" }) {
        SCOPED_TRACE(asked.toStdString());
        const Run answered = run({ asked });
        EXPECT_EQ(answered.exitCode, 0);
        EXPECT_TRUE(answered.out.startsWith(asked == "--version" ? "zavazo (ZA VAZo) 1." : "Uso:"))
            << answered.out.toStdString();
        EXPECT_EQ(answered.err, QString());
    }
    EXPECT_EQ(log().split("\r\n", Qt::SkipEmptyParts).size(), 2);
    EXPECT_TRUE(cards().isEmpty());
}

TEST_F(RequestProgram, MissingFieldLogsTwoEntriesByteExact)
{
    const Run result = run(
        { "DEZEV$de=N0CALL$para=K1ABC$fecha=01/02/2024$hora=$modo=CW$BANDA=20m$reporte=599" });
    EXPECT_EQ(result.exitCode, 1);
    const QString stamp = QStringLiteral("\\d\\d/\\d\\d/\\d\\d \\d\\d:\\d\\d ");
    const QRegularExpression expected("^" + stamp
        + QRegularExpression::escape("Pedido de QSL externa le faltan datos!\r\n") + stamp
        + QRegularExpression::escape("de:N0CALL\r\npara:K1ABC\r\nfecha:01/02/2024\r\nhora:\r\n"
                                     "modo:CW\r\nbanda:\r\nreporte:599\r\n")
        + "$");
    EXPECT_TRUE(expected.match(log()).hasMatch()) << log().toStdString();
    EXPECT_TRUE(cards().isEmpty());
    // The fields to add, named on standard error ("BANDA=" is not "banda=").
    EXPECT_EQ(
        result.err, "¡Al pedido de QSL externa le faltan datos! Vacíos o ausentes: hora, banda.\n");
}

TEST_F(RequestProgram, NoMatchingProjectWritesAndLogsNothing)
{
    const Run result = run({ QString(kFull).replace("de=N0CALL", "de=n0call") });
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(cards().isEmpty());
    EXPECT_FALSE(QFile::exists(m_home.folder().debugLogFile()));
    // Standard error says where the project was looked for.
    EXPECT_EQ(
        result.err, "No hay proyecto en " + m_home.folder().projectsFolder() + " para n0call\n");
}

TEST_F(RequestProgram, FirstProjectByNameWins)
{
    QImage red(1200, 800, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(m_home.path("Fondos/rojo.png")));
    writeProject("A_N0CALL.QSL", "N0CALL", m_home.path("Fondos/rojo.png"));

    ASSERT_EQ(run({ kFull }).exitCode, 0);
    const QImage card(m_home.folder().outputFolder() + "/EA1XYZ_P_05032024.jpg");
    ASSERT_EQ(card.size(), QSize(1200, 800));
    const QColor corner = card.pixelColor(card.width() - 5, 5);
    EXPECT_GT(corner.red(), 230);
    EXPECT_LT(corner.green(), 30);
}

// Files of "MisQSLs" that cannot be read (a broken link, a device, a file far too large to
// be a project) are passed over without reading them, each named on standard error and in
// the debug log; the project that matches still makes the card.
TEST_F(RequestProgram, FilesInMisQslsThatCannotBeReadArePassedOver)
{
    ASSERT_TRUE(
        QFile::link(m_home.path("MisQSLs/no-existe.QSL"), m_home.path("MisQSLs/A_roto.QSL")));
    ASSERT_TRUE(QFile::link("/dev/zero", m_home.path("MisQSLs/A_cero.QSL")));
    QFile big(m_home.path("MisQSLs/A_grande.QSL"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    ASSERT_TRUE(big.resize(qint64(3) << 30)); // sparse: no disk used
    big.close();

    const Run result = run({ kFull });
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(cards(), QStringList({ "EA1XYZ_P_05032024.jpg" }));
    for (const char* expected : { "A_roto.QSL", "A_cero.QSL: es un dispositivo",
             "A_grande.QSL: mide 3 GB y el máximo es 1 MB" }) {
        EXPECT_TRUE(result.err.contains(QString::fromUtf8(expected))) << result.err.toStdString();
        EXPECT_TRUE(log().contains(QString::fromUtf8(expected))) << expected;
    }

    // No project for the call: the files passed over are named all the same.
    const Run none = run({ QString(kFull).replace("de=N0CALL", "de=EA9ZZ") });
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_TRUE(none.err.contains("A_roto.QSL")) << none.err.toStdString();
}

TEST_F(RequestProgram, AProjectThatCannotBeDrawnAbandonsTheRequest)
{
    // A project whose picture is gone cannot be drawn: nothing is written and the reason
    // goes to standard error.
    ASSERT_TRUE(QFile::remove(m_home.path("Fondos/fondo.jpg")));
    const Run noPicture = run({ kFull });
    EXPECT_EQ(noPicture.exitCode, 1);
    // Which picture: the project may come from a computer where it was elsewhere.
    EXPECT_TRUE(noPicture.err.contains(
        ": Falta la imagen: " + m_home.path("Fondos/fondo.jpg") + ". No se encontró el archivo"))
        << noPicture.err.toStdString();
    EXPECT_TRUE(noPicture.err.contains("Error:53")) << noPicture.err.toStdString();
    EXPECT_TRUE(cards().isEmpty());
    EXPECT_FALSE(QFile::exists(m_home.folder().debugLogFile()));
}

TEST_F(RequestProgram, APipeAmongTheProjectsDoesNotHangTheRequest)
{
    const QByteArray fifo = QFile::encodeName(m_home.path("MisQSLs/0_tubo.QSL"));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    EXPECT_EQ(run({ kFull }).exitCode, 0);
    EXPECT_EQ(cards(), QStringList({ "EA1XYZ_P_05032024.jpg" }));
}

TEST_F(RequestProgram, NeedsNoDisplay)
{
    // Neither a display nor a platform is set; a dead DISPLAY must not matter either.
    EXPECT_EQ(run({ kFull }).exitCode, 0);
    EXPECT_EQ(run({ kFull }, true).exitCode, 0);
}

TEST_F(RequestProgram, FileNamesStayInsideSalida)
{
    const Run result
        = run({ "DEZEV$de=N0CALL$para=..\\..$fecha=..$hora=1$modo=1$banda=1$reporte=1" });
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    const QStringList written = cards();
    ASSERT_EQ(written.size(), 1);
    EXPECT_FALSE(written[0].startsWith(u'.'));
    EXPECT_FALSE(written[0].contains(u'\\'));
}

// A link in "Salida" under the card's name is replaced by the card; the file it pointed to
// keeps its content.
// A link under the card's name is not a card of ours: it stays as it is, neither written
// through nor replaced, and the card takes the next name.
TEST_F(RequestProgram, ALinkUnderTheCardsNameIsNeitherWrittenThroughNorReplaced)
{
    test::WriteBytes(m_home.path("ajeno.txt"), "de otro");
    const QString link = m_home.folder().outputFolder() + "/EA1XYZ_P_05032024.jpg";
    ASSERT_TRUE(QFile::link("../ajeno.txt", link));
    const Run result = run({ kFull });
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(test::ReadBytes(m_home.path("ajeno.txt")), "de otro");
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    const QString card = m_home.folder().outputFolder() + "/EA1XYZ_P_05032024_2.jpg";
    EXPECT_EQ(result.out.trimmed(), card);
    EXPECT_FALSE(QFileInfo(card).isSymLink());
    EXPECT_EQ(QImageReader(card).size(), QSize(1600, 1000));
}

// A CR LF inside a field of a rejected request is shown escaped: the log holds the two
// entries the rejection writes and no line of the caller's making.
TEST_F(RequestProgram, FieldsCannotForgeLogEntries)
{
    const Run result = run({ "DEZEV$de=N0CALL\r\n01/01/24 00:00 QSL guardada en: /x.jpg"
                             "$para=K1ABC\n$fecha=01/02/2024$hora=$modo=CW\r$banda=20m"
                             "$reporte=5\t9" });
    EXPECT_EQ(result.exitCode, 1);
    const QStringList lines = log().split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 8) << log().toStdString();
    ExpectStamped(lines[0]);
    EXPECT_EQ(lines[0].mid(15), "Pedido de QSL externa le faltan datos!");
    ExpectStamped(lines[1]);
    EXPECT_EQ(lines[1].mid(15), "de:N0CALL\\r\\n01/01/24 00:00 QSL guardada en: /x.jpg");
    EXPECT_EQ(lines.mid(2),
        QStringList({ "para:K1ABC\\n", "fecha:01/02/2024", "hora:", "modo:CW\\r", "banda:20m",
            "reporte:5\\t9" }));
    EXPECT_FALSE(log().contains(u'\t'));
}

// What a killed save left in "Salida" goes with the next request; the hidden file of a save
// that another live process is making stays.
TEST_F(RequestProgram, LeftoversOfAKilledSaveAreRemoved)
{
    const pid_t ended = ::fork();
    if (ended == 0)
        ::_exit(0);
    ::waitpid(ended, nullptr, 0);
    const QString salida = m_home.folder().outputFolder();
    const QString killed = salida + "/.zavazo." + QString::number(ended) + ".a1";
    const QString running = salida + "/.zavazo." + QString::number(::getpid()) + ".b2";
    test::WriteBytes(killed, "medio");
    test::WriteBytes(running, "medio");
    ASSERT_EQ(run({ kFull }).exitCode, 0);
    EXPECT_FALSE(QFile::exists(killed));
    EXPECT_TRUE(QFile::exists(running));
}

// The program keeps the project's drawing in the user's cache folder: the second request
// finds it there and writes the same card.
TEST_F(RequestProgram, TheSecondRequestUsesTheKeptDrawingAndWritesTheSameCard)
{
    ASSERT_EQ(run({ kFull }).exitCode, 0);
    const QString card = m_home.folder().outputFolder() + "/EA1XYZ_P_05032024.jpg";
    const QByteArray first = test::ReadBytes(card);
    ASSERT_FALSE(first.isEmpty());
    const QStringList kept = QDir(m_home.path("cache/zavazo")).entryList(QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    const QDateTime keptAt = QFileInfo(m_home.path("cache/zavazo/" + kept[0])).lastModified();

    ASSERT_TRUE(QFile::remove(card));
    const Run again = run({ kFull });
    ASSERT_EQ(again.exitCode, 0) << again.err.toStdString();
    EXPECT_EQ(test::ReadBytes(card), first);
    EXPECT_EQ(QDir(m_home.path("cache/zavazo")).entryList(QDir::Files), kept);
    EXPECT_EQ(QFileInfo(m_home.path("cache/zavazo/" + kept[0])).lastModified(), keptAt)
        << "the entry was made again instead of used";
}

// A program that reads a damaged entry writes the card it writes without one, and keeps the
// drawing again, the very entry the first program kept; the fonts' measures in it are not
// taken for the box (a new program has measured nothing, and would fill the box, and keep
// the drawing again, with them).
TEST_F(RequestProgram, ADamagedEntryGivesTheSameCardAndIsKeptAgain)
{
    ASSERT_EQ(run({ kFull }).exitCode, 0);
    const QString card = m_home.folder().outputFolder() + "/EA1XYZ_P_05032024.jpg";
    const QByteArray first = test::ReadBytes(card);
    const QStringList kept = QDir(m_home.path("cache/zavazo")).entryList(QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    const QString entry = m_home.path("cache/zavazo/" + kept[0]);
    const QByteArray whole = test::ReadBytes(entry);

    // The measures follow the layer: a font's name, then its heights.
    const qsizetype layerEnd = whole.indexOf("\xFF\xD9", 200) + 2;
    ASSERT_GT(layerEnd, 2);
    quint32 nameLength = 0;
    std::memcpy(&nameLength, whole.constData() + layerEnd, sizeof nameLength);
    const qsizetype firstHeight = layerEnd + 8 + 2 * qsizetype(nameLength);
    quint32 heights = 0;
    std::memcpy(&heights, whole.constData() + firstHeight - 4, sizeof heights);
    ASSERT_GT(heights, 20u);
    ASSERT_LT(firstHeight + 8 * qsizetype(heights), whole.size());
    std::vector<qsizetype> everyHeight;
    for (qsizetype i = 0; i < qsizetype(heights); ++i)
        everyHeight.push_back(firstHeight + 8 * i + 7);
    const std::vector<std::vector<qsizetype>> damages = { everyHeight, { whole.size() / 2 } };
    for (const std::vector<qsizetype>& damage : damages) {
        SCOPED_TRACE(damage.front());
        QByteArray changed = whole;
        for (const qsizetype at : damage)
            changed[at] = char(changed[at] ^ 0x40);
        test::WriteBytes(entry, changed);
        ASSERT_TRUE(QFile::remove(card));
        const Run again = run({ kFull });
        ASSERT_EQ(again.exitCode, 0) << again.err.toStdString();
        EXPECT_EQ(test::ReadBytes(card), first);
        EXPECT_EQ(test::ReadBytes(entry), whole);
    }
}

// A request lists only the box's family, and every font when a contact needs another (a
// symbol the family lacks, a script it is not taken for) or the design is drawn whole: the
// cards are those a program listing every font makes, from the kept drawing or without it.
TEST_F(RequestProgram, CardsMadeWithTheBoxFamilyAloneAreThoseMadeWithEveryFont)
{
    const QString card = m_home.folder().outputFolder() + "/EA1XYZ_P_05032024.jpg";
    const QString notes[] = { "Gracias por el QSO", "Vielen Dank für QSO, ñandú «73» €", "QSL ☺ 73",
        "Спасибо за QSO" };
    for (const QString& note : notes) {
        SCOPED_TRACE(note.toStdString());
        QString request = kFull;
        request.replace("Gracias por el QSO", note);
        const auto cardOf = [&](bool allFonts, bool kept) {
            m_allFonts = allFonts;
            if (!kept)
                QDir(m_home.path("cache")).removeRecursively();
            QFile::remove(card);
            const Run result = run({ request });
            EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
            return test::ReadBytes(card);
        };
        const QByteArray everyFont = cardOf(true, false);
        ASSERT_FALSE(everyFont.isEmpty());
        EXPECT_EQ(cardOf(false, true), everyFont) << "from the kept drawing";
        EXPECT_EQ(cardOf(false, false), everyFont) << "drawn whole";
    }
}

// A rule the user adds to fontconfig (here: no antialiasing) makes a new drawing: the kept
// one would give a card with its box drawn under the rule and the rest without it.
TEST_F(RequestProgram, AFontconfigRuleTheUserAddsMakesANewDrawing)
{
    ASSERT_EQ(run({ kFull }).exitCode, 0);
    const QString card = m_home.folder().outputFolder() + "/EA1XYZ_P_05032024.jpg";
    const QByteArray before = test::ReadBytes(card);
    ASSERT_FALSE(before.isEmpty());

    ASSERT_TRUE(QDir().mkpath(m_home.path("config/fontconfig")));
    test::WriteBytes(m_home.path("config/fontconfig/fonts.conf"),
        "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
        "<fontconfig><match target=\"font\"><edit name=\"antialias\" mode=\"assign\">"
        "<bool>false</bool></edit></match></fontconfig>\n");
    const Run withRule = run({ kFull });
    ASSERT_EQ(withRule.exitCode, 0) << withRule.err.toStdString();
    const QByteArray fromCache = test::ReadBytes(card);
    EXPECT_NE(fromCache, before) << "the rule changed nothing, so this test shows nothing";

    ASSERT_TRUE(QDir(m_home.path("cache")).removeRecursively());
    ASSERT_EQ(run({ kFull }).exitCode, 0);
    EXPECT_EQ(fromCache, test::ReadBytes(card));
}

// A font added in a subfolder of a font folder (a package installed or upgraded) makes a new
// drawing: fontconfig now knows it, and a face of the design may be drawn with it.
TEST_F(RequestProgram, AFontAddedInAFontSubfolderMakesANewDrawing)
{
    const QString font = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    if (!QFile::exists(font))
        GTEST_SKIP() << "fonts-dejavu-core no está instalado";
    ASSERT_TRUE(QDir().mkpath(m_home.path("data/fonts/nueva")));
    ASSERT_EQ(run({ kFull }).exitCode, 0);
    const QStringList first = QDir(m_home.path("cache/zavazo")).entryList(QDir::Files);
    ASSERT_EQ(first.size(), 1);
    ASSERT_EQ(run({ kFull }).exitCode, 0);
    ASSERT_EQ(QDir(m_home.path("cache/zavazo")).entryList(QDir::Files), first);

    const QByteArray kept = test::ReadBytes(m_home.path("cache/zavazo/" + first[0]));

    ASSERT_TRUE(QFile::copy(font, m_home.path("data/fonts/nueva/Nueva.ttf")));
    ASSERT_EQ(run({ kFull }).exitCode, 0);
    // The drawing for the fonts as they are now replaces the other.
    const QStringList now = QDir(m_home.path("cache/zavazo")).entryList(QDir::Files);
    ASSERT_EQ(now.size(), 1);
    EXPECT_NE(test::ReadBytes(m_home.path("cache/zavazo/" + now[0])), kept)
        << "the kept drawing was used";
}

// The program rebuilt or upgraded (its file changed) makes a new drawing, as does a library
// it loads: either may draw or encode differently from the one that made the kept drawing.
TEST_F(RequestProgram, AChangedProgramFileMakesANewDrawing)
{
    const QString program = m_home.path("zavazo");
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZAVAZO_EXE), program));
    ASSERT_EQ(run({ kFull }, false, program).exitCode, 0);
    const QStringList first = QDir(m_home.path("cache/zavazo")).entryList(QDir::Files);
    ASSERT_EQ(first.size(), 1);
    ASSERT_EQ(run({ kFull }, false, program).exitCode, 0);
    ASSERT_EQ(QDir(m_home.path("cache/zavazo")).entryList(QDir::Files), first);

    QFile file(program);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(
        QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    file.close();
    ASSERT_EQ(run({ kFull }, false, program).exitCode, 0);
    EXPECT_EQ(QDir(m_home.path("cache/zavazo")).entryList(QDir::Files).size(), 2);
}

// The request program registers only the faces its project names, when it draws them; its
// card is the one drawn with every font of the program registered from the start (as here).
TEST_F(RequestProgram, RegisteringFontsOnlyWhenDrawnChangesNoCard)
{
    QslDesign design;
    design.setImagePath(m_home.path("Fondos/fondo.jpg"));
    design.setBox(BoxScheme::Verde);
    const struct {
        ItemKind kind;
        const char* face;
        int bold;
        const char* text;
    } texts[] = {
        { ItemKind::Call, "TAHOMA", 1, "N0CALL" },
        { ItemKind::Nombres, "Fixedsys", 0, "Juan Pérez" },
        { ItemKind::Domicilio, "Tahoma", 0, "Calle Mayor 1, Madrid" },
        { ItemKind::Otro, "Una fuente que no existe", 1, "Gracias" },
    };
    for (const auto& t : texts) {
        TextItem& item = design.item(t.kind);
        item.fontName = t.face;
        item.bold = t.bold;
        item.text = QString::fromUtf8(t.text);
    }
    ScriptedPlatform platform;
    ASSERT_TRUE(SaveProject(design, m_home.path("MisQSLs/B_N0CALL.QSL"), platform));

    const Run result = run({ kFull });
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    const QString card = result.out.trimmed();
    const QByteArray fromProgram = test::ReadBytes(card);
    ASSERT_FALSE(fromProgram.isEmpty());
    ASSERT_TRUE(QFile::remove(card));

    const DebugLog log(m_home.folder().debugLogFile());
    QslDesign loaded;
    DesignRenderer renderer;
    const RequestResult here
        = HandleExternalRequest(kFull, m_home.folder(), loaded, renderer, platform, log, nullptr);
    ASSERT_EQ(here.outcome, RequestOutcome::CardWritten) << here.reason.toStdString();
    EXPECT_EQ(test::ReadBytes(here.cardPath), fromProgram);
}

// A card made from the kept drawing is the card made without it, for every kind of contact,
// and so is one made after the entry went stale (the project changed) or was damaged.
TEST_F(RequestProgram, CardsFromTheKeptDrawingAreThoseMadeWithoutIt)
{
    const DebugLog log(m_home.folder().debugLogFile());
    ScriptedPlatform platform;
    const LayerCache cache(m_home.path("cache"));
    const auto request = [&](const QsoRecord& record, const LayerCache* with) {
        QslDesign design;
        DesignRenderer renderer;
        const RequestResult result = GenerateRequestedQsl(
            "N0CALL", record, m_home.folder(), design, renderer, platform, log, with);
        EXPECT_EQ(result.outcome, RequestOutcome::CardWritten) << result.reason.toStdString();
        const QByteArray bytes = test::ReadBytes(result.cardPath);
        QFile::remove(result.cardPath);
        return bytes;
    };
    const auto expectSame = [&](const QsoRecord& record) {
        const QByteArray without = request(record, nullptr);
        ASSERT_FALSE(without.isEmpty());
        EXPECT_EQ(request(record, &cache), without) << "first";
        EXPECT_EQ(request(record, &cache), without) << "kept";
    };
    const QsoRecord contacts[] = {
        { "EA1XYZ/P", "05/03/2024", "09:07", "SSB", "20m", "59", "AO-91", "Gracias por el QSO" },
        { "W1AW", "31/12/2024", "23:59", "FT8", "6m", "-21", "", "" },
        { "ÑÁÉÍÓÚ/MM", "01/01/2025", "00:00", "CW", "160m", "599", "ISS",
            QStringLiteral("ÁÉÍ ÓÚ Ñ ") + QStringLiteral("nota muy larga ").repeated(20) },
    };
    for (const QsoRecord& record : contacts) {
        SCOPED_TRACE(record.CallSign.toStdString());
        expectSame(record);
    }
    QStringList entries = QDir(m_home.path("cache")).entryList(QDir::Files);
    ASSERT_EQ(entries.size(), 1);
    {
        // What the cards above came from: only the box's rows, read back.
        QslDesign design;
        DesignRenderer renderer;
        const ProjectDrawing found
            = DrawProjectFor("N0CALL", m_home.folder(), design, renderer, platform, false, &cache);
        ASSERT_TRUE(found.drawn);
        EXPECT_GT(found.drawn->firstKeptRow, 0);
        ASSERT_TRUE(found.drawn->keptRowsView);
        const std::optional<QImage> view = found.drawn->keptRowsView();
        ASSERT_TRUE(view);
        EXPECT_EQ(view->size(), found.drawn->image.size());
        // Several cards from that one drawing, on one surface: each is drawn on a view of
        // the stored rows, and none leaves its texts in the drawing for the next.
        CardPress press;
        for (const QsoRecord& record : contacts) {
            SCOPED_TRACE(record.CallSign.toStdString());
            CardJob card;
            card.drawn = found.drawn;
            card.record = record;
            card.comment = CardContactComment(record);
            card.path = m_home.path("Salida/otra.jpg");
            press.press(card, renderer);
            ASSERT_TRUE(card.written) << card.error.toStdString();
            EXPECT_EQ(test::ReadBytes(card.path), request(record, nullptr));
        }
    }

    // The entry cut short, then with a byte changed in the layer, in the kept rows and in
    // the check at the end: not taken, and made again. A damage found only once the card is
    // filled still gives the right card.
    const QString entry = m_home.path("cache/" + entries[0]);
    const QByteArray whole = test::ReadBytes(entry);
    test::WriteBytes(entry, whole.left(whole.size() / 2));
    expectSame(contacts[0]);
    EXPECT_EQ(test::ReadBytes(entry), whole);
    for (const qsizetype at : { qsizetype(200), whole.size() / 2, whole.size() - 1 }) {
        SCOPED_TRACE(at);
        QByteArray flipped = whole;
        flipped[at] = char(flipped[at] ^ 0x40);
        test::WriteBytes(entry, flipped);
        expectSame(contacts[2]);
        EXPECT_EQ(test::ReadBytes(entry), whole);
    }

    // Another picture under the same name, then a changed project: a new drawing each time.
    QImage other = DrawDemoBackground(1600, 1000);
    other.invertPixels();
    ASSERT_TRUE(other.save(m_home.path("Fondos/fondo.jpg"), "JPEG", 90));
    expectSame(contacts[1]);
    writeProject("B_N0CALL.QSL", "N0CALL", m_home.path("Fondos/fondo.jpg"));
    QslDesign changed;
    ASSERT_EQ(ReadProjectFile(
                  changed, m_home.path("MisQSLs/B_N0CALL.QSL"), m_home.folder(), platform, {}),
        LoadResult::Loaded);
    changed.setBox(BoxScheme::Rojo);
    ASSERT_TRUE(SaveProject(changed, m_home.path("MisQSLs/B_N0CALL.QSL"), platform));
    expectSame(contacts[1]);
    EXPECT_EQ(QDir(m_home.path("cache")).entryList(QDir::Files).size(), 3);
}

} // namespace

// The request draws through the renderer that the window uses, but only the window resets a
// design after a failed redraw: the request keeps what it loaded and says why.
TEST(GenerateRequestedQsl, AFailedRedrawLeavesTheLoadedDesign)
{
    test::TempProgramFolder home;
    QslDesign saved;
    saved.setImagePath(home.path("Fondos/borrado.jpg"));
    saved.item(ItemKind::Call).text = "N0CALL";
    saved.item(ItemKind::Nombres).text = "Ana";
    saved.setBox(BoxScheme::Rojo);
    ScriptedPlatform platform;
    ASSERT_TRUE(SaveProject(saved, home.path("MisQSLs/A.QSL"), platform));

    QslDesign design;
    DesignRenderer renderer;
    QsoRecord record;
    record.CallSign = "EA1XYZ";
    const DebugLog log(home.folder().debugLogFile());
    const RequestResult result
        = GenerateRequestedQsl("N0CALL", record, home.folder(), design, renderer, platform, log);

    EXPECT_EQ(result.outcome, RequestOutcome::Abandoned);
    EXPECT_EQ(result.projectPath, home.path("MisQSLs/A.QSL"));
    EXPECT_TRUE(result.reason.endsWith(QString::fromUtf8("No se encontró el archivo. Error:53")))
        << result.reason.toStdString();
    EXPECT_EQ(design, saved);
    EXPECT_TRUE(platform.messages().empty());
}
