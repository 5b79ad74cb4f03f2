#include "qso/BatchEngine.h"

#include "design/QslDesign.h"
#include "files/AtomicSave.h"
#include "platform/Platform.h"
#include "qso/BandTable.h"
#include "qso/CardContact.h"
#include "qso/OutputNames.h"
#include "render/CardSplicer.h"
#include "render/DesignRenderer.h"
#include "render/JpegOutput.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace zavazo {

namespace {

struct Card {
    // Position in the batch, so that failures are told in list order whatever the jobs.
    int index = 0;
    QsoRecord record;
    // The contact as the card stores it (CardContactComment).
    QByteArray comment;
    QString path;
    QString fileName;
};

struct Finished {
    int index = 0;
    QString fileName;
    QString path;
    bool written = false;
    QString error;
};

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

// Each card starts from the drawn design: only the rows the previous contact touched are
// copied back, and only the rows this contact touches are encoded (the splicer's layer is
// the drawn design). The disk is waited for once, at the end of the batch.
bool drawAndWrite(DesignRenderer& renderer, CardSplicer& splicer, const QImage& base,
    const Card& card, QString* error)
{
    renderer.surface().restoreCard(base);
    renderer.FillQsoData(card.record);
    return SaveJpeg(renderer.surface(), splicer, card.path, kCardJpegQuality, CardWrite::Deferred,
        error, card.comment);
}

// Worker threads taking cards from one queue. Every card of a batch has a name of its own,
// so no two workers ever write the same file, whichever takes which card.
class CardWorkers {
public:
    CardWorkers(int count, const QImage& base, std::shared_ptr<const JpegLayer> layer)
        : m_base(base)
        , m_layer(std::move(layer))
        , m_depth(kQueuedPerWorker * std::size_t(count))
    {
        for (int i = 0; i < count; ++i)
            m_threads.emplace_back([this] { run(); });
    }

    ~CardWorkers() { finish(); }

    // Blocks while the queue is full, handing finished cards to `collect` meanwhile.
    void submit(Card card, const std::function<void(const Finished&)>& collect)
    {
        std::unique_lock lock(m_mutex);
        if (m_queue.size() >= m_depth) {
            // Sleeps until the workers have made a few cards rather than waking at every
            // card they finish: a wake-up per card took a core from the workers each time.
            m_waiting = true;
            m_done.wait(lock, [&] { return m_queue.size() + kCardsPerWake <= m_depth; });
            m_waiting = false;
        }
        m_queue.push_back(std::move(card));
        m_work.notify_one();
        drainLocked(lock, collect);
    }

    void collect(const std::function<void(const Finished&)>& collect)
    {
        std::unique_lock lock(m_mutex);
        drainLocked(lock, collect);
    }

    // Waits for every submitted card.
    void finish(const std::function<void(const Finished&)>& collect = {})
    {
        {
            std::unique_lock lock(m_mutex);
            m_closing = true;
            m_work.notify_all();
        }
        for (auto& thread : m_threads) {
            if (thread.joinable())
                thread.join();
        }
        m_threads.clear();
        if (collect) {
            std::unique_lock lock(m_mutex);
            drainLocked(lock, collect);
        }
    }

    // Forgets the cards no worker has started.
    void dropQueued()
    {
        std::lock_guard lock(m_mutex);
        m_queue.clear();
    }

private:
    // Queued cards are only their texts, so a deep queue costs no memory worth the name.
    static constexpr std::size_t kQueuedPerWorker = 64;
    // The submitting thread is woken once this many cards have left a full queue: often
    // enough for the window's progress and its Esc, seldom enough to leave the cores to
    // the workers.
    static constexpr std::size_t kCardsPerWake = 16;

    void drainLocked(
        std::unique_lock<std::mutex>& lock, const std::function<void(const Finished&)>& collect)
    {
        while (!m_finished.empty()) {
            Finished done = std::move(m_finished.front());
            m_finished.pop_front();
            lock.unlock();
            collect(done);
            lock.lock();
        }
    }

    void run()
    {
        DesignRenderer renderer;
        CardSplicer splicer;
        splicer.useLayer(m_layer);
        for (;;) {
            Card card;
            {
                std::unique_lock lock(m_mutex);
                m_work.wait(lock, [&] { return !m_queue.empty() || m_closing; });
                if (m_queue.empty())
                    return;
                card = std::move(m_queue.front());
                m_queue.pop_front();
            }
            Finished done { card.index, card.fileName, card.path, false, {} };
            done.written = drawAndWrite(renderer, splicer, m_base, card, &done.error);
            bool wake = false;
            {
                std::lock_guard lock(m_mutex);
                m_finished.push_back(std::move(done));
                wake = m_waiting && m_queue.size() + kCardsPerWake <= m_depth;
            }
            if (wake)
                m_done.notify_one();
        }
    }

    const QImage m_base;
    // The drawn design's encode, read by every worker.
    const std::shared_ptr<const JpegLayer> m_layer;
    const std::size_t m_depth;
    std::deque<Card> m_queue;
    std::deque<Finished> m_finished;
    std::vector<std::thread> m_threads;
    std::mutex m_mutex;
    std::condition_variable m_work;
    std::condition_variable m_done;
    bool m_closing = false;
    // The submitting thread waits for room in the queue.
    bool m_waiting = false;
};

} // namespace

QString CardDate(const QString& yyyymmdd)
{
    return yyyymmdd.right(2) + u'/' + yyyymmdd.mid(4, 2) + u'/' + yyyymmdd.left(4);
}

QString CardTime(const QString& hhmm)
{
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
                + QStringLiteral(" Exchange: ") + entry[LogField::SentExchange];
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

QString BatchResult::report() const
{
    return QStringLiteral("Se hicieron %1 QSLs").arg(made);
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

    // The earlier program redrew before every card; once the redraw has failed every
    // further card would be a box on a stale picture. Stop instead, design untouched.
    const DesignRenderer::Result drawn = renderer.RedrawDesign(design, options.swl);
    if (!drawn.ok() || design.imagePath().isEmpty()) {
        result.redrawFailed = true;
        if (drawn.failure)
            result.redrawFailure = drawn.failure->message();
        result.stopped = true;
        return result;
    }
    result.pictureWarning = drawn.warning;
    const QImage base = renderer.surface().image();
    // Without it (a design too large to encode) every card is encoded whole, and each
    // failure is reported with its card.
    const std::shared_ptr<const JpegLayer> layer = JpegLayer::make(base, kCardJpegQuality);

    int finished = 0;
    std::vector<std::pair<int, QString>> failures;
    std::vector<std::pair<int, QString>> written;
    int lastIndex = -1;
    const auto collect = [&](const Finished& done) {
        ++finished;
        if (done.written) {
            ++result.made;
            written.emplace_back(done.index, done.path);
            if (done.index > lastIndex) {
                lastIndex = done.index;
                result.lastCardPath = done.path;
            }
        } else {
            ++result.failed;
            failures.emplace_back(done.index, done.path + QStringLiteral(": ") + done.error);
        }
        if (options.progress)
            options.progress(finished, done.fileName);
        platform.processPendingEvents();
    };

    // A batch killed earlier may have left half-written hidden cards behind.
    RemoveLeftoverSaves(options.outputFolder);
    const int jobs = std::max(1, options.jobs);
    std::optional<CardWorkers> workers;
    if (jobs > 1)
        workers.emplace(jobs, base, layer);
    CardSplicer splicer;
    splicer.useLayer(layer);

    const QString designCall = design.item(ItemKind::Call).text;
    // Yes to the station-call question holds for the rest of the batch: a log that lacks the
    // call lacks it in every record, and one question per contact made a long log unusable.
    bool stationCallAssumed = false;
    CardNames names(options.outputFolder);
    int index = 0;
    for (const LogEntry& entry : entries) {
        if (options.abortRequested && options.abortRequested()) {
            if (platform.ask(QStringLiteral("Aborta el proceso?")) == Answer::Yes) {
                result.aborted = true;
                // The cards a worker has not started yet are not made: the batch stops
                // after the ones being drawn now.
                if (workers)
                    workers->dropQueued();
                break;
            }
        }
        platform.processPendingEvents();

        if (kind == LogKind::Adif) {
            if (designCall.isEmpty()) {
                platform.warn(QStringLiteral("No hay QSL en el editor!"));
                result.stopped = true;
                break;
            }
            if (entry[LogField::StationCall].isEmpty() && !stationCallAssumed) {
                const Answer answer = platform.ask(
                    QStringLiteral("El ADIF no tiene STATION_CALLSIGN, asume que es uno de ")
                        + designCall + u'?',
                    MessageButtons::YesNoCancel, Answer::No);
                if (answer != Answer::Yes) {
                    result.stopped = true;
                    result.hideList = answer == Answer::Cancel;
                    break;
                }
                stationCallAssumed = true;
            }
        }

        Card card;
        card.index = index++;
        card.record = RecordFromEntry(kind, entry);
        card.comment = CardContactComment(card.record);
        card.fileName = names.next(CardNameFor(kind, entry), card.comment);
        card.path = options.outputFolder + u'/' + card.fileName;
        if (workers) {
            workers->submit(std::move(card), collect);
        } else {
            Finished done { card.index, card.fileName, card.path, false, {} };
            done.written = drawAndWrite(renderer, splicer, base, card, &done.error);
            collect(done);
        }
    }
    if (workers)
        workers->finish(collect);
    std::sort(failures.begin(), failures.end());
    for (auto& failure : failures)
        result.failures.append(std::move(failure.second));
    std::sort(written.begin(), written.end());
    for (auto& card : written)
        result.cardPaths.append(std::move(card.second));
    if (result.made > 0) {
        QString error;
        if (!SyncFolderToDisk(options.outputFolder, &error)) {
            result.syncError = QStringLiteral("No se pudo asegurar en el disco la carpeta %1: %2")
                                   .arg(options.outputFolder, error);
        }
    }
    return result;
}

} // namespace zavazo
