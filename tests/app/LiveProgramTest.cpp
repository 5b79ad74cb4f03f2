#include <gtest/gtest.h>

#include <QDataStream>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QHostAddress>
#include <QImage>
#include <QNetworkInterface>
#include <QProcess>
#include <QRegularExpression>
#include <QUdpSocket>

#include <optional>

#include <signal.h>

#include "TestSupport.h"
#include "app/DemoFolder.h"
#include "files/FullDisk.h"

using namespace zavazo;

namespace {

// A WSJT-X type 5 as QDataStream writes it; `jtdx` stops after the own grid, as JTDX does.
QByteArray QsoLogged(const QString& call, int minute, bool jtdx = false)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_5_4);
    const QDateTime on(QDate(2024, 3, 5), QTime(9, minute), Qt::UTC);
    out << quint32(0xADBCCBDA) << quint32(2) << quint32(5) << QByteArray("WSJT-X");
    out << on.addSecs(45) << call.toUtf8() << QByteArray("IN80") << quint64(14074000)
        << QByteArray("FT8") << QByteArray("-10") << QByteArray("-12") << QByteArray("100")
        << QByteArray("") << QByteArray("") << on << QByteArray("") << QByteArray("N0CALL")
        << QByteArray("JN11");
    if (!jtdx)
        out << QByteArray("") << QByteArray("") << QByteArray("");
    return bytes;
}

QByteArray LoggedAdif(const QString& call, int minute)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    const QString adif = QStringLiteral("<programid:6>WSJT-X<EOH><call:%1>%2<mode:3>FT8"
                                        "<qso_date:8>20240305<time_on:6>09%3"
                                        "00<freq:6>14.074<rst_sent:3>-10"
                                        "<station_callsign:6>N0CALL<EOR>")
                             .arg(call.size())
                             .arg(call)
                             .arg(minute, 2, 10, QChar(u'0'));
    out << quint32(0xADBCCBDA) << quint32(2) << quint32(12) << QByteArray("WSJT-X")
        << adif.toUtf8();
    return bytes;
}

QByteArray N1mmXml(const QString& root, const QString& call, const QString& id)
{
    return QStringLiteral("<?xml version=\"1.0\"?><%1><timestamp>2024-10-26 23:59:41</timestamp>"
                          "<mycall>N0CALL</mycall><band>14</band><mode>CW</mode>"
                          "<call>%2</call><snt>599</snt><ID>%3</ID></%1>")
        .arg(root, call, id)
        .toUtf8();
}

// `count` ADIF records of distinct calls in one datagram text.
QByteArray AdifRecords(int first, int count)
{
    QByteArray bytes;
    for (int i = first; i < first + count; ++i) {
        const QByteArray call = "EA" + QByteArray::number(i % 10) + "X" + QByteArray::number(i);
        bytes += "<call:" + QByteArray::number(call.size()) + ">" + call
            + "<qso_date:8>20240305<time_on:4>1000<band:3>40m<mode:2>CW"
              "<station_callsign:6>N0CALL<eor>";
    }
    return bytes;
}

// The closing summary's figures, 0 where a figure is not said.
struct Summary {
    int made = 0;
    int ignored = 0;
    int withoutProject = 0;
    int failed = 0;
    int dropped = 0;
    int lost = 0;
    int unserved = 0;

    static std::optional<Summary> of(const QString& err)
    {
        static const QRegularExpression line(
            QStringLiteral("(\\d+) QSLs? · (\\d+) ignorados?(?: · (\\d+) sin proyecto)?"
                           "(?: · (\\d+) no se pud(?:o|ieron) guardar)?"
                           "(?: · (\\d+) descartados? \\(cola llena\\))?"
                           "(?: · (\\d+) perdidos? \\(búfer del sistema lleno\\))?\n"
                           "(?:(\\d+) datagramas sin atender al terminar\n)?$"));
        const auto match = line.match(err);
        if (!match.hasMatch())
            return std::nullopt;
        const auto at = [&](int i) { return match.captured(i).toInt(); };
        return Summary { at(1), at(2), at(3), at(4), at(5), at(6), at(7) };
    }
};

// The real zavazo-live on free ports of the loopback, in a program folder of its own.
class LiveProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        ASSERT_TRUE(MakeDemoFolder(m_home.folder()));
        launch({});
    }

    // (Re)starts the program with the three feeds on free ports and `extra` arguments.
    void launch(const QStringList& extra, const QString& where = QStringLiteral("127.0.0.1"))
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
        m_out.clear();
        m_err.clear();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ZAVAZO_HOME", m_home.folder().root());
        env.remove("QT_QPA_PLATFORM");
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        m_process.setProcessEnvironment(env);
        m_process.start(QStringLiteral(ZAVAZO_LIVE_EXE),
            QStringList { "--wsjtx", "0", "--n1mm", "0", "--adif", "0", "--verbose" } + extra);
        ASSERT_TRUE(m_process.waitForStarted(5000));

        // Port 0 takes a free port; the first line on standard error says which.
        const QRegularExpression ports(
            QStringLiteral("WSJT-X %1:(\\d+)(?: en 127.0.0.1)? · N1MM [0-9.]+:(\\d+) · "
                           "ADIF [0-9.]+:(\\d+)\n")
                .arg(QRegularExpression::escape(where)));
        const QDeadlineTimer deadline(10000);
        while (!m_err.contains('\n') && !deadline.hasExpired()) {
            m_process.waitForReadyRead(100);
            m_err += m_process.readAllStandardError();
        }
        const auto match = ports.match(QString::fromUtf8(m_err));
        ASSERT_TRUE(match.hasMatch()) << m_err.toStdString();
        m_wsjtx = match.captured(1).toUShort();
        m_n1mm = match.captured(2).toUShort();
        m_adif = match.captured(3).toUShort();
    }

    void TearDown() override
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    void send(quint16 port, const QByteArray& bytes)
    {
        ASSERT_EQ(m_sender.writeDatagram(bytes, QHostAddress::LocalHost, port), bytes.size());
    }

    // The card paths printed so far, waiting until there are `count`.
    QStringList waitForCards(int count, int waitMs = 10000)
    {
        const QDeadlineTimer deadline(waitMs);
        while (!deadline.hasExpired()) {
            m_out += m_process.readAllStandardOutput();
            const QStringList lines = QString::fromLocal8Bit(m_out).split('\n', Qt::SkipEmptyParts);
            if (lines.size() >= count)
                return lines;
            m_process.waitForReadyRead(100);
        }
        return QString::fromLocal8Bit(m_out).split('\n', Qt::SkipEmptyParts);
    }

    // Waits until standard error holds `count` times `text`.
    bool waitForErr(const QByteArray& text, int count)
    {
        const QDeadlineTimer deadline(20000);
        while (m_err.count(text) < count && !deadline.hasExpired()) {
            m_process.waitForReadyRead(100);
            m_err += m_process.readAllStandardError();
        }
        return m_err.count(text) >= count;
    }

    // Waits until no card has been printed for a while: the queue has run dry.
    void waitForQuiet()
    {
        const QDeadlineTimer deadline(120000);
        qsizetype seen = -1;
        while (m_out.size() != seen && !deadline.hasExpired()) {
            seen = m_out.size();
            m_process.waitForReadyRead(1500);
            m_out += m_process.readAllStandardOutput();
        }
    }

    // SIGTERM: the program ends cleanly with `status` and leaves only whole cards.
    void terminate(int status = 0)
    {
        m_process.terminate();
        ASSERT_TRUE(m_process.waitForFinished(20000));
        m_err += m_process.readAllStandardError();
        m_out += m_process.readAllStandardOutput();
        EXPECT_EQ(m_process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(m_process.exitCode(), status) << m_err.toStdString();
        for (const QString& name : cards())
            EXPECT_TRUE(name.endsWith(".jpg")) << name.toStdString();
    }

    Summary summary() const
    {
        const auto figures = Summary::of(QString::fromUtf8(m_err));
        EXPECT_TRUE(figures) << m_err.toStdString();
        return figures.value_or(Summary {});
    }

    // The files of "Salida", hidden ones too (but the filler of a full disk).
    QStringList cards() const
    {
        QStringList names
            = QDir(m_home.folder().outputFolder()).entryList(QDir::Files | QDir::Hidden);
        names.removeAll(QStringLiteral(".relleno"));
        return names;
    }
    QString salida(const QString& name) const
    {
        return m_home.folder().outputFolder() + '/' + name;
    }

    test::TempProgramFolder m_home;
    QProcess m_process;
    QUdpSocket m_sender;
    QByteArray m_out;
    QByteArray m_err;
    quint16 m_wsjtx = 0;
    quint16 m_n1mm = 0;
    quint16 m_adif = 0;
};

TEST_F(LiveProgram, WsjtxPairAndJtdxGiveOneCardEach)
{
    send(m_wsjtx, QsoLogged("EA1XYZ/P", 7));
    send(m_wsjtx, LoggedAdif("EA1XYZ/P", 7));
    send(m_wsjtx, QsoLogged("EA2BB", 9, true));
    const QStringList printed = waitForCards(2);
    ASSERT_EQ(
        printed, (QStringList { salida("EA1XYZ_P_05032024.jpg"), salida("EA2BB_05032024.jpg") }))
        << m_err.toStdString();
    terminate();
    EXPECT_EQ(cards(), (QStringList { "EA1XYZ_P_05032024.jpg", "EA2BB_05032024.jpg" }));
    const QString log = QString::fromUtf8(test::ReadBytes(m_home.folder().debugLogFile()));
    EXPECT_EQ(log.count("QSL guardada en: "), 2);
}

TEST_F(LiveProgram, N1mmInsertReplaceDeleteOfOneId)
{
    send(m_n1mm, N1mmXml("contactinfo", "EA1XY", "abc"));
    ASSERT_EQ(waitForCards(1).size(), 1) << m_err.toStdString();
    send(m_n1mm, N1mmXml("contactreplace", "EA1XYZ", "abc"));
    ASSERT_EQ(waitForCards(2).size(), 2);
    EXPECT_EQ(cards(), QStringList { "EA1XYZ_26102024.jpg" });
    // A delete as N1MM sends it: no own call, only the ID.
    send(m_n1mm,
        "<?xml version=\"1.0\"?><contactdelete><timestamp>2024-10-26 23:59:41</timestamp>"
        "<call>EA1XYZ</call><contestnr>1</contestnr><StationName>PC</StationName>"
        "<ID>abc</ID></contactdelete>");
    // The next contact shows that the delete has been served.
    send(m_n1mm, N1mmXml("contactinfo", "EA3CC", "def"));
    ASSERT_EQ(waitForCards(3).size(), 3);
    terminate();
    EXPECT_EQ(cards(), QStringList { "EA3CC_26102024.jpg" });
}

TEST_F(LiveProgram, AdifRecordsAndHostileDatagrams)
{
    // Garbage first on every port: counted, ignored, never fatal.
    for (const quint16 port : { m_wsjtx, m_n1mm, m_adif }) {
        send(port, QByteArray::fromHex("adbccbda0000000200000005ffff"));
        send(port, "<contactinfo><call>");
        send(port, QByteArray(3000, '\xff'));
    }
    send(m_wsjtx, QsoLogged("../../../fuera", 1));
    // --verbose shows the call as any log shows outside text: no control character reaches
    // the terminal.
    send(m_wsjtx, QsoLogged("EA9\x1b[2J\r\nZZ", 2));
    send(m_adif,
        "<call:5>EA4DD<qso_date:8>20240305<time_on:4>1000<mode:2>CW<band:3>40m"
        "<station_callsign:6>N0CALL<eor><call:5>EA5EE<qso_date:8>20240305<time_on:4>1001"
        "<mode:2>CW<band:3>40m<station_callsign:6>N0CALL<eor>");
    // A station no project has: no card, said as it comes and counted at the end.
    send(m_adif,
        "<call:5>EA6FF<qso_date:8>20240305<time_on:4>1002<mode:2>CW<band:3>40m"
        "<station_callsign:5>W9XYZ<eor>");
    const QStringList printed = waitForCards(4);
    ASSERT_EQ(printed.size(), 4) << m_err.toStdString();
    ASSERT_TRUE(waitForErr("W9XYZ", 1)) << m_err.toStdString();
    for (const QString& path : printed)
        EXPECT_EQ(QFileInfo(path).absolutePath(),
            QFileInfo(m_home.folder().outputFolder()).absoluteFilePath());
    terminate();
    EXPECT_TRUE(cards().contains("EA4DD_05032024.jpg"));
    EXPECT_TRUE(cards().contains("EA5EE_05032024.jpg"));
    EXPECT_EQ(cards().size(), 4);
    EXPECT_FALSE(QFileInfo::exists(m_home.folder().root() + "/../fuera_05032024.jpg"));
    EXPECT_EQ(summary().ignored, 9);
    EXPECT_EQ(summary().withoutProject, 1);
    EXPECT_TRUE(m_err.contains("EA9\\x1b[2J\\r\\nZZ")) << m_err.toStdString();
    EXPECT_FALSE(m_err.contains('\x1b'));
    EXPECT_FALSE(m_err.contains('\r'));
}

// SIGTERM in the middle of a burst: the program ends after the card in progress, leaves
// only whole cards and says how many datagrams it did not serve.
TEST_F(LiveProgram, TerminatedDuringABurst)
{
    for (int i = 0; i < 60; ++i) {
        const QString call = QStringLiteral("EA%1X").arg(i);
        send(m_adif,
            QStringLiteral("<call:%1>%2<qso_date:8>20240305<time_on:4>1000<band:3>40m"
                           "<station_callsign:6>N0CALL<eor>")
                .arg(call.size())
                .arg(call)
                .toUtf8());
    }
    ASSERT_GE(waitForCards(1).size(), 1) << m_err.toStdString();
    terminate();
    m_out += m_process.readAllStandardOutput();
    const int printed = QString::fromLocal8Bit(m_out).count('\n');
    EXPECT_EQ(cards().size(), printed);
    for (const QString& name : cards())
        EXPECT_FALSE(QImage(salida(name)).isNull()) << name.toStdString();
}

// A burst far faster than any logger, with a port's sockets sharing what one socket of a
// Debian machine has by default: every datagram is a card or is counted in the closing summary.
TEST_F(LiveProgram, FloodIsMadeOrCounted)
{
    launch({ "--rcvbuf", "212992" });
    constexpr int kSent = 3000;
    for (int i = 0; i < kSent; ++i)
        send(m_adif, AdifRecords(i, 1));
    waitForQuiet();
    terminate();
    const Summary figures = summary();
    EXPECT_EQ(figures.made + figures.ignored + figures.failed + figures.dropped + figures.lost
            + figures.unserved,
        kSent)
        << m_err.toStdString();
    EXPECT_EQ(figures.ignored, 0);
    EXPECT_EQ(cards().size(), figures.made);
    EXPECT_EQ(QString::fromLocal8Bit(m_out).count('\n'), figures.made);
}

// A burst that comes while the program cannot run at all waits in the system's buffers:
// with what a Debian machine grants each socket, 1200 contacts (more than one socket
// holds) all become cards, in the order they were sent.
TEST_F(LiveProgram, BurstWhileStoppedIsKeptInOrder)
{
    launch({ "--rcvbuf", QString::number(8 * 212992) });
    constexpr int kSent = 1200;
    ASSERT_EQ(::kill(static_cast<pid_t>(m_process.processId()), SIGSTOP), 0);
    for (int i = 0; i < kSent; ++i)
        send(m_adif, AdifRecords(i, 1));
    ASSERT_EQ(::kill(static_cast<pid_t>(m_process.processId()), SIGCONT), 0);
    // Every card, however long a loaded machine takes to read the burst and draw the first:
    // a pause of a second or two there is not an end.
    waitForCards(kSent, 60000);
    terminate();
    const Summary figures = summary();
    EXPECT_EQ(figures.made, kSent) << m_err.toStdString();
    EXPECT_EQ(figures.lost, 0);
    const QStringList printed = QString::fromLocal8Bit(m_out).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(printed.size(), kSent);
    for (int i = 0; i < kSent; ++i) {
        const QString call = QStringLiteral("EA%1X%2_").arg(i % 10).arg(i);
        ASSERT_TRUE(printed[i].contains(call)) << i << ": " << printed[i].toStdString();
    }
}

// A port heard on several sockets is still one listener's: a second one is refused as by
// any other program, and a broadcast datagram (which reaches each socket) is one contact.
TEST_F(LiveProgram, APortIsOneListenersAndABroadcastOneContact)
{
    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ZAVAZO_HOME", m_home.folder().root());
    second.setProcessEnvironment(env);
    second.start(QStringLiteral(ZAVAZO_LIVE_EXE),
        { "--wsjtx", "off", "--n1mm", "off", "--adif", QString::number(m_adif) });
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_NE(second.exitCode(), 0);
    EXPECT_TRUE(second.readAllStandardError().contains("el puerto ya lo usa otro programa"));

    launch({ "--bind", "0.0.0.0" }, QStringLiteral("0.0.0.0"));
    const QByteArray record = AdifRecords(7, 1);
    if (m_sender.writeDatagram(record, QHostAddress(QStringLiteral("127.255.255.255")), m_adif)
        != record.size())
        GTEST_SKIP() << "no broadcast on the loopback here";
    send(m_adif, AdifRecords(8, 1));
    ASSERT_EQ(waitForCards(2).size(), 2) << m_err.toStdString();
    terminate();
    EXPECT_EQ(m_err.count("ADIF EA7X7"), 1) << m_err.toStdString();
    EXPECT_EQ(summary().made, 2);
}

// A datagram carries at most 100 contacts; the rest are ignored and counted. A datagram of
// many contacts is served a turn at a time, so SIGTERM does not wait for all of them.
TEST_F(LiveProgram, ContactsPerDatagramAreBounded)
{
    send(m_adif, AdifRecords(0, 150));
    EXPECT_EQ(waitForCards(100).size(), 100) << m_err.toStdString();
    for (int i = 1; i <= 10; ++i)
        send(m_adif, AdifRecords(i * 1000, 100));
    waitForCards(101);
    terminate();
    const Summary figures = summary();
    EXPECT_EQ(figures.ignored, 50);
    EXPECT_LT(figures.made, 1100);
    EXPECT_GE(figures.unserved, 1);
    EXPECT_EQ(cards().size(), figures.made);
}

// A multicast group is joined on the loopback unless --bind says otherwise, and the port is
// bound to the group: a datagram to the port on another address is not heard.
TEST_F(LiveProgram, MulticastIsHeardOnlyOnTheLoopback)
{
    const QString group = QStringLiteral("239.255.77.1");
    launch({ "--multicast", group }, group);
    ASSERT_TRUE(
        m_err.contains("WSJT-X 239.255.77.1:" + QByteArray::number(m_wsjtx) + " en 127.0.0.1 · "))
        << m_err.toStdString();
    ASSERT_TRUE(m_sender.bind(QHostAddress(QHostAddress::AnyIPv4), 0));
    const QNetworkInterface loopback = QNetworkInterface::interfaceFromName("lo");
    if (!loopback.isValid())
        GTEST_SKIP() << "no loopback interface named lo";
    m_sender.setMulticastInterface(loopback);
    m_sender.setSocketOption(QAbstractSocket::MulticastLoopbackOption, 1);
    send(m_wsjtx, QsoLogged("EA1AA", 1)); // to 127.0.0.1: not the group
    ASSERT_EQ(m_sender.writeDatagram(QsoLogged("EA2BB", 2), QHostAddress(group), m_wsjtx),
        QsoLogged("EA2BB", 2).size());
    ASSERT_EQ(waitForCards(1).size(), 1) << m_err.toStdString();
    terminate();
    EXPECT_EQ(cards(), QStringList { "EA2BB_05032024.jpg" });
}

// On a full disk each contact's card is named with the reason, the summary counts them, and
// the program ends with status 1.
TEST_F(LiveProgram, FullDiskNamesEachCardAndFails)
{
    for (const test::FullDisk::Kind kind : test::FullDisk::kinds()) {
        SCOPED_TRACE(test::FullDisk::name(kind));
        test::FullDisk disk(kind, m_home.folder().outputFolder());
        if (!disk.available())
            continue;
        disk.fill(4096);
        m_process.kill();
        m_process.waitForFinished(5000);
        disk.prepareChild(m_process);
        launch({});
        m_process.setChildProcessModifier({});
        disk.release();
        send(m_adif, AdifRecords(1, 2));
        ASSERT_TRUE(waitForErr("No se pudo guardar la QSL ", 2)) << m_err.toStdString();
        terminate(1);
        for (const char* card : { "EA1X1_05032024.jpg", "EA2X2_05032024.jpg" }) {
            EXPECT_TRUE(m_err.contains(QStringLiteral("No se pudo guardar la QSL %1: %2")
                                           .arg(card, disk.reason())
                                           .toUtf8()))
                << m_err.toStdString();
        }
        const Summary figures = summary();
        EXPECT_EQ(figures.made, 0);
        EXPECT_EQ(figures.failed, 2);
        EXPECT_TRUE(disk.entries().isEmpty()) << disk.entries().join(' ').toStdString();
    }
}

} // namespace
