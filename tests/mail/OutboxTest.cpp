#include <gtest/gtest.h>

#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "TestSupport.h"
#include "mail/MailDelivery.h"
#include "mail/Outbox.h"
#include "mail/PasswordStore.h"
#include "qso/AdifReader.h"

using namespace zavazo;
using namespace zavazo::test;

namespace {

OutboxCard Card(const QString& call, const QString& address)
{
    OutboxCard c;
    c.contact = ("ZAVAZO-QSO:1;" + call + ";02/01/2024;12:34;20m;SSB").toUtf8();
    c.address = address;
    c.cardPath = "/cards/" + call + ".jpg";
    c.details = { call, "20240102", "1234", "20m", "SSB", "N0CALL", "Núñez" };
    return c;
}

QueueOutcome Queue(Outbox& outbox, OutboxCard c, bool resend = false)
{
    QueueOutcome outcome {};
    QString error;
    EXPECT_TRUE(outbox.queue(c, "n0call@example.com", resend, &outcome, &error))
        << error.toStdString();
    return outcome;
}

// The outbox is a file: what one run queued or marked, the next run (a new process after a
// crash) finds as it was, and a contact goes once unless sent again on purpose.
TEST(Outbox, KeepsEachContactOnceAcrossRuns)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("outbox.sqlite");
    QString error;
    QString firstId;
    {
        Outbox outbox;
        ASSERT_TRUE(outbox.open(path, &error)) << error.toStdString();
        EXPECT_EQ(Queue(outbox, Card("EA1ABC", "a@example.org")), QueueOutcome::Queued);
        EXPECT_EQ(Queue(outbox, Card("K1XYZ", "k@example.org")), QueueOutcome::Queued);
        const auto queued = outbox.queued(&error);
        ASSERT_EQ(queued.size(), 2u);
        firstId = queued[0].messageId;
        EXPECT_EQ(queued[0].details.name, QStringLiteral("Núñez"));
    }
    Outbox outbox;
    ASSERT_TRUE(outbox.open(path, &error)) << error.toStdString();
    auto queued = outbox.queued(&error);
    ASSERT_EQ(queued.size(), 2u);
    // Queued again while still waiting: same row, same Message-ID, the new address.
    EXPECT_EQ(Queue(outbox, Card("EA1ABC", "new@example.org")), QueueOutcome::Queued);
    queued = outbox.queued(&error);
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_EQ(queued[0].messageId, firstId);
    EXPECT_EQ(queued[0].address, "new@example.org");

    ASSERT_TRUE(outbox.markSent(queued[0].id, QDateTime::currentDateTimeUtc(), &error));
    ASSERT_TRUE(outbox.markFailed(queued[1].id, "550 no such user", &error));
    EXPECT_TRUE(outbox.queued(&error).empty());
    EXPECT_EQ(Queue(outbox, Card("EA1ABC", "new@example.org")), QueueOutcome::AlreadySent);
    EXPECT_TRUE(outbox.queued(&error).empty());
    // A failed one may go again (the address may have been mended); a sent one only when asked,
    // as a new message.
    EXPECT_EQ(Queue(outbox, Card("K1XYZ", "k2@example.org")), QueueOutcome::Queued);
    EXPECT_EQ(Queue(outbox, Card("EA1ABC", "new@example.org"), true), QueueOutcome::Queued);
    queued = outbox.queued(&error);
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_NE(queued[0].messageId, firstId);
    EXPECT_TRUE(queued[1].reason.isEmpty());
}

// An outbox written by the version with one row per contact (no column for a card's other
// contacts) opens, keeps its queued card, takes cards of several contacts beside it, and the
// logger's ADIF lists every contact of every sent card.
TEST(Outbox, OpensAnOutboxOfOneRowPerContactAndKeepsEveryContactOfACard)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("outbox.sqlite");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "old-outbox");
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec(
            "CREATE TABLE cards (id INTEGER PRIMARY KEY, contact BLOB NOT NULL UNIQUE,"
            " address TEXT NOT NULL, card TEXT NOT NULL, call TEXT, date TEXT, time TEXT,"
            " band TEXT, mode TEXT, station TEXT, name TEXT, message_id TEXT NOT NULL,"
            " queued TEXT NOT NULL, state TEXT NOT NULL, reason TEXT NOT NULL DEFAULT '',"
            " sent TEXT NOT NULL DEFAULT '', reported INTEGER NOT NULL DEFAULT 0)"));
        ASSERT_TRUE(query.exec("INSERT INTO cards (contact, address, card, call, date, time, "
                               "band, mode, station, name, message_id, queued, state) VALUES "
                               "('ZAVAZO-QSO:1;K1XYZ;02/01/2024;12:34;20m;SSB', 'k@example.org', "
                               "'/cards/K1XYZ.jpg', 'K1XYZ', '20240102', '1234', '20m', 'SSB', "
                               "'N0CALL', '', '<old@example.com>', '2024-01-02T12:00:00.000Z', "
                               "'cola')"));
        db.close();
    }
    QSqlDatabase::removeDatabase("old-outbox");

    Outbox outbox;
    QString error;
    ASSERT_TRUE(outbox.open(path, &error)) << error.toStdString();
    OutboxCard grouped = Card("EA1ABC", "a@example.org");
    grouped.contact += "\nZAVAZO-QSO:1;EA1ABC;03/01/2024;08:00;40m;CW";
    grouped.more.push_back({ "EA1ABC", "20240103", "0800", "40m", "CW", "N0CALL", "Núñez" });
    EXPECT_EQ(Queue(outbox, grouped), QueueOutcome::Queued);
    std::vector<OutboxCard> queued = outbox.queued(&error);
    ASSERT_EQ(queued.size(), 2u) << error.toStdString();
    EXPECT_EQ(queued[0].details.call, "K1XYZ");
    EXPECT_EQ(queued[0].messageId, "<old@example.com>");
    EXPECT_TRUE(queued[0].more.empty());
    ASSERT_EQ(queued[1].more.size(), 1u);
    EXPECT_EQ(queued[1].more[0].time, "0800");
    EXPECT_EQ(queued[1].more[0].name, QStringLiteral("Núñez"));
    // The card of one contact, of the first contact alone, is another card.
    EXPECT_EQ(Queue(outbox, Card("EA1ABC", "a@example.org")), QueueOutcome::Queued);

    for (const OutboxCard& c : queued)
        ASSERT_TRUE(outbox.markSent(c.id, QDateTime::currentDateTimeUtc(), &error));
    EXPECT_EQ(Queue(outbox, grouped), QueueOutcome::AlreadySent);
    QString adif;
    ASSERT_TRUE(ReportSentCards(outbox, dir.path(), &adif, &error)) << error.toStdString();
    const AdifLog log = ReadAdif(ReadBytes(adif));
    ASSERT_EQ(log.entries.size(), 3u);
    EXPECT_EQ(log.entries[0][LogField::Call], "K1XYZ");
    EXPECT_EQ(log.entries[1][LogField::Date], "20240102");
    EXPECT_EQ(log.entries[2][LogField::Date], "20240103");
    EXPECT_EQ(log.entries[2][LogField::Mode], "CW");
}

TEST(SentAdif, IsReadBackByTheProgramsOwnReader)
{
    QTemporaryDir dir;
    std::vector<OutboxCard> sent { Card("EA1ABC", "a@example.org"),
        Card("K1XYZ/P", "k@example.org") };
    sent[1].details.mode = "FT8";
    sent[1].details.time = "235959";
    QString path;
    QString error;
    ASSERT_TRUE(WriteSentAdif(sent, dir.path(), &path, &error)) << error.toStdString();
    ASSERT_TRUE(path.startsWith(dir.path() + "/QSLs_enviadas_"));
    const QByteArray bytes = ReadBytes(path);
    const AdifLog log = ReadAdif(bytes);
    ASSERT_EQ(log.entries.size(), 2u);
    EXPECT_EQ(log.repairedFields, 0);
    EXPECT_EQ(log.entries[1][LogField::Call], "K1XYZ/P");
    EXPECT_EQ(log.entries[1][LogField::Date], "20240102");
    EXPECT_EQ(log.entries[1][LogField::Time], "235959");
    EXPECT_EQ(log.entries[1][LogField::Mode], "FT8");
    EXPECT_EQ(log.entries[1][LogField::Band], "20M");
    EXPECT_EQ(log.entries[1][LogField::StationCall], "N0CALL");
    EXPECT_EQ(bytes.count("<QSL_SENT:1>Y"), 2);
    EXPECT_EQ(bytes.count("<QSL_SENT_VIA:1>E"), 2);
    EXPECT_EQ(bytes.count("<QSLSDATE:8>"
                  + QDateTime::currentDateTimeUtc().date().toString("yyyyMMdd").toLatin1()),
        2);

    // A second run in the same second keeps the first run's file.
    QString second;
    ASSERT_TRUE(WriteSentAdif(sent, dir.path(), &second, &error));
    EXPECT_NE(second, path);
    EXPECT_EQ(ReadBytes(path), bytes);
}

} // namespace

namespace {

// Without a keyring (the tests run without a desktop session) the password goes to a file
// only its user may read, and comes back from it.
TEST(PasswordStore, FallsBackToAFileOnlyTheUserReads)
{
    TempProgramFolder home;
    const ProgramFolder& folder = home.folder();
    const QString account = PasswordAccount("n0call", "smtp.example.org");
    PasswordPlace place {};
    QString error;
    ASSERT_TRUE(StorePassword(folder, account, QStringLiteral("clave ñ\\:"), &place, &error))
        << error.toStdString();
    EXPECT_EQ(ReadPassword(folder, account, &place), QStringLiteral("clave ñ\\:"));
    if (place == PasswordPlace::Keyring)
        GTEST_SKIP() << "a keyring answered";
    const QFileInfo file(home.path("miCorreo.clave"));
    ASSERT_TRUE(file.exists());
    EXPECT_EQ(file.permissions()
            & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
        QFileDevice::Permissions());
    EXPECT_TRUE(
        ReadPassword(folder, PasswordAccount("other", "smtp.example.org"), &place).isEmpty());
    EXPECT_TRUE(PasswordPlaceText(folder, PasswordPlace::File).contains("miCorreo.clave"));
}

} // namespace
