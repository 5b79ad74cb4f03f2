/*
 * Keeps the queue of card mails in an SQLite table, one row per contact key, through a Qt SQL
 * connection named per Outbox. open must run first: it creates or upgrades the table and sets WAL
 * with relaxed syncing. Cards enter through queueAll, which runs queueOne for each inside one
 * fully synced transaction; queue wraps a single card in it. The sender then reads queued, records
 * results with markSent or markFailed, and unreported with markReported track which sent cards
 * reached the logger's ADIF. States are stored as the texts cola, enviada and fallida.
 */
#include "mail/Outbox.h"

#include <QAtomicInt>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace zavazo {

namespace {

// Counts Outbox objects ever made, so each gets a distinct name in Qt's global registry of
// connections.
QAtomicInt g_connections;

// Any text other than enviada and fallida, cola included, reads as Queued.
OutboxState StateFrom(const QString& name)
{
    if (name == u"enviada")
        return OutboxState::Sent;
    if (name == u"fallida")
        return OutboxState::Failed;
    return OutboxState::Queued;
}

QString TimeText(const QDateTime& when)
{
    // An invalid time is stored as empty text, matching the columns' '' defaults.
    return when.isValid() ? when.toUTC().toString(Qt::ISODateWithMs) : QString();
}

QDateTime TimeFrom(const QString& text)
{
    // Stored times are UTC, so the spec is set to UTC rather than local; empty text stays an
    // invalid time.
    QDateTime when = QDateTime::fromString(text, Qt::ISODateWithMs);
    when.setTimeSpec(Qt::UTC);
    return when;
}

// The contacts of a card after its first, as a JSON array of
// [call, date, time, band, mode, station, name]; "" when there are none.
QString MoreText(const std::vector<MailContact>& more)
{
    if (more.empty())
        return QStringLiteral(""); // not null: the column takes no NULL
    QJsonArray contacts;
    for (const MailContact& c : more) {
        // Each contact is a seven-element array in MailContact's field order, which MoreFrom reads
        // back by position.
        contacts.append(
            QJsonArray { c.call, c.date, c.time, c.band, c.mode, c.stationCall, c.name });
    }
    return QString::fromUtf8(QJsonDocument(contacts).toJson(QJsonDocument::Compact));
}

std::vector<MailContact> MoreFrom(const QString& text)
{
    std::vector<MailContact> more;
    if (text.isEmpty())
        return more;
    // Text that is not a JSON array gives no contacts; a short inner array gives empty strings,
    // since QJsonArray::at out of range returns an undefined value.
    for (const QJsonValue& value : QJsonDocument::fromJson(text.toUtf8()).array()) {
        const QJsonArray c = value.toArray();
        more.push_back({ c.at(0).toString(), c.at(1).toString(), c.at(2).toString(),
            c.at(3).toString(), c.at(4).toString(), c.at(5).toString(), c.at(6).toString() });
    }
    return more;
}

bool QueryFailed(const QSqlQuery& query, QString* error)
{
    // Writes only when error is given and always returns false, so callers can return its result
    // directly.
    if (error)
        *error = QStringLiteral("Error en la bandeja de salida: %1").arg(query.lastError().text());
    return false;
}

} // namespace

QString OutboxFileName()
{
    return QStringLiteral("CorreoSaliente.sqlite");
}

// Only names the connection zavazo-outbox-N; nothing is registered or opened until open.
Outbox::Outbox()
    : m_connection(QStringLiteral("zavazo-outbox-%1").arg(g_connections.fetchAndAddRelaxed(1)))
{
}

Outbox::~Outbox()
{
    {
        // The handle lives in its own block so it is destroyed before removeDatabase, which Qt
        // expects for a connection no longer in use; false keeps database from opening it.
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        if (db.isValid())
            db.close();
    }
    // An Outbox whose open never registered a connection has nothing to remove.
    if (QSqlDatabase::contains(m_connection))
        QSqlDatabase::removeDatabase(m_connection);
}

bool Outbox::open(const QString& path, QString* error)
{
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE"))) {
        *error = QStringLiteral("Falta el controlador SQLite de Qt (paquete libqt6sql6-sqlite)");
        return false;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(path);
    // A lock held by another connection makes queries wait up to 10 seconds before failing.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    if (!db.open()) {
        *error = QStringLiteral("No se puede abrir la bandeja de salida %1: %2")
                     .arg(path, db.lastError().text());
        return false;
    }
    QSqlQuery query(db);
    // WAL: a committed row survives the program being killed at any moment, sync or not.
    // Queueing syncs its commit (FULL) so a queued card survives the machine going down too;
    // a sent or failed mark does not (NORMAL), since a sync per message would make the disk,
    // not the server, set the pace: after a power cut the last marks may be lost and those
    // messages go again, under their Message-IDs.
    for (const char* statement : {
             "PRAGMA journal_mode=WAL",
             "PRAGMA synchronous=NORMAL",
             "CREATE TABLE IF NOT EXISTS cards ("
             " id INTEGER PRIMARY KEY,"
             " contact BLOB NOT NULL UNIQUE,"
             " address TEXT NOT NULL,"
             " card TEXT NOT NULL,"
             " call TEXT, date TEXT, time TEXT, band TEXT, mode TEXT, station TEXT, name TEXT,"
             " message_id TEXT NOT NULL,"
             " queued TEXT NOT NULL,"
             " state TEXT NOT NULL,"
             " reason TEXT NOT NULL DEFAULT '',"
             " sent TEXT NOT NULL DEFAULT '',"
             // Sent and written to a sent-contacts ADIF for the logger.
             " reported INTEGER NOT NULL DEFAULT 0,"
             // The card's other contacts (MoreText); '' for a card of one.
             " more TEXT NOT NULL DEFAULT '')",
         }) {
        // On an existing file the CREATE does nothing and the table keeps its columns.
        if (!query.exec(QString::fromLatin1(statement)))
            return QueryFailed(query, error);
    }
    // An outbox written by a version with one contact per card lacks the column; its rows are
    // cards of one contact and stay as they are.
    if (!query.exec(QStringLiteral("PRAGMA table_info(cards)")))
        return QueryFailed(query, error);
    // table_info gives one row per column, its name in field 1.
    bool hasMore = false;
    while (query.next())
        hasMore = hasMore || query.value(1).toString() == u"more";
    // Only a table missing the column is altered, so open can run on the same file any number of
    // times.
    if (!hasMore
        && !query.exec(
            QStringLiteral("ALTER TABLE cards ADD COLUMN more TEXT NOT NULL DEFAULT ''")))
        return QueryFailed(query, error);
    return true;
}

bool Outbox::queueOne(
    OutboxCard& card, const QString& from, bool resend, QueueOutcome* outcome, QString* error)
{
    // Runs inside the caller's transaction and finds the card by its contact key, which the table
    // keeps unique.
    QSqlDatabase db = QSqlDatabase::database(m_connection);
    QSqlQuery find(db);
    find.prepare(
        QStringLiteral("SELECT id, state, message_id, queued FROM cards WHERE contact = ?"));
    find.addBindValue(card.contact);
    if (!find.exec())
        return QueryFailed(find, error);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QSqlQuery write(db);
    if (find.next()) {
        card.id = find.value(0).toLongLong();
        const OutboxState state = StateFrom(find.value(1).toString());
        // A sent card without resend gets no write; only the outcome reports it.
        if (state == OutboxState::Sent && !resend) {
            *outcome = QueueOutcome::AlreadySent;
            return true;
        }
        // A card still queued keeps its Message-ID; one sent again on purpose, or queued again
        // after failing, is a new message.
        if (state == OutboxState::Queued) {
            // MessageIdFor hashes the queue time, so keeping the stored time keeps the ID, while a
            // new now gives a new one.
            card.messageId = find.value(2).toString();
            card.queued = TimeFrom(find.value(3).toString());
        } else {
            card.queued = now;
            card.messageId = MessageIdFor(card.contact, now, from);
        }
        // The row returns to cola with reason and sent cleared; its id and contact key stay.
        write.prepare(QStringLiteral(
            "UPDATE cards SET address=?, card=?, call=?, date=?, time=?, band=?, mode=?, "
            "station=?, name=?, more=?, message_id=?, queued=?, state='cola', reason='', "
            "sent='' WHERE id=?"));
    } else {
        card.queued = now;
        card.messageId = MessageIdFor(card.contact, now, from);
        write.prepare(QStringLiteral(
            "INSERT INTO cards (address, card, call, date, time, band, mode, station, name, "
            "more, message_id, queued, state, contact) "
            "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,'cola',?)"));
    }
    const MailContact& d = card.details;
    // The first twelve placeholders are the same in UPDATE and INSERT, address through queued,
    // bound in that order.
    for (const QVariant& value :
        { QVariant(card.address), QVariant(card.cardPath), QVariant(d.call), QVariant(d.date),
            QVariant(d.time), QVariant(d.band), QVariant(d.mode), QVariant(d.stationCall),
            QVariant(d.name), QVariant(MoreText(card.more)), QVariant(card.messageId),
            QVariant(TimeText(card.queued)) })
        write.addBindValue(value);
    // The thirteenth is WHERE id in the UPDATE or the contact column in the INSERT; a non-zero
    // card.id selects the row id.
    write.addBindValue(card.id != 0 ? QVariant(card.id) : QVariant(card.contact));
    if (!write.exec())
        return QueryFailed(write, error);
    if (card.id == 0)
        card.id = write.lastInsertId().toLongLong();
    card.state = OutboxState::Queued;
    *outcome = QueueOutcome::Queued;
    return true;
}

bool Outbox::queue(
    OutboxCard& card, const QString& from, bool resend, QueueOutcome* outcome, QString* error)
{
    // A batch of one, so a single card also gets a synced commit; it comes back with its id,
    // Message-ID and state.
    std::vector<OutboxCard> cards { card };
    std::vector<QueueOutcome> outcomes;
    if (!queueAll(cards, from, resend, &outcomes, error))
        return false;
    card = cards.front();
    *outcome = outcomes.front();
    return true;
}

bool Outbox::queueAll(std::vector<OutboxCard>& cards, const QString& from, bool resend,
    std::vector<QueueOutcome>* outcomes, QString* error)
{
    QSqlDatabase db = QSqlDatabase::database(m_connection);
    QSqlQuery pragma(db);
    // FULL makes this transaction's commit synced; the guard restores NORMAL on every return,
    // success or failure, so later marks stay unsynced.
    pragma.exec(QStringLiteral("PRAGMA synchronous=FULL"));
    const auto relaxAgain
        = qScopeGuard([&] { pragma.exec(QStringLiteral("PRAGMA synchronous=NORMAL")); });
    if (!db.transaction()) {
        *error = QStringLiteral("Error en la bandeja de salida: %1").arg(db.lastError().text());
        return false;
    }
    // One outcome per card, in the cards' order.
    outcomes->clear();
    for (OutboxCard& card : cards) {
        QueueOutcome outcome = QueueOutcome::Queued;
        if (!queueOne(card, from, resend, &outcome, error)) {
            // Any failure rolls back the whole batch, so none of its rows reach the table.
            db.rollback();
            return false;
        }
        outcomes->push_back(outcome);
    }
    if (!db.commit()) {
        *error = QStringLiteral("Error en la bandeja de salida: %1").arg(db.lastError().text());
        db.rollback();
        return false;
    }
    return true;
}

std::vector<OutboxCard> Outbox::select(const QString& where, QString* error) const
{
    std::vector<OutboxCard> cards;
    QSqlQuery query(QSqlDatabase::database(m_connection));
    // where is pasted into the SQL as it stands; the callers here pass fixed text. ORDER BY id
    // keeps insertion order, and a card queued again keeps its row and place.
    if (!query.exec(
            QStringLiteral(
                "SELECT id, contact, address, card, call, date, time, band, mode, station, name, "
                "message_id, queued, state, reason, sent, more FROM cards ")
            + where + QStringLiteral(" ORDER BY id"))) {
        QueryFailed(query, error);
        // On failure the list is empty and the reason is in *error, so an empty list alone does
        // not tell failure from an empty outbox.
        return cards;
    }
    while (query.next()) {
        OutboxCard card;
        card.id = query.value(0).toLongLong();
        card.contact = query.value(1).toByteArray();
        card.address = query.value(2).toString();
        card.cardPath = query.value(3).toString();
        card.details = { query.value(4).toString(), query.value(5).toString(),
            query.value(6).toString(), query.value(7).toString(), query.value(8).toString(),
            query.value(9).toString(), query.value(10).toString() };
        card.messageId = query.value(11).toString();
        card.queued = TimeFrom(query.value(12).toString());
        card.state = StateFrom(query.value(13).toString());
        card.reason = query.value(14).toString();
        card.sent = TimeFrom(query.value(15).toString());
        card.more = MoreFrom(query.value(16).toString());
        cards.push_back(std::move(card));
    }
    return cards;
}

std::vector<OutboxCard> Outbox::queued(QString* error) const
{
    // Only rows in cola; failed cards stay out until queueOne puts them back.
    return select(QStringLiteral("WHERE state = 'cola'"), error);
}

std::vector<OutboxCard> Outbox::all(QString* error) const
{
    return select({}, error);
}

std::vector<OutboxCard> Outbox::unreported(QString* error) const
{
    // Sent rows with reported still 0; markSent sets it to 0 on every send.
    return select(QStringLiteral("WHERE state = 'enviada' AND reported = 0"), error);
}

bool Outbox::markReported(const std::vector<OutboxCard>& cards, QString* error)
{
    QSqlDatabase db = QSqlDatabase::database(m_connection);
    if (!db.transaction()) {
        *error = QStringLiteral("Error en la bandeja de salida: %1").arg(db.lastError().text());
        return false;
    }
    QSqlQuery query(db);
    // The one prepared update runs per card inside a single transaction, so either every card is
    // marked or none.
    query.prepare(QStringLiteral("UPDATE cards SET reported = 1 WHERE id = ?"));
    for (const OutboxCard& card : cards) {
        query.addBindValue(card.id);
        if (!query.exec()) {
            db.rollback();
            return QueryFailed(query, error);
        }
    }
    // True when the commit succeeds, else false with the query's error text.
    return db.commit() || QueryFailed(query, error);
}

bool Outbox::markSent(qint64 id, const QDateTime& when, QString* error)
{
    QSqlQuery query(QSqlDatabase::database(m_connection));
    query.prepare(QStringLiteral(
        "UPDATE cards SET state='enviada', reason='', sent=?, reported=0 WHERE id=?"));
    query.addBindValue(TimeText(when));
    query.addBindValue(id);
    return query.exec() || QueryFailed(query, error);
}

bool Outbox::markFailed(qint64 id, const QString& reason, QString* error)
{
    QSqlQuery query(QSqlDatabase::database(m_connection));
    // The sent time and reported flag are left as they were.
    query.prepare(QStringLiteral("UPDATE cards SET state='fallida', reason=? WHERE id=?"));
    query.addBindValue(reason);
    query.addBindValue(id);
    return query.exec() || QueryFailed(query, error);
}

} // namespace zavazo
