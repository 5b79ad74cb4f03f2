/*
 * Queues live cards for mail and sends them. contactsDecoded holds each contact that is to be made
 * and has a non-blank address, keyed by the CardContactComment of its record. cardsMade matches
 * each written card path against those keys with CardHoldsContact, turns the first match into an
 * OutboxCard, and drops that contact from the waiting set. Delivery is scheduled on a zero-delay
 * timer, so several batches that arrive before the event loop runs again lead to one sending.
 * start must succeed before cards arrive, because cardsMade and deliver use m_outbox and m_sender.
 * Problems are printed to standard error.
 */
#include "app/LiveMailer.h"

#include <QFileInfo>
#include <QTimer>

#include <cstdio>

#include "mail/MailDelivery.h"
#include "mail/MailMessage.h"
#include "mail/Outbox.h"
#include "mail/SmtpSender.h"
#include "qso/CardContact.h"

namespace zavazo {

LiveMailer::LiveMailer(ProgramFolder folder)
    : m_folder(std::move(folder))
{
}

LiveMailer::~LiveMailer() = default;

// The settings and password come first, then the outbox and the sender built from them. deliver
// runs at once, so cards left queued earlier go before any new ones.
bool LiveMailer::start(const MailCommandOptions& options, QString* error)
{
    QString password;
    if (!MailSettingsForCommand(m_folder, options, &m_settings, &password, error))
        return false;
    m_outbox = std::make_unique<Outbox>();
    if (!m_outbox->open(m_folder.file(OutboxFileName()), error))
        return false;
    m_sender = std::make_unique<SmtpSender>(ServerFrom(m_settings, password));
    deliver();
    return true;
}

void LiveMailer::contactsDecoded(const LiveDecode& decode)
{
    for (const LiveContact& contact : decode.contacts) {
        // Contacts that are not to be made, or whose address is blank, are never held, so their
        // cards are never mailed.
        if (contact.action != LiveAction::Make || contact.email.trimmed().isEmpty())
            continue;
        if (!IsSafeAddress(contact.email.trimmed())) {
            std::fprintf(stderr, "Dirección no válida, no se envía: %s: %s\n",
                contact.record.CallSign.toUtf8().constData(), contact.email.toUtf8().constData());
            continue;
        }
        // A second contact with the same key replaces the first one in the hash.
        m_waiting.insert(CardContactComment(contact.record), contact);
    }
}

void LiveMailer::cardsMade(const QStringList& paths)
{
    std::vector<OutboxCard> cards;
    for (const QString& path : paths) {
        // At most one waiting contact goes per path: the break stops at the first key the card
        // holds, right after that entry is erased.
        for (auto it = m_waiting.begin(); it != m_waiting.end(); ++it) {
            if (!CardHoldsContact(path, it.key()))
                continue;
            const LiveContact& contact = it.value();
            OutboxCard card;
            card.contact = it.key();
            card.address = contact.email.trimmed();
            card.cardPath = path;
            card.details = MailContactFromRecord(contact.record, contact.stationCall, contact.name);
            cards.push_back(std::move(card));
            m_waiting.erase(it);
            break;
        }
    }
    if (cards.empty())
        return;
    std::vector<QueueOutcome> outcomes;
    QString error;
    if (!m_outbox->queueAll(cards, m_settings.from, false, &outcomes, &error)) {
        std::fprintf(stderr, "%s\n", error.toUtf8().constData());
        return;
    }
    // Cards of one burst go together, once the listener has nothing else to do.
    if (!m_deliveryDue) {
        // The flag keeps a later burst from scheduling a second delivery before the pending one
        // has run.
        m_deliveryDue = true;
        QTimer::singleShot(0, this, &LiveMailer::deliver);
    }
}

void LiveMailer::deliver()
{
    m_deliveryDue = false;
    DeliveryOptions options;
    options.perMinute = m_settings.perMinute;
    const DeliveryResult delivered = DeliverQueued(*m_outbox, *m_sender, m_settings, options);
    // When nothing was sent, rejected or stopped, there is nothing to report, and no ADIF is
    // written.
    if (delivered.sent == 0 && delivered.rejections.isEmpty() && delivered.stopReason.isEmpty())
        return;
    for (const QString& rejection : delivered.rejections)
        std::fprintf(stderr, "Rechazada %s\n", rejection.toUtf8().constData());
    QString adif;
    QString error;
    if (!ReportSentCards(*m_outbox, m_folder.outputFolder(), &adif, &error))
        std::fprintf(stderr, "No se pudo escribir el ADIF de las enviadas: %s\n",
            error.toUtf8().constData());
    std::fprintf(stderr, "%s\n", DeliverySummary({}, delivered).toUtf8().constData());
}

} // namespace zavazo
