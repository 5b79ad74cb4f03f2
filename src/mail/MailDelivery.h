#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

#include "mail/MailSettings.h"
#include "mail/Outbox.h"
#include "mail/SmtpSender.h"
#include "qso/BatchEngine.h"
#include "qso/LogEntry.h"

namespace zavazo {

// What queueing a log's cards did, counted in cards (messages); each card is named by the
// call of its first contact.
struct MailQueueResult {
    int queued = 0;
    int alreadySent = 0;
    // Calls of cards none of whose contacts has an address: listed as "sin e-mail", never
    // guessed.
    QStringList withoutEmail;
    // "CALL: address" of addresses that could break a message's headers: refused.
    QStringList badAddresses;
    // Calls whose card is not in the folder (not made, or made of other contacts).
    QStringList withoutCard;
    QString error;
};

// The card of the contacts `card` (in the card's order) in `folder` ("" when there is none):
// the name the batch gives it, or a numbered one, that holds these very contacts.
QString CardOfContacts(const QString& folder, LogKind kind, const std::vector<LogEntry>& card);
// The same for a card of one contact.
QString CardOfEntry(const QString& folder, LogKind kind, const LogEntry& entry);

// Puts the cards of `entries` into the outbox, all in one transaction, before anything is
// sent: the entries are grouped onto cards as the batch groups them (BatchCards with
// `contactsPerCard`), and each card is one message with every contact's details. A contact
// without a station call takes `stationCall` (the design's). A card already sent is not
// queued again unless `resend`.
MailQueueResult QueueLogCards(Outbox& outbox, const LogEntries& entries, LogKind kind,
    const QString& folder, const QString& stationCall, const QString& from, bool resend,
    int contactsPerCard = 1);

struct DeliveryOptions {
    // Messages a minute at most; 0 for no limit.
    int perMinute = 0;
    // Tries of one message against temporary refusals, the waits between them doubling from
    // firstWaitMs.
    int attempts = 5;
    int firstWaitMs = 1000;
    // After each message: messages done, of total, and the call.
    std::function<void(int done, int total, const QString& call)> progress;
    // Asked between messages and during waits; true ends the run, the rest staying queued.
    std::function<bool()> abortRequested;
};

struct DeliveryResult {
    int sent = 0;
    std::vector<OutboxCard> sentCards;
    // "CALL <address>: the server's reason" per message refused for good.
    QStringList rejections;
    // Still queued when the run ended.
    int waiting = 0;
    // Why the run ended before its end (wrong password, refused sender, TLS, a server that
    // stopped answering, the outbox failing); "" when it went through.
    QString stopReason;
    bool aborted = false;
};

// Sends every queued card of the outbox, oldest first. A card is marked sent only once the
// server took its DATA; a permanent refusal marks it failed with the server's reason; a
// temporary one is tried again with growing waits, and leaves it queued when they run out.
DeliveryResult DeliverQueued(Outbox& outbox, SmtpSender& sender, const MailSettings& settings,
    const DeliveryOptions& options);

// The message one card goes as. Its subject and body templates are filled with the card's
// first contact, the one the card is named after.
QByteArray MessageForCard(
    const OutboxCard& card, const MailSettings& settings, const QByteArray& jpeg);

// What a message says of a contact known only as its card prints it (the entry form, the
// live feeds): the date DD/MM/YYYY and time HH:MM made plain again for the logger's ADIF.
MailContact MailContactFromRecord(
    const QsoRecord& record, const QString& stationCall, const QString& name = {});

// The settings window's "Probar": one message without card to the sender's own address.
SendResult SendTestMessage(const MailSettings& settings, const QString& password);

// "Enviadas 37 · 2 sin e-mail · 1 rechazada: <reason>", with what else the run has to say
// (already sent, still queued, why it stopped).
QString DeliverySummary(const MailQueueResult& queued, const DeliveryResult& delivered);

// Writes an ADIF of the sent contacts (every contact of each card) into `folder` for the
// logger to mark them sent ("QSLs_enviadas_<date>_<time>.adi"); nothing when `cards` is empty.
bool WriteSentAdif(
    const std::vector<OutboxCard>& cards, const QString& folder, QString* path, QString* error);

// Writes the ADIF of every sent card the logger has not been given yet (WriteSentAdif) and
// marks them given: those of this run, and those of a run killed before it wrote its ADIF. A
// run killed between the two gives them twice, never not at all.
bool ReportSentCards(Outbox& outbox, const QString& folder, QString* path, QString* error);

} // namespace zavazo
