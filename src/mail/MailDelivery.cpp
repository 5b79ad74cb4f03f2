/*
 * Turns a log's entries into outbox messages, sends them, and reports what was sent. QueueLogCards
 * groups entries onto cards with BatchCards and finds each card's address and file. It then queues
 * every card in one outbox call. DeliverQueued later reads the queued cards and builds each
 * message with MessageForCard. It sends them through SmtpSender with pacing and retries, recording
 * each outcome in the outbox. ReportSentCards writes the ADIF of sent cards not yet reported and
 * marks them reported, and DeliverySummary folds both results into one text. The outbox is the
 * shared state, so queueing must come before delivery and delivery before reporting.
 */
#include "mail/MailDelivery.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include "files/AtomicSave.h"
#include "mail/SmtpSender.h"
#include "qso/CardContact.h"

namespace zavazo {

namespace {

// Waits `ms`, asking for an abort every tenth of a second; true when one came.
bool WaitAbortable(int ms, const DeliveryOptions& options)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        if (options.abortRequested && options.abortRequested())
            return true;
        // Each sleep is capped at 100 ms and at the time left, so an abort is noticed quickly and
        // the wait does not overshoot. For example, 250 ms sleeps 100, 100, then 50. A wait of 0
        // or less returns false without asking.
        QThread::msleep(static_cast<unsigned long>(std::min<qint64>(100, ms - timer.elapsed())));
    }
    return false;
}

void AddField(QByteArray& out, const char* name, const QString& value)
{
    // For example, "Peña" gives "<NAME:5>Peña " because ñ takes two UTF-8 bytes.
    const QByteArray bytes = value.toUtf8();
    // The length counts bytes, as readers of the format count them.
    out += '<' + QByteArray(name) + ':' + QByteArray::number(bytes.size()) + '>' + bytes + ' ';
}

QString Plural(int n, const char* one, const char* many)
{
    // Only exactly 1 takes the singular, so 0 gives "0 rechazadas".
    return QStringLiteral("%1 %2").arg(n).arg(QString::fromUtf8(n == 1 ? one : many));
}

} // namespace

QString CardOfContacts(const QString& folder, LogKind kind, const std::vector<LogEntry>& card)
{
    // `card` must not be empty, because card[0] is read to name it.
    std::vector<QsoRecord> records;
    for (const LogEntry& entry : card)
        records.push_back(RecordFromEntry(kind, entry));
    const QByteArray comment = CardContactsComment(records);
    // The name comes from the first contact, and the comment from all records. The file at that
    // name must then hold this comment, or "" is returned. So a file of other contacts that has
    // the same name is not taken.
    const QString name = ChooseCardName(folder, CardNameFor(kind, card[0]), comment);
    const QString path = folder + u'/' + name;
    return CardHoldsContact(path, comment) ? path : QString();
}

QString CardOfEntry(const QString& folder, LogKind kind, const LogEntry& entry)
{
    return CardOfContacts(folder, kind, { entry });
}

MailQueueResult QueueLogCards(Outbox& outbox, const LogEntries& entries, LogKind kind,
    const QString& folder, const QString& stationCall, const QString& from, bool resend,
    int contactsPerCard)
{
    MailQueueResult result;
    std::vector<OutboxCard> cards;
    const BatchCards groups(entries, contactsPerCard);
    for (std::size_t g = 0; g < groups.size(); ++g) {
        std::vector<LogEntry> contacts;
        // groups.entry(g, k) is an index into `entries`, in the card's order.
        for (std::size_t k = 0; k < groups.contacts(g); ++k)
            contacts.push_back(entries[groups.entry(g, k)]);
        const LogEntry& first = contacts.front();
        const QString call = first[LogField::Call];
        // The contacts of a card share the worked call, so they are one person: a log that
        // gives them different addresses (or one only on a later contact) is taken at its
        // first address, in the card's order.
        QString address;
        for (const LogEntry& entry : contacts) {
            address = entry[LogField::Email].trimmed();
            if (!address.isEmpty())
                break;
        }
        // Each skipped card goes into exactly one list. A missing address is checked first, then
        // an unsafe one, and only then whether the card file exists.
        if (address.isEmpty()) {
            result.withoutEmail.append(call);
            continue;
        }
        if (!IsSafeAddress(address)) {
            result.badAddresses.append(call + QStringLiteral(": ") + address);
            continue;
        }
        OutboxCard card;
        card.cardPath = CardOfContacts(folder, kind, contacts);
        if (card.cardPath.isEmpty()) {
            result.withoutCard.append(call);
            continue;
        }
        card.address = address;
        for (const LogEntry& entry : contacts) {
            const QsoRecord record = RecordFromEntry(kind, entry);
            // The whole list is the key, even when the card itself keeps only the first
            // contact's comment: another card of the same first contact is another message.
            if (!card.contact.isEmpty())
                card.contact += '\n';
            card.contact += CardContactComment(record);
            const QString station = entry[LogField::StationCall].trimmed();
            // A contact's own station call wins over the design's `stationCall`. The first contact
            // fills `details`, and the others go to `more` in order. The test `&entry == &first`
            // works because `first` refers to the element of `contacts` that this loop visits by
            // reference.
            MailContact details { entry[LogField::Call], entry[LogField::Date],
                entry[LogField::Time], record.Band, record.Mode,
                station.isEmpty() ? stationCall : station, entry[LogField::Name] };
            if (&entry == &first)
                card.details = std::move(details);
            else
                card.more.push_back(std::move(details));
        }
        cards.push_back(std::move(card));
    }
    std::vector<QueueOutcome> outcomes;
    // When queueAll fails, result.error holds the reason. The queued and alreadySent counts stay
    // 0, but the lists of skipped cards stay filled.
    if (!outbox.queueAll(cards, from, resend, &outcomes, &result.error))
        return result;
    for (QueueOutcome outcome : outcomes)
        ++(outcome == QueueOutcome::Queued ? result.queued : result.alreadySent);
    return result;
}

QByteArray MessageForCard(
    const OutboxCard& card, const MailSettings& settings, const QByteArray& jpeg)
{
    OutgoingMessage message;
    message.fromAddress = settings.from;
    message.fromName = card.details.stationCall;
    message.toAddress = card.address;
    // For example, name "Ana" and call "EA1ABC" give "Ana (EA1ABC)". Without a name, the call
    // alone is used.
    message.toName = card.details.name.isEmpty()
        ? card.details.call
        : card.details.name + QStringLiteral(" (") + card.details.call + u')';
    message.subject = FillTemplate(settings.subjectTemplate, card.details);
    message.body = FillTemplate(settings.bodyTemplate, card.details);
    message.attachmentName = QFileInfo(card.cardPath).fileName();
    message.attachment = jpeg;
    // The Message-ID and date come from the outbox card rather than the clock, so a card built
    // again gets the same values.
    message.messageId = card.messageId;
    message.date = card.queued;
    return BuildMessage(message);
}

DeliveryResult DeliverQueued(Outbox& outbox, SmtpSender& sender, const MailSettings& settings,
    const DeliveryOptions& options)
{
    DeliveryResult result;
    QString error;
    const std::vector<OutboxCard> cards = outbox.queued(&error);
    // A failed outbox read ends the run before anything is sent, with `waiting` left at 0.
    if (!error.isEmpty()) {
        result.stopReason = error;
        return result;
    }
    const int total = static_cast<int>(cards.size());
    // For example, 20 per minute spaces sends 3000 ms apart. The division is integer, so a rate
    // above 60000 gives 0, which means no spacing.
    const int spacingMs = options.perMinute > 0 ? 60000 / options.perMinute : 0;
    QElapsedTimer sinceLast;
    int done = 0;
    for (const OutboxCard& card : cards) {
        if (options.abortRequested && options.abortRequested()) {
            result.aborted = true;
            break;
        }
        QFile file(card.cardPath);
        // An unreadable card file fails for good: the card is marked failed and counted in `done`.
        // No progress call is made for it.
        if (!file.open(QIODevice::ReadOnly)) {
            const QString reason = QStringLiteral("No se puede leer la QSL %1: %2")
                                       .arg(card.cardPath, file.errorString());
            result.rejections.append(card.details.call + QStringLiteral(": ") + reason);
            if (!outbox.markFailed(card.id, reason, &error)) {
                result.stopReason = error;
                break;
            }
            ++done;
            continue;
        }
        const QByteArray message = MessageForCard(card, settings, file.readAll());
        SendResult sent;
        int waitMs = options.firstWaitMs;
        // The spacing wait comes before every attempt, retries included, because sinceLast
        // restarts at each send. With 5 attempts and firstWaitMs 1000, the backoff waits between
        // tries are 1000, 2000, 4000 and 8000 ms.
        for (int attempt = 1;; ++attempt) {
            if (spacingMs > 0 && sinceLast.isValid() && sinceLast.elapsed() < spacingMs
                && WaitAbortable(static_cast<int>(spacingMs - sinceLast.elapsed()), options)) {
                result.aborted = true;
                break;
            }
            sinceLast.start();
            sent = sender.send(settings.from, card.address, message);
            if (sent.outcome != SendOutcome::Temporary || attempt >= options.attempts)
                break;
            if (WaitAbortable(waitMs, options)) {
                result.aborted = true;
                break;
            }
            waitMs *= 2;
        }
        // A card interrupted during a wait is left unmarked, so it stays queued for a later run.
        if (result.aborted)
            break;
        if (sent.outcome == SendOutcome::Sent) {
            const QDateTime now = QDateTime::currentDateTimeUtc();
            // The card goes into the result only after the outbox records it as sent. A failed
            // mark stops the run.
            if (!outbox.markSent(card.id, now, &error)) {
                result.stopReason = error;
                break;
            }
            // The copy carries the new state and send time, so the caller can write the ADIF
            // without reading the outbox again.
            OutboxCard done = card;
            done.state = OutboxState::Sent;
            done.sent = now;
            result.sentCards.push_back(std::move(done));
            ++result.sent;
        } else if (sent.outcome == SendOutcome::Rejected) {
            if (!outbox.markFailed(card.id, sent.reason, &error)) {
                result.stopReason = error;
                break;
            }
            result.rejections.append(
                QStringLiteral("%1 <%2>: %3").arg(card.details.call, card.address, sent.reason));
        } else if (sent.outcome == SendOutcome::Stop) {
            result.stopReason = sent.reason;
            break;
        } else {
            result.stopReason
                = QStringLiteral("El servidor no acepta mensajes ahora: %1").arg(sent.reason);
            break;
        }
        ++done;
        if (options.progress)
            options.progress(done, total, card.details.call);
    }
    // `waiting` is read again from the outbox, so it counts cards left behind by aborts, stops and
    // temporary refusals.
    result.waiting = static_cast<int>(outbox.queued(&error).size());
    return result;
}

MailContact MailContactFromRecord(
    const QsoRecord& record, const QString& stationCall, const QString& name)
{
    QString date = record.Date;
    // A date that does not parse as DD/MM/YYYY is kept as it is. The time only loses its colons,
    // so "14:30" becomes "1430".
    if (const QDate parsed = QDate::fromString(record.Date, QStringLiteral("dd/MM/yyyy"));
        parsed.isValid())
        date = parsed.toString(QStringLiteral("yyyyMMdd"));
    return { record.CallSign, date, QString(record.Time).remove(u':'), record.Band, record.Mode,
        stationCall, name };
}

SendResult SendTestMessage(const MailSettings& settings, const QString& password)
{
    // A problem in the settings is returned as Stop before any server is contacted.
    if (const QString problem = MailSettingsProblem(settings); !problem.isEmpty())
        return { SendOutcome::Stop, problem, {} };
    const QDateTime now = QDateTime::currentDateTimeUtc();
    OutgoingMessage message;
    message.fromAddress = settings.from;
    // The test goes from the configured sender to that same address, so no outside address is
    // involved.
    message.toAddress = settings.from;
    message.subject = QStringLiteral("Prueba de correo de ZA VAZo");
    message.body = QStringLiteral("Este mensaje prueba el envío de QSLs por e-mail.\n");
    message.messageId = MessageIdFor("prueba", now, settings.from);
    message.date = now;
    SmtpSender sender(ServerFrom(settings, password));
    return sender.send(settings.from, settings.from, BuildMessage(message));
}

QString DeliverySummary(const MailQueueResult& queued, const DeliveryResult& delivered)
{
    QStringList parts;
    parts.append(QStringLiteral("Enviadas %1").arg(delivered.sent));
    if (!queued.withoutEmail.isEmpty())
        parts.append(QStringLiteral("%1 sin e-mail").arg(queued.withoutEmail.size()));
    // This count adds the addresses refused at queue time to the messages the server refused. The
    // reason shown is the first bad address when there is one, otherwise the first server
    // rejection.
    const int rejected = static_cast<int>(delivered.rejections.size() + queued.badAddresses.size());
    if (rejected > 0) {
        const QString first = !queued.badAddresses.isEmpty()
            ? QStringLiteral("dirección no válida (%1)").arg(queued.badAddresses.first())
            : delivered.rejections.first();
        parts.append(Plural(rejected, "rechazada", "rechazadas") + QStringLiteral(": ") + first);
    }
    if (queued.alreadySent > 0)
        parts.append(Plural(queued.alreadySent, "ya enviada", "ya enviadas"));
    if (!queued.withoutCard.isEmpty())
        parts.append(QStringLiteral("%1 sin QSL hecha").arg(queued.withoutCard.size()));
    if (delivered.waiting > 0)
        parts.append(QStringLiteral("%1 en cola").arg(delivered.waiting));
    QString summary = parts.join(QStringLiteral(" · "));
    // A stop reason is reported in place of the interruption when both are set.
    if (!delivered.stopReason.isEmpty())
        summary += QStringLiteral("\nSe detuvo el envío: ") + delivered.stopReason;
    else if (delivered.aborted)
        summary += QStringLiteral("\nEnvío interrumpido");
    return summary;
}

bool WriteSentAdif(
    const std::vector<OutboxCard>& cards, const QString& folder, QString* path, QString* error)
{
    path->clear();
    // Nothing to write returns true with `path` cleared, so callers tell "nothing written" by the
    // empty path.
    if (cards.empty())
        return true;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QByteArray out = "QSLs enviadas por e-mail con ZA VAZo\r\n";
    AddField(out, "ADIF_VER", QStringLiteral("3.1.4"));
    AddField(out, "PROGRAMID", QStringLiteral("ZA VAZo"));
    out += "<EOH>\r\n";
    // Contacts are listed card by card, the first contact then the card's `more` in order. The
    // pointers stay valid because `cards` is not changed here.
    std::vector<std::pair<const OutboxCard*, const MailContact*>> contacts;
    for (const OutboxCard& card : cards) {
        contacts.emplace_back(&card, &card.details);
        for (const MailContact& more : card.more)
            contacts.emplace_back(&card, &more);
    }
    for (const auto& [card, contact] : contacts) {
        const MailContact& c = *contact;
        AddField(out, "CALL", c.call);
        AddField(out, "QSO_DATE", c.date);
        AddField(out, "TIME_ON", c.time);
        AddField(out, "BAND", c.band);
        AddField(out, "MODE", c.mode);
        AddField(out, "STATION_CALLSIGN", c.stationCall);
        AddField(out, "QSL_SENT", QStringLiteral("Y"));
        AddField(out, "QSL_SENT_VIA", QStringLiteral("E"));
        // Every contact of a card takes the card's send time, or the current time when the card
        // has no valid one.
        AddField(out, "QSLSDATE",
            (card->sent.isValid() ? card->sent : now).toUTC().toString(QStringLiteral("yyyyMMdd")));
        out += "<EOR>\r\n";
    }
    const QString base = folder + QStringLiteral("/QSLs_enviadas_")
        + now.toString(QStringLiteral("yyyyMMdd_HHmmss"));
    QString candidate = base + QStringLiteral(".adi");
    // A run in the same second as an existing file gets "_2", then "_3", and so on.
    for (int n = 2; QFileInfo::exists(candidate); ++n)
        candidate = base + QStringLiteral("_%1.adi").arg(n);
    // `path` is set only after the atomic save succeeds.
    if (!SaveFileAtomically(candidate, out, SaveMode::Durable, error))
        return false;
    *path = candidate;
    return true;
}

} // namespace zavazo

namespace zavazo {

bool ReportSentCards(Outbox& outbox, const QString& folder, QString* path, QString* error)
{
    path->clear();
    // `error` is cleared first because unreported() signals failure only through a non-empty error
    // text.
    error->clear();
    const std::vector<OutboxCard> cards = outbox.unreported(error);
    if (!error->isEmpty())
        return false;
    // Cards are marked reported only after their file is saved. With no unreported cards, nothing
    // is written and markReported is given an empty list.
    return WriteSentAdif(cards, folder, path, error) && outbox.markReported(cards, error);
}

} // namespace zavazo
