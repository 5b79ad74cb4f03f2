#include <gtest/gtest.h>

#include <QDataStream>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QHostAddress>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QUdpSocket>

#include "TestSupport.h"
#include "app/DemoFolder.h"

using namespace zavazo;

namespace {

// A WSJT-X type 5 as QDataStream writes it; `jtdx` stops after the own grid, as JTDX does.
QByteArray qsoLogged(const QString& call, int minute, bool jtdx = false)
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

QByteArray loggedAdif(const QString& call, int minute)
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

QByteArray n1mm(const QString& root, const QString& call, const QString& id)
{
    return QStringLiteral("<?xml version=\"1.0\"?><%1><timestamp>2024-10-26 23:59:41</timestamp>"
                          "<mycall>N0CALL</mycall><band>14</band><mode>CW</mode>"
                          "<call>%2</call><snt>599</snt><ID>%3</ID></%1>")
        .arg(root, call, id)
        .toUtf8();
}

// The real zavazo-live on free ports of the loopback, in a program folder of its own.
class LiveProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        ASSERT_TRUE(MakeDemoFolder(m_home.folder()));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ZAVAZO_HOME", m_home.folder().root());
        env.remove("QT_QPA_PLATFORM");
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        m_process.setProcessEnvironment(env);
        m_process.start(QStringLiteral(ZAVAZO_LIVE_EXE),
            { "--wsjtx", "0", "--n1mm", "0", "--adif", "0", "--verbose" });
        ASSERT_TRUE(m_process.waitForStarted(5000));

        // Port 0 takes a free port; the first line on standard error says which.
        const QRegularExpression where(QStringLiteral(
            "WSJT-X 127.0.0.1:(\\d+) · N1MM 127.0.0.1:(\\d+) · ADIF 127.0.0.1:(\\d+)"));
        const QDeadlineTimer deadline(10000);
        while (!m_err.contains('\n') && !deadline.hasExpired()) {
            m_process.waitForReadyRead(100);
            m_err += m_process.readAllStandardError();
        }
        const auto match = where.match(QString::fromUtf8(m_err));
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
    QStringList waitForCards(int count)
    {
        const QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired()) {
            m_out += m_process.readAllStandardOutput();
            const QStringList lines = QString::fromLocal8Bit(m_out).split('\n', Qt::SkipEmptyParts);
            if (lines.size() >= count)
                return lines;
            m_process.waitForReadyRead(100);
        }
        return QString::fromLocal8Bit(m_out).split('\n', Qt::SkipEmptyParts);
    }

    // SIGTERM: the program ends cleanly and leaves only whole cards.
    void terminate()
    {
        m_process.terminate();
        ASSERT_TRUE(m_process.waitForFinished(10000));
        m_err += m_process.readAllStandardError();
        EXPECT_EQ(m_process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(m_process.exitCode(), 0) << m_err.toStdString();
        for (const QString& name : cards())
            EXPECT_TRUE(name.endsWith(".jpg")) << name.toStdString();
    }

    QStringList cards() const
    {
        return QDir(m_home.folder().outputFolder()).entryList(QDir::Files | QDir::Hidden);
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
    send(m_wsjtx, qsoLogged("EA1XYZ/P", 7));
    send(m_wsjtx, loggedAdif("EA1XYZ/P", 7));
    send(m_wsjtx, qsoLogged("EA2BB", 9, true));
    const QStringList printed = waitForCards(2);
    ASSERT_EQ(
        printed, (QStringList { salida("EA1XYZ_P_05032024.jpg"), salida("EA2BB_05032024.jpg") }))
        << m_err.toStdString();
    terminate();
    EXPECT_EQ(cards(), (QStringList { "EA1XYZ_P_05032024.jpg", "EA2BB_05032024.jpg" }));
    const QString log = QString::fromUtf8(test::readBytes(m_home.folder().debugLogFile()));
    EXPECT_EQ(log.count("QSL guardada en: "), 2);
}

TEST_F(LiveProgram, N1mmInsertReplaceDeleteOfOneId)
{
    send(m_n1mm, n1mm("contactinfo", "EA1XY", "abc"));
    ASSERT_EQ(waitForCards(1).size(), 1) << m_err.toStdString();
    send(m_n1mm, n1mm("contactreplace", "EA1XYZ", "abc"));
    ASSERT_EQ(waitForCards(2).size(), 2);
    EXPECT_EQ(cards(), QStringList { "EA1XYZ_26102024.jpg" });
    // A delete as N1MM sends it: no own call, only the ID.
    send(m_n1mm,
        "<?xml version=\"1.0\"?><contactdelete><timestamp>2024-10-26 23:59:41</timestamp>"
        "<call>EA1XYZ</call><contestnr>1</contestnr><StationName>PC</StationName>"
        "<ID>abc</ID></contactdelete>");
    // The next contact shows that the delete has been served.
    send(m_n1mm, n1mm("contactinfo", "EA3CC", "def"));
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
    send(m_wsjtx, qsoLogged("../../../fuera", 1));
    send(m_adif,
        "<call:5>EA4DD<qso_date:8>20240305<time_on:4>1000<mode:2>CW<band:3>40m"
        "<station_callsign:6>N0CALL<eor><call:5>EA5EE<qso_date:8>20240305<time_on:4>1001"
        "<mode:2>CW<band:3>40m<station_callsign:6>N0CALL<eor>");
    const QStringList printed = waitForCards(3);
    ASSERT_EQ(printed.size(), 3) << m_err.toStdString();
    for (const QString& path : printed)
        EXPECT_EQ(QFileInfo(path).absolutePath(),
            QFileInfo(m_home.folder().outputFolder()).absoluteFilePath());
    terminate();
    EXPECT_TRUE(cards().contains("EA4DD_05032024.jpg"));
    EXPECT_TRUE(cards().contains("EA5EE_05032024.jpg"));
    EXPECT_EQ(cards().size(), 3);
    EXPECT_FALSE(QFileInfo::exists(m_home.folder().root() + "/../fuera_05032024.jpg"));
    EXPECT_TRUE(m_err.contains("9 ignorados")) << m_err.toStdString();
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

} // namespace
