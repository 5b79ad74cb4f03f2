#include "qso/BatchEngine.h"

#include "design/Numbers.h"
#include "design/QslDesign.h"
#include "files/AtomicSave.h"
#include "platform/Platform.h"
#include "qso/BandTable.h"
#include "qso/CardContact.h"
#include "qso/OutputNames.h"
#include "render/CardPress.h"
#include "render/DesignRenderer.h"
#include "render/JpegComment.h"
#include "render/JpegOutput.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>

namespace zavazo {

namespace {

// The names of one batch's cards: the first contact under a name keeps it, the later ones
// get "_2", "_3", ... in list order. A numbered name that some other contact already took
// (a call ending in "_2") moves on to the next number, so no card replaces another. A name
// whose file in the folder holds another contact, or one that cannot be told (a card of an
// earlier version, any other file), is passed over as well: an earlier batch's card is
// replaced only by the card of the same contact.
class CardNames {
public:
    explicit CardNames(QString folder)
        : m_folder(std::move(folder))
    {
    }

    QString next(const QString& name, QByteArrayView comment)
    {
        // Every number below it is given in this batch already.
        int& firstUnused = m_firstUnused[name];
        firstUnused = std::max(firstUnused, 1);
        for (int n = firstUnused;; ++n) {
            const QString unique = n == 1 ? name : NumberedCardName(name, n);
            if (m_used.contains(unique)) {
                if (n == firstUnused)
                    ++firstUnused;
                continue;
            }
            if (!CardPathFreeFor(m_folder + u'/' + unique, comment))
                continue;
            m_used.insert(unique);
            if (n == firstUnused)
                ++firstUnused;
            return unique;
        }
    }

private:
    QString m_folder;
    QHash<QString, int> m_firstUnused;
    QSet<QString> m_used;
};

} // namespace

// A contact a log gives without its date or time (a credit report that lists only the date)
// prints an empty cell, not a lone "//" or ":".
QString CardDate(const QString& yyyymmdd)
{
    if (yyyymmdd.isEmpty())
        return {};
    return yyyymmdd.right(2) + u'/' + yyyymmdd.mid(4, 2) + u'/' + yyyymmdd.left(4);
}

QString CardTime(const QString& hhmm)
{
    if (hhmm.isEmpty())
        return {};
    return hhmm.left(2) + u':' + hhmm.mid(2, 2);
}

QsoRecord RecordFromEntry(LogKind kind, const LogEntry& entry)
{
    QsoRecord record;
    record.CallSign = entry[LogField::Call];
    record.Date = CardDate(entry[LogField::Date]);
    record.Time = CardTime(entry[LogField::Time]);
    record.Mode = entry[LogField::Mode];
    record.Report = entry[LogField::Report];
    if (kind == LogKind::Adif) {
        record.Band = entry[LogField::Band].toLower();
        record.Satellite = entry[LogField::Satellite];
        record.Notes = entry[LogField::Comment];
    } else {
        record.Band = entry[LogField::Band];
        if (!entry[LogField::SentExchange].isEmpty()) {
            record.Notes = QStringLiteral("Contest: ") + entry[LogField::ContestName]
                + QStringLiteral(" Intercambio: ") + entry[LogField::SentExchange];
        }
    }
    if (record.Band.isEmpty() && !entry[LogField::Frequency].isEmpty())
        record.Band = BandFromFrequency(entry[LogField::Frequency]);
    return record;
}

QString CardNameFor(LogKind, const LogEntry& entry)
{
    return LogCardName(entry[LogField::Call], entry[LogField::Date]);
}

QsoExtras ExtrasFromEntry(const LogEntry& entry)
{
    QsoExtras extras;
    extras.Frequency = entry[LogField::Frequency];
    extras.QslVia = entry[LogField::QslVia];
    extras.QslReceived
        = entry[LogField::QslReceived].trimmed().compare(u"Y", Qt::CaseInsensitive) == 0;
    return extras;
}

bool CardPending(const LogEntry& entry)
{
    return entry[LogField::QslSent].trimmed().compare(u"Y", Qt::CaseInsensitive) != 0;
}

BatchCards::BatchCards(const LogEntries& entries, int contactsPerCard)
{
    const std::size_t count = entries.size();
    if (contactsPerCard <= 1) {
        m_starts.resize(count + 1);
        for (std::size_t i = 0; i <= count; ++i)
            m_starts[i] = i;
        return;
    }
    // Each entry's card, and each card's size; a card stays open for its station and call
    // until it is full.
    struct Open {
        std::size_t card;
        int filled;
    };
    QHash<QString, Open> open;
    std::vector<std::size_t> cardOf(count);
    std::vector<std::size_t> sizes;
    for (std::size_t i = 0; i < count; ++i) {
        const LogEntry entry = entries[i];
        const QString key = entry[LogField::StationCall] + QChar(u'\0') + entry[LogField::Call];
        auto found = open.find(key);
        if (found == open.end() || found->filled == contactsPerCard) {
            found = open.insert(key, Open { sizes.size(), 0 });
            sizes.push_back(0);
        }
        ++found->filled;
        cardOf[i] = found->card;
        ++sizes[found->card];
    }
    m_starts.resize(sizes.size() + 1);
    m_starts[0] = 0;
    for (std::size_t c = 0; c < sizes.size(); ++c)
        m_starts[c + 1] = m_starts[c] + sizes[c];
    m_order.resize(count);
    std::vector<std::size_t> next(m_starts.begin(), m_starts.end() - 1);
    for (std::size_t i = 0; i < count; ++i)
        m_order[next[cardOf[i]]++] = i;
}

QString BatchResult::report() const
{
    QString text = (made == 1 ? QStringLiteral("Se hizo ") : QStringLiteral("Se hicieron "))
        + CountedText(made, u"QSL", u"QSLs");
    if (qsos > made)
        text += QStringLiteral(" (") + CountedText(qsos, u"QSO", u"QSOs") + u')';
    return text;
}

QString BatchResult::failureReport() const
{
    if (failed == 0)
        return {};
    QString line = failed == 1 ? QStringLiteral("1 no se pudo guardar")
                               : QStringLiteral("%1 no se pudieron guardar").arg(failed);
    if (!failures.isEmpty())
        line += QStringLiteral(": ") + failures.first();
    return line;
}

QString BatchResult::finalReport() const
{
    const QString failure = failureReport();
    return failure.isEmpty() ? report() : report() + QStringLiteral("\r\n") + failure;
}

BatchResult RunBatch(const QslDesign& design, DesignRenderer& renderer, const LogEntries& entries,
    LogKind kind, Platform& platform, const BatchOptions& options)
{
    BatchResult result;
    if (entries.empty())
        return result;

    const int perCard = design.boxOptions().contactsPerCard;
    const BatchCards cards(entries, perCard);

    // The earlier program redrew before every card; once the redraw has failed every
    // further card would be a box on a stale picture. Stop instead, design untouched.
    // A card of several contacts has a box of as many rows: each number of rows is drawn
    // once, when its first card comes, from the background decoded once.
    DesignRenderer::Result redrawn;
    QImage background;
    QString backgroundWarning;
    std::map<int, std::shared_ptr<const DrawnDesign>> drawings;
    const auto drawingFor = [&](int rows) -> std::shared_ptr<const DrawnDesign> {
        auto& drawn = drawings[rows];
        if (!drawn) {
            redrawn = renderer.RedrawDesign(design, background, options.swl, rows);
            if (redrawn.ok())
                drawn = DrawnDesignOf(renderer, backgroundWarning, CardBoxFor(design, rows));
        }
        return drawn;
    };
    std::shared_ptr<const DrawnDesign> drawn;
    if (perCard == 1) {
        drawn = DrawDesign(design, renderer, options.swl, true, &redrawn);
        drawings[1] = drawn;
    } else if (!design.imagePath().isEmpty()) {
        DesignRenderer::Failure failure;
        background = CardSurface::readPicture(
            design.imagePath(), &failure.description, &failure.number, &backgroundWarning);
        if (background.isNull())
            redrawn.failure = failure;
        else
            drawn = drawingFor(int(cards.size() > 0 ? cards.contacts(0) : 1));
    }
    if (!drawn || design.imagePath().isEmpty()) {
        result.redrawFailed = true;
        if (redrawn.failure)
            result.redrawFailure = redrawn.failure->message();
        // Which picture, as the window says it: the project may come from another computer.
        if (redrawn.failure && redrawn.failure->isPicture())
            result.redrawFailure = redrawn.failure->pictureText(design.imagePath())
                + QStringLiteral("\r\n") + result.redrawFailure;
        result.stopped = true;
        return result;
    }
    result.pictureWarning = drawn->warning;

    int finished = 0;
    std::vector<std::pair<int, QString>> failures;
    QHash<QString, QString> names;
    const auto collect = [&](const CardJob& done) {
        ++finished;
        const QString fileName = names.take(done.path);
        if (done.written) {
            ++result.made;
            result.qsos += 1 + int(done.more.size());
            // Cards come back in list order.
            result.lastCardPath = done.path;
            result.cardPaths.append(done.path);
        } else {
            ++result.failed;
            failures.emplace_back(finished, done.path + QStringLiteral(": ") + done.error);
        }
        if (options.progress)
            options.progress(finished, fileName);
        platform.processPendingEvents();
    };

    // A batch killed earlier may have left half-written hidden cards behind.
    RemoveLeftoverSaves(options.outputFolder);
    CardPress press(options.jobs);
    press.setCardWrite(options.scratchCards ? CardWrite::Scratch : CardWrite::Deferred);

    const QString designCall = design.item(ItemKind::Call).text;
    // Yes to the station-call question holds for the rest of the batch: a log that lacks the
    // call lacks it in every record, and one question per contact made a long log unusable.
    bool stationCallAssumed = false;
    CardNames cardNames(options.outputFolder);
    std::size_t card = 0;
    const auto abort = [&] {
        if (card == cards.size() || !options.abortRequested || !options.abortRequested())
            return false;
        if (platform.ask(QStringLiteral("¿Aborta el proceso?")) != Answer::Yes)
            return false;
        // The cards not started yet are not made: the batch stops after the ones being
        // drawn now.
        result.aborted = true;
        return true;
    };
    const auto next = [&]() -> std::optional<CardJob> {
        if (card == cards.size())
            return std::nullopt;
        platform.processPendingEvents();
        // The contacts of a card share their station call.
        const LogEntry first = entries[cards.entry(card, 0)];
        if (kind == LogKind::Adif) {
            if (designCall.isEmpty()) {
                platform.warn(QStringLiteral("¡No hay QSL en el editor!"));
                result.stopped = true;
                return std::nullopt;
            }
            if (first[LogField::StationCall].isEmpty() && !stationCallAssumed) {
                const Answer answer = platform.ask(
                    QStringLiteral("El ADIF no tiene STATION_CALLSIGN. ¿Asume que es uno de ")
                        + designCall + u'?',
                    MessageButtons::YesNoCancel, Answer::No);
                if (answer != Answer::Yes) {
                    result.stopped = true;
                    result.hideList = answer == Answer::Cancel;
                    return std::nullopt;
                }
                stationCallAssumed = true;
            }
        }
        const std::size_t contacts = cards.contacts(card);
        CardJob job;
        job.drawn = contacts == 1 && perCard == 1 ? drawn : drawingFor(int(contacts));
        if (!job.drawn) {
            // The same design and background drew before: only memory can fail here.
            result.redrawFailed = true;
            result.stopped = true;
            return std::nullopt;
        }
        job.record = RecordFromEntry(kind, first);
        job.extras = ExtrasFromEntry(first);
        std::vector<QsoRecord> records { job.record };
        for (std::size_t k = 1; k < contacts; ++k) {
            const LogEntry entry = entries[cards.entry(card, k)];
            CardQso contact { RecordFromEntry(kind, entry), ExtrasFromEntry(entry) };
            records.push_back(contact.record);
            job.more.push_back(std::move(contact));
        }
        // A card of several contacts holds them all, so that a second batch of the same
        // contacts makes the same card again under the same name (and the mail finds it).
        job.comment = CardContactsComment(records);
        const QString fileName = cardNames.next(CardNameFor(kind, first), job.comment);
        job.path = options.outputFolder + u'/' + fileName;
        names.insert(job.path, fileName);
        ++card;
        return job;
    };
    press.run(next, collect, abort);
    std::sort(failures.begin(), failures.end());
    for (auto& failure : failures)
        result.failures.append(std::move(failure.second));
    if (result.made > 0 && !options.scratchCards) {
        QString error;
        if (!SyncFolderToDisk(options.outputFolder, &error)) {
            result.syncError = QStringLiteral("No se pudo asegurar en el disco la carpeta %1: %2")
                                   .arg(options.outputFolder, error);
        }
    }
    return result;
}

} // namespace zavazo
