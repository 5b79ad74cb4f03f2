#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <vector>

#include "mail/MailMessage.h"

namespace zavazo {

enum class OutboxState { Queued, Sent, Failed };

// One card on its way: whom to, which file, and what the message says of its contacts.
struct OutboxCard {
    qint64 id = 0;
    // The card's contacts, each as CardContactComment gives it, one a line: one row per card.
    // An outbox of an earlier version holds one row per contact, keyed the same way.
    QByteArray contact;
    QString address;
    QString cardPath;
    // The card's first contact (the one its name and the message's templates go by)...
    MailContact details;
    // ... and the others on the same card, in the card's order.
    std::vector<MailContact> more;
    QString messageId;
    QDateTime queued;
    OutboxState state = OutboxState::Queued;
    QString reason;
    QDateTime sent;
};

enum class QueueOutcome { Queued, AlreadySent };

// The cards to mail, kept in an SQLite file (WAL) through Qt SQL. Every card is written (and
// synced) before anything is sent, and a card is marked sent in its own transaction only
// after the server took its message, so a process killed at any moment loses nothing and at
// worst sends the one message in flight again, under the same Message-ID. Marks are not
// synced one by one: after a power cut the last few may be lost and those messages go again.
class Outbox {
public:
    Outbox();
    ~Outbox();
    Outbox(const Outbox&) = delete;
    Outbox& operator=(const Outbox&) = delete;

    // Opens (making it when missing) the outbox file; false with the reason in *error.
    bool open(const QString& path, QString* error);

    // Puts the card in the queue, with a Message-ID of its own. A contact already queued
    // keeps its row and Message-ID (its address and card are brought up to date); one that
    // failed is queued again; one already sent is left alone unless `resend`. The sender's
    // address `from` gives the Message-ID its domain.
    bool queue(
        OutboxCard& card, const QString& from, bool resend, QueueOutcome* outcome, QString* error);
    // Several cards in one transaction (one sync for a whole batch).
    bool queueAll(std::vector<OutboxCard>& cards, const QString& from, bool resend,
        std::vector<QueueOutcome>* outcomes, QString* error);

    // The queued cards, oldest first.
    std::vector<OutboxCard> queued(QString* error) const;
    std::vector<OutboxCard> all(QString* error) const;

    bool markSent(qint64 id, const QDateTime& when, QString* error);

    // Sent cards no sent-contacts ADIF holds yet: those of this run, and those of a run that
    // was killed before it wrote its ADIF.
    std::vector<OutboxCard> unreported(QString* error) const;
    bool markReported(const std::vector<OutboxCard>& cards, QString* error);
    bool markFailed(qint64 id, const QString& reason, QString* error);

private:
    bool queueOne(
        OutboxCard& card, const QString& from, bool resend, QueueOutcome* outcome, QString* error);
    std::vector<OutboxCard> select(const QString& where, QString* error) const;

    QString m_connection;
};

// The program folder's outbox: "CorreoSaliente.sqlite".
QString OutboxFileName();

} // namespace zavazo
