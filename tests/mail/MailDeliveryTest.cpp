#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QThread>

#include <csignal>

#include "LocalSmtpServer.h"
#include "TestSupport.h"
#include "app/DemoFolder.h"
#include "mail/MailDelivery.h"
#include "qso/AdifReader.h"

using namespace zavazo;
using namespace zavazo::test;

namespace {

QByteArray AdifRecord(const QString& call, const QString& email, const QString& name = {},
    const QString& date = "20240102")
{
    QByteArray out;
    const auto field = [&](const char* tag, const QString& value) {
        if (value.isEmpty())
            return;
        const QByteArray bytes = value.toUtf8();
        out += '<' + QByteArray(tag) + ':' + QByteArray::number(bytes.size()) + '>' + bytes;
    };
    field("STATION_CALLSIGN", "N0CALL");
    field("CALL", call);
    field("QSO_DATE", date);
    field("TIME_ON", "1234");
    field("BAND", "20M");
    field("MODE", "SSB");
    field("EMAIL", email);
    field("NAME", name);
    return out + "<EOR>\r\n";
}

struct BatchRun {
    int exitCode = -1;
    QString out;
    QString err;
};

class MailBatch : public testing::Test {
protected:
    void SetUp() override
    {
        if (!HaveAiosmtpd())
            GTEST_SKIP() << "python3-aiosmtpd is not installed";
        ASSERT_TRUE(home.isValid());
        QString error;
        ASSERT_TRUE(MakeDemoFolder(home.folder(), &error)) << error.toStdString();
    }

    void writeLog(const QByteArray& records)
    {
        WriteBytes(home.path("log.adi"), "<EOH>\r\n" + records);
    }

    QStringList batchArguments(const QString& mode, const QStringList& more) const
    {
        QStringList args { mode, "--adif", home.path("log.adi"), "--smtp-from",
            "n0call@example.com" };
        if (mode == "--email")
            args += QStringList { "--project", "EJEMPLO.QSL", "--jobs", "2" };
        return args + more;
    }

    void prepare(QProcess& process, const QString& password) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ZAVAZO_HOME", home.folder().root());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("ZAVAZO_SMTP_PASSWORD", password);
        process.setProcessEnvironment(env);
    }

    BatchRun batch(const QString& mode, const QStringList& more, const QString& password = {})
    {
        QProcess process;
        prepare(process, password);
        process.start(ZAVAZO_BATCH_EXE, batchArguments(mode, more));
        EXPECT_TRUE(process.waitForFinished(120000));
        return { process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError()) };
    }

    QString card(const QString& name) const { return home.folder().outputFolder() + '/' + name; }

    TempProgramFolder home;
    QTemporaryDir serverDir;
};

// STARTTLS on the test's own certificate, AUTH, a UTF-8 name: the card arrives byte for
// byte with the templates filled; the contact without an address and the one whose address
// would add a header are not sent; the sent contact goes back to the logger as ADIF and is
// not sent again by the next run.
TEST_F(MailBatch, DeliversTheCardsOverStartTlsWithAuth)
{
    LocalSmtpServer server;
    ASSERT_TRUE(server.start(serverDir.path(), { "--tls", "--auth", "n0call:clave secreta" }));
    writeLog(AdifRecord("EA1ABC", "ea1abc@example.org", QStringLiteral("José Núñez"))
        + AdifRecord("K1XYZ", {})
        + AdifRecord("EA3XX", "ea3xx@example.org\r\nBcc: all@example.org"));
    const QStringList smtp { "--smtp", server.address(), "--smtp-user", "n0call", "--smtp-ca",
        server.certificate() };

    const BatchRun run = batch("--email", smtp, "clave secreta");
    EXPECT_EQ(run.exitCode, 1) << "an address was refused: " << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(
        QStringLiteral("Enviadas 1 · 1 sin e-mail · 1 rechazada: dirección no válida (EA3XX")))
        << run.out.toStdString();

    const QStringList messages = server.messages();
    ASSERT_EQ(messages.size(), 1) << run.err.toStdString();
    EXPECT_EQ(ReadBytes(QString(messages[0]).replace(".eml", ".rcpt")), "ea1abc@example.org");
    const QJsonObject message = DumpMessage(messages[0]);
    EXPECT_EQ(message["subject"].toString(),
        QStringLiteral("QSL de N0CALL para EA1ABC (02/01/2024 20m SSB)"));
    EXPECT_EQ(
        message["to"].toString(), QStringLiteral("\"José Núñez (EA1ABC)\" <ea1abc@example.org>"));
    const QString body = message["body"].toString();
    EXPECT_TRUE(body.startsWith(QStringLiteral("Hola José Núñez:"))) << body.toStdString();
    EXPECT_TRUE(body.contains("del 02/01/2024 a las 12:34 UTC en 20m SSB")) << body.toStdString();
    EXPECT_FALSE(message["date"].toString().isEmpty());
    EXPECT_TRUE(message["messageId"].toString().endsWith("@example.com>"));
    const QJsonArray attachments = message["attachments"].toArray();
    ASSERT_EQ(attachments.size(), 1);
    EXPECT_EQ(attachments[0]["name"].toString(), "EA1ABC_20240102.jpg");
    EXPECT_EQ(attachments[0]["type"].toString(), "image/jpeg");
    EXPECT_EQ(QByteArray::fromBase64(attachments[0]["base64"].toString().toLatin1()),
        ReadBytes(card("EA1ABC_20240102.jpg")));

    const QStringList sent
        = QDir(home.folder().outputFolder()).entryList({ "QSLs_enviadas_*.adi" });
    ASSERT_EQ(sent.size(), 1);
    const AdifImport imported = ImportAdifFile(card(sent[0]));
    ASSERT_TRUE(imported.error.isEmpty());
    ASSERT_EQ(imported.log.entries.size(), 1u);
    EXPECT_EQ(imported.log.entries[0][LogField::Call], "EA1ABC");
    EXPECT_EQ(imported.log.entries[0][LogField::StationCall], "N0CALL");

    const BatchRun again = batch("--email-only", smtp, "clave secreta");
    EXPECT_TRUE(again.out.contains(QStringLiteral("Enviadas 0 · 1 sin e-mail · 1 rechazada"))
        && again.out.contains("1 ya enviada"))
        << again.out.toStdString();
    EXPECT_EQ(server.messages().size(), 1);
    const BatchRun resend
        = batch("--email-only", smtp + QStringList { "--resend" }, "clave secreta");
    EXPECT_TRUE(resend.out.startsWith("Enviadas 1")) << resend.out.toStdString();
    ASSERT_EQ(server.messages().size(), 2);
    EXPECT_NE(DumpMessage(server.messages()[1])["messageId"], message["messageId"]);
}

// Several contacts per card: the log's three contacts with one station go on a card of two
// and a card of one, as the batch puts them, and each card is one message with its own card
// attached, to the first address its contacts give. The logger's ADIF has all three, and a
// later run finds the same cards (grouped by --per-card or by the project) and sends nothing.
TEST_F(MailBatch, SendsOneMessagePerCardOfSeveralContacts)
{
    LocalSmtpServer server;
    ASSERT_TRUE(server.start(serverDir.path(), {}));
    writeLog(AdifRecord("EA1ABC", {}, {}, "20240102")
        + AdifRecord("EA1ABC", "ea1abc@example.org", {}, "20240103")
        + AdifRecord("EA1ABC", "ea1abc@example.org", {}, "20240104"));
    const QStringList smtp { "--smtp", server.address(), "--smtp-security", "none" };

    const BatchRun run = batch("--email", smtp + QStringList { "--per-card", "2" });
    EXPECT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("Enviadas 2")) << run.out.toStdString();
    const QStringList messages = server.messages();
    ASSERT_EQ(messages.size(), 2) << run.err.toStdString();
    const char* const cardNames[] = { "EA1ABC_20240102.jpg", "EA1ABC_20240104.jpg" };
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(cardNames[i]);
        EXPECT_EQ(ReadBytes(QString(messages[i]).replace(".eml", ".rcpt")), "ea1abc@example.org");
        const QJsonArray attachments = DumpMessage(messages[i])["attachments"].toArray();
        ASSERT_EQ(attachments.size(), 1);
        EXPECT_EQ(attachments[0]["name"].toString(), cardNames[i]);
        EXPECT_EQ(QByteArray::fromBase64(attachments[0]["base64"].toString().toLatin1()),
            ReadBytes(card(cardNames[i])));
    }
    // The templates name the card's first contact.
    EXPECT_TRUE(DumpMessage(messages[0])["subject"].toString().contains("02/01/2024"));

    const QStringList sent
        = QDir(home.folder().outputFolder()).entryList({ "QSLs_enviadas_*.adi" });
    ASSERT_EQ(sent.size(), 1);
    const AdifImport imported = ImportAdifFile(card(sent[0]));
    ASSERT_EQ(imported.log.entries.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(imported.log.entries[i][LogField::Date], QStringLiteral("2024010%1").arg(i + 2));
        EXPECT_EQ(imported.log.entries[i][LogField::QslSent], "Y");
    }

    // A copy of the demo project that puts two contacts on a card.
    const QString projects = home.folder().projectsFolder();
    WriteBytes(
        projects + "/DOS.QSL", ReadBytes(projects + "/EJEMPLO.QSL") + "\r\nQSOsPorQSL=2\r\n");
    const QStringList grouped[] = { { "--per-card", "2" }, { "--project", "DOS.QSL" } };
    for (const QStringList& how : grouped) {
        SCOPED_TRACE(how.join(' ').toStdString());
        const BatchRun again = batch("--email-only", smtp + how);
        EXPECT_EQ(again.exitCode, 0) << again.out.toStdString() << again.err.toStdString();
        EXPECT_TRUE(again.out.contains("Enviadas 0") && again.out.contains("2 ya enviadas"))
            << again.out.toStdString() << again.err.toStdString();
    }
    EXPECT_EQ(server.messages().size(), 2);
}

// A wrong password or a certificate nobody accepted stops the run at the first message with
// the reason, nothing is sent and the outbox keeps the card for the next run.
TEST_F(MailBatch, StopsOnWrongPasswordOrUnverifiedCertificate)
{
    LocalSmtpServer server;
    ASSERT_TRUE(server.start(serverDir.path(), { "--tls", "--auth", "n0call:bien" }));
    writeLog(
        AdifRecord("EA1ABC", "ea1abc@example.org") + AdifRecord("EA2BBB", "ea2bbb@example.org"));
    const QStringList smtp { "--smtp", server.address(), "--smtp-user", "n0call" };
    struct Case {
        const char* what;
        QStringList options;
        QString password;
        QString reason;
    };
    const Case cases[] = {
        { "wrong password", smtp + QStringList { "--smtp-ca", server.certificate() }, "mal",
            "usuario o la contraseña" },
        { "self-signed certificate not accepted", smtp, "bien", "certificado" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const BatchRun run = batch("--email", c.options, c.password);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.out.contains("Enviadas 0") && run.out.contains("2 en cola")
            && run.out.contains(c.reason))
            << run.out.toStdString() << run.err.toStdString();
        EXPECT_TRUE(server.messages().isEmpty());
    }
    const BatchRun good
        = batch("--email-only", smtp + QStringList { "--smtp-ca", server.certificate() }, "bien");
    EXPECT_EQ(good.exitCode, 0) << good.out.toStdString() << good.err.toStdString();
    EXPECT_EQ(server.messages().size(), 2);
}

// A server that offers no STARTTLS, and one that is not there: the user reads what to change
// in Spanish, not curl's English, and the cards stay in the outbox.
TEST_F(MailBatch, SaysWhyTheServerCannotBeReached)
{
    LocalSmtpServer plain;
    ASSERT_TRUE(plain.start(serverDir.path(), {}));
    writeLog(AdifRecord("EA1ABC", "ea1abc@example.org"));
    const BatchRun noTls = batch("--email", { "--smtp", plain.address() });
    EXPECT_EQ(noTls.exitCode, 1);
    EXPECT_TRUE(noTls.out.contains("1 en cola")) << noTls.out.toStdString();
    EXPECT_TRUE(noTls.out.contains(
        "El servidor 127.0.0.1 no ofrece conexión segura con STARTTLS en el puerto"))
        << noTls.out.toStdString() << noTls.err.toStdString();

    // A port nobody listens on (the one the server above had, once it is gone), tried with
    // "Probar" (a batch would wait for it a while before keeping the cards queued): a refusal
    // to try again later, said in Spanish.
    MailSettings settings = DefaultMailSettings();
    settings.host = "127.0.0.1";
    settings.port = plain.address().section(':', 1).toInt();
    settings.security = MailSecurity::None;
    settings.from = "n0call@example.com";
    plain.stop();
    const SendResult nobody = SendTestMessage(settings, {});
    EXPECT_EQ(nobody.outcome, SendOutcome::Temporary);
    EXPECT_EQ(nobody.reason,
        QString("no se pudo conectar con el servidor 127.0.0.1 en el puerto %1 (¿está en marcha "
                "y es ese su puerto?)")
            .arg(settings.port));
}

// A 451 is tried again until the server takes the message; a 550 for one address marks that
// card failed with the server's reason and the others still go.
TEST_F(MailBatch, RetriesTemporaryRefusalsAndReportsPermanentOnes)
{
    LocalSmtpServer server;
    ASSERT_TRUE(server.start(
        serverDir.path(), { "--temporary-failures", "2", "--reject", "nobody@example.org" }));
    writeLog(AdifRecord("EA1ABC", "ea1abc@example.org") + AdifRecord("EA2BBB", "nobody@example.org")
        + AdifRecord("EA3CCC", "ea3ccc@example.org"));
    const BatchRun run
        = batch("--email", { "--smtp", server.address(), "--smtp-security", "none" });
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(
        run.out.contains(QStringLiteral("Enviadas 2 · 1 rechazada: EA2BBB <nobody@example.org>: "))
        && run.out.contains(QStringLiteral("550 5.1.1 Buzón inexistente")))
        << run.out.toStdString() << run.err.toStdString();
    const QStringList messages = server.messages();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(ReadBytes(QString(messages[0]).replace(".eml", ".rcpt")), "ea1abc@example.org");

    // The failed card is not sent again by a run that has nothing new: it is queued only
    // when its contact is queued again.
    const BatchRun none
        = batch("--email-only", { "--smtp", server.address(), "--smtp-security", "none" });
    EXPECT_EQ(server.messages().size(), 2);
    EXPECT_TRUE(none.out.contains("2 ya enviadas")) << none.out.toStdString();

    // No encryption only towards this machine.
    const BatchRun remote
        = batch("--email-only", { "--smtp", "192.0.2.1:25", "--smtp-security", "none" });
    EXPECT_EQ(remote.exitCode, 1);
    EXPECT_TRUE(remote.err.contains("127.0.0.1")) << remote.err.toStdString();
}

// A server that drops the connection in the middle of a message: what it took stays sent,
// the dropped message goes again on a new connection, and nothing goes twice.
TEST_F(MailBatch, DroppedConnectionLosesNothing)
{
    LocalSmtpServer server;
    ASSERT_TRUE(server.start(serverDir.path(), { "--drop-at", "3" }));
    QByteArray log;
    for (int i = 0; i < 5; ++i)
        log += AdifRecord(
            QStringLiteral("EA%1ABC").arg(i), QStringLiteral("ea%1@example.org").arg(i));
    writeLog(log);
    const BatchRun run
        = batch("--email", { "--smtp", server.address(), "--smtp-security", "none" });
    EXPECT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
    QStringList recipients;
    for (const QString& eml : server.messages())
        recipients.append(QString::fromUtf8(ReadBytes(QString(eml).replace(".eml", ".rcpt"))));
    recipients.sort();
    EXPECT_EQ(recipients,
        QStringList({ "ea0@example.org", "ea1@example.org", "ea2@example.org", "ea3@example.org",
            "ea4@example.org" }));
}

// zavazo-batch --email killed with SIGKILL in the middle of its sending: the next run sends
// every card that had not gone, at most one twice, and a copy carries the first one's
// Message-ID.
TEST_F(MailBatch, KilledRunResumesWithoutLosingCards)
{
    LocalSmtpServer server;
    ASSERT_TRUE(server.start(serverDir.path(), { "--pause", "150" }));
    constexpr int kContacts = 12;
    QByteArray log;
    for (int i = 0; i < kContacts; ++i)
        log += AdifRecord(
            QStringLiteral("EA%1ABC").arg(i), QStringLiteral("ea%1@example.org").arg(i));
    writeLog(log);
    const QStringList smtp { "--smtp", server.address(), "--smtp-security", "none" };

    QProcess killed;
    prepare(killed, {});
    killed.start(ZAVAZO_BATCH_EXE, batchArguments("--email", smtp));
    QElapsedTimer timer;
    timer.start();
    while (server.messages().size() < 4 && timer.elapsed() < 60000)
        QThread::msleep(20);
    ASSERT_GE(server.messages().size(), 4);
    ::kill(static_cast<pid_t>(killed.processId()), SIGKILL);
    killed.waitForFinished(10000);
    ASSERT_LT(server.messages().size(), kContacts) << "the run ended before it was killed";

    const BatchRun resumed = batch("--email", smtp);
    EXPECT_EQ(resumed.exitCode, 0) << resumed.out.toStdString() << resumed.err.toStdString();

    QMap<QString, QStringList> idsByRecipient;
    for (const QString& eml : server.messages()) {
        const QString to = QString::fromUtf8(ReadBytes(QString(eml).replace(".eml", ".rcpt")));
        idsByRecipient[to].append(DumpMessage(eml)["messageId"].toString());
    }
    EXPECT_EQ(idsByRecipient.size(), kContacts);
    int copies = 0;
    for (const auto& [to, ids] : idsByRecipient.asKeyValueRange()) {
        copies += static_cast<int>(ids.size()) - 1;
        for (const QString& id : ids)
            EXPECT_EQ(id, ids.front()) << to.toStdString();
    }
    EXPECT_LE(copies, 1);

    // The contacts the killed run sent reach the logger too: the next run's ADIF has them.
    QSet<QString> reported;
    for (const QString& name :
        QDir(home.folder().outputFolder()).entryList({ "QSLs_enviadas_*.adi" })) {
        const AdifImport imported = ImportAdifFile(card(name));
        for (const LogEntry& entry : imported.log.entries)
            reported.insert(entry[LogField::Call]);
    }
    EXPECT_EQ(reported.size(), kContacts);
}

} // namespace
