/*
 * Runs the live-card program as a child process against a local SMTP server and sends it one ADIF
 * datagram holding two contacts. It checks that only the contact with an EMAIL field is mailed,
 * with its card attached unchanged. The ADIF port is read from the program's standard error and
 * the card paths from its standard output. The stored messages and their recipients are read from
 * the server's folder.
 */
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QRegularExpression>
#include <QUdpSocket>

#include "LocalSmtpServer.h"
#include "TestSupport.h"
#include "app/DemoFolder.h"

using namespace zavazo;
using namespace zavazo::test;

namespace {

// zavazo-live --email: a contact that a logger sends with its address gets its card mailed
// as soon as the card is made, byte for byte; one without an address only gets its card.
TEST(LiveMail, MailsEachLiveCardThatHasAnAddress)
{
    if (!HaveAiosmtpd())
        GTEST_SKIP() << "python3-aiosmtpd is not installed";
    TempProgramFolder home;
    ASSERT_TRUE(MakeDemoFolder(home.folder()));
    QTemporaryDir serverDir;
    LocalSmtpServer server;
    ASSERT_TRUE(server.start(serverDir.path(), {}));

    QProcess live;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ZAVAZO_HOME", home.folder().root());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    live.setProcessEnvironment(env);
    // WSJT-X and N1MM are off and the ADIF feed is given port 0; the port it listens on is then
    // read from standard error below.
    live.start(QStringLiteral(ZAVAZO_LIVE_EXE),
        { "--wsjtx", "off", "--n1mm", "off", "--adif", "0", "--email", "--smtp", server.address(),
            "--smtp-security", "none", "--smtp-from", "n0call@example.com" });
    ASSERT_TRUE(live.waitForStarted(5000));
    QByteArray err;
    QDeadlineTimer deadline(10000);
    // Waits up to 10 s for the first complete line of standard error, expected to name the ADIF
    // feed's address.
    while (!err.contains('\n') && !deadline.hasExpired()) {
        live.waitForReadyRead(100);
        err += live.readAllStandardError();
    }
    const auto match = QRegularExpression("ADIF 127.0.0.1:(\\d+)").match(QString::fromUtf8(err));
    ASSERT_TRUE(match.hasMatch()) << err.toStdString();

    QUdpSocket sender;
    const QByteArray datagram = "<STATION_CALLSIGN:6>N0CALL<CALL:6>EA1ABC<QSO_DATE:8>20240102"
                                "<TIME_ON:4>1234<BAND:3>20M<MODE:3>SSB<EMAIL:18>ea1abc@example.org"
                                "<EOR><STATION_CALLSIGN:6>N0CALL<CALL:5>K1XYZ<QSO_DATE:8>20240102"
                                "<TIME_ON:4>1300<BAND:3>40M<MODE:2>CW<EOR>";
    sender.writeDatagram(datagram, QHostAddress::LocalHost, match.captured(1).toUShort());

    deadline.setRemainingTime(20000);
    // Waits up to 20 s for a stored message, then up to 5 s for two lines of standard output
    // naming the cards made.
    while (server.messages().isEmpty() && !deadline.hasExpired())
        live.waitForReadyRead(100);
    QByteArray out;
    deadline.setRemainingTime(5000);
    while (out.count('\n') < 2 && !deadline.hasExpired()) {
        live.waitForReadyRead(100);
        out += live.readAllStandardOutput();
    }
    live.terminate();
    live.waitForFinished(10000);
    // Exactly one message: the K1XYZ contact has no address and must not be mailed. The .rcpt file
    // beside the .eml holds the recipient.
    ASSERT_EQ(server.messages().size(), 1) << live.readAllStandardError().toStdString();
    EXPECT_EQ(
        ReadBytes(QString(server.messages()[0]).replace(".eml", ".rcpt")), "ea1abc@example.org");
    QString card;
    // The card path is the output line that mentions EA1ABC, trimmed; the last such line wins.
    for (const QByteArray& line : out.split('\n'))
        if (line.contains("EA1ABC"))
            card = QString::fromLocal8Bit(line.trimmed());
    ASSERT_FALSE(card.isEmpty()) << out.toStdString();
    const QJsonArray attachments = DumpMessage(server.messages()[0])["attachments"].toArray();
    ASSERT_EQ(attachments.size(), 1);
    // The single attachment, decoded from base64, must equal the card file byte for byte.
    EXPECT_EQ(
        QByteArray::fromBase64(attachments[0]["base64"].toString().toLatin1()), ReadBytes(card));
}

} // namespace
