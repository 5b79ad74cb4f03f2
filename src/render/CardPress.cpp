#include "render/CardPress.h"

#include "design/ProjectFile.h"
#include "design/QslDesign.h"
#include "files/ProgramFolder.h"
#include "render/Fonts.h"
#include "render/LayerCache.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace zavazo {

namespace {

std::shared_ptr<const DrawnDesign> KeepDrawing(
    const CardSurface& surface, bool keepLayer, QString warning, CardBox box)
{
    auto drawn = std::make_shared<DrawnDesign>();
    drawn->image = surface.image();
    drawn->box = std::move(box);
    // Without a layer (a design too large to encode) every card is encoded whole, and each
    // failure is reported with its card.
    if (keepLayer)
        // Several contacts cover much of the card's height: their cards copy what they leave
        // unchanged within the rows, too.
        drawn->layer = JpegLayer::make(drawn->image, kCardJpegQuality, nullptr,
            drawn->box.rows > 1 ? JpegEncoder::Restarts::Intervals : JpegEncoder::Restarts::Rows);
    drawn->warning = std::move(warning);
    return drawn;
}

} // namespace

std::shared_ptr<const DrawnDesign> DrawDesign(const QslDesign& design, DesignRenderer& renderer,
    bool swl, bool keepLayer, DesignRenderer::Result* result, int rows)
{
    DesignRenderer::Result drawn = renderer.RedrawDesign(design, swl, rows);
    const bool ok = drawn.ok();
    QString warning = drawn.warning;
    if (result)
        *result = std::move(drawn);
    if (!ok)
        return nullptr;
    return KeepDrawing(renderer.surface(), keepLayer, std::move(warning), CardBoxFor(design, rows));
}

std::shared_ptr<const DrawnDesign> DrawnDesignOf(
    const DesignRenderer& renderer, QString warning, CardBox box)
{
    return KeepDrawing(renderer.surface(), true, std::move(warning), std::move(box));
}

std::shared_ptr<const DrawnDesign> DrawProject(const QString& path, const ProgramFolder& folder,
    QslDesign& design, DesignRenderer& renderer, Platform& platform, bool keepLayer,
    QString* reason, const LayerCache* cache)
{
    // The project and a kept drawing are read while fontconfig starts; both wait for it before
    // a font is used (LayerCache::find, and here before drawing).
    StartFontconfigInBackground();
    DesignRenderer::Result drawn;
    QString error;
    QByteArray key;
    std::shared_ptr<const DrawnDesign> kept;
    const LoadResult loaded = LoadProject(
        design, path, folder, platform,
        [&](QslDesign& loadedDesign) {
            if (cache) {
                key = LayerCache::keyFor(path, loadedDesign);
                if (!key.isEmpty())
                    kept = cache->find(key);
                if (kept)
                    return;
            }
            // A whole drawing may use any font. Only a request lists fewer, and it asks for
            // them all before a second drawing (ExternalRequest).
            if (!UseAllFonts()) {
                error = QStringLiteral("las fuentes ya se usaron con una lista parcial");
                return;
            }
            drawn = renderer.RedrawDesign(loadedDesign);
        },
        &error);
    if (loaded == LoadResult::Loaded && kept) {
        // The kept drawing is the project's; its box options come with the project.
        auto withBox = std::make_shared<DrawnDesign>(*kept);
        withBox->box = CardBoxFor(design);
        return withBox;
    }
    if (loaded != LoadResult::Loaded || !drawn.ok()) {
        if (reason) {
            *reason = QStringLiteral("No se pudo cargar el proyecto %1").arg(path);
            if (!error.isEmpty())
                *reason += QStringLiteral(": ") + error;
            else if (drawn.failure && drawn.failure->isPicture())
                // Which picture: the project may have been made where it was elsewhere.
                *reason += QStringLiteral(": ") + drawn.failure->pictureText(design.imagePath())
                    + QStringLiteral(". ") + drawn.failure->message().trimmed();
            else if (drawn.failure)
                *reason += QStringLiteral(": ") + drawn.failure->message().trimmed();
        }
        return nullptr;
    }
    std::shared_ptr<const DrawnDesign> made = KeepDrawing(
        renderer.surface(), keepLayer || !key.isEmpty(), drawn.warning, CardBoxFor(design));
    if (!key.isEmpty())
        cache->keep(key, *made);
    return made;
}

ProjectDrawing DrawProjectFor(const QString& stationCall, const ProgramFolder& folder,
    QslDesign& design, DesignRenderer& renderer, Platform& platform, bool keepLayer,
    const LayerCache* cache)
{
    ProjectDrawing found;
    found.projectPath = FindProjectForStationCall(folder, stationCall, &found.skipped);
    if (!found.projectPath.isEmpty()) {
        found.drawn = DrawProject(
            found.projectPath, folder, design, renderer, platform, keepLayer, &found.reason, cache);
    }
    return found;
}

// The press's threads, kept between runs (a live run presses a burst at a time). Each has
// a renderer and a splicer of its own; jobs are numbered as they come, so that what is made
// goes back to the caller in their order whichever thread made it.
class CardPress::Workers {
public:
    Workers(const CardPress& press, int count, int nice)
        : m_press(press)
        , m_depth(kQueuedPerWorker * std::size_t(count))
    {
        for (int i = 0; i < count; ++i)
            m_threads.emplace_back([this, nice] { serve(nice); });
    }

    ~Workers()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_work.notify_all();
        for (auto& thread : m_threads)
            thread.join();
    }

    void run(const std::function<std::optional<CardJob>()>& next,
        const std::function<void(const CardJob&)>& done, const std::function<bool()>& abort)
    {
        std::uint64_t number = 0;
        m_nextDone = 0;
        std::unique_lock lock(m_mutex);
        for (;;) {
            lock.unlock();
            if (abort && abort()) {
                lock.lock();
                // The jobs no thread has started are not made.
                for (Queued& queued : m_queue)
                    m_finished.emplace(queued.number, std::nullopt);
                m_queue.clear();
                break;
            }
            std::optional<CardJob> job = next();
            lock.lock();
            if (!job)
                break;
            if (m_queue.size() >= m_depth) {
                // Sleeps until the threads have made a few cards rather than waking at every
                // card they finish: a wake-up per card took a core from them each time.
                m_waitingForRoom = true;
                m_done.wait(lock, [&] { return m_queue.size() + kCardsPerWake <= m_depth; });
                m_waitingForRoom = false;
            }
            m_queue.push_back({ number++, std::move(*job) });
            m_work.notify_one();
            deliver(lock, done);
        }
        m_waitingForAll = true;
        m_done.wait(lock, [&] { return m_queue.empty() && m_busy == 0; });
        m_waitingForAll = false;
        deliver(lock, done);
    }

private:
    // Queued jobs are only their texts, so a deep queue costs no memory worth the name.
    static constexpr std::size_t kQueuedPerWorker = 64;
    // The calling thread is woken once this many jobs have left a full queue: often enough
    // for a window's progress and its Esc, seldom enough to leave the cores to the threads.
    static constexpr std::size_t kCardsPerWake = 16;

    struct Queued {
        std::uint64_t number = 0;
        CardJob job;
    };

    // Hands the finished jobs to `done` in their order, unlocked while it runs.
    void deliver(
        std::unique_lock<std::mutex>& lock, const std::function<void(const CardJob&)>& done)
    {
        for (auto it = m_finished.find(m_nextDone); it != m_finished.end();
             it = m_finished.find(m_nextDone)) {
            std::optional<CardJob> job = std::move(it->second);
            m_finished.erase(it);
            ++m_nextDone;
            if (job && done) {
                lock.unlock();
                done(*job);
                lock.lock();
            }
        }
    }

    void serve(int nice)
    {
        // Cards can wait a moment; a thread that reads sockets beside them may not.
        if (nice != 0)
            ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), nice);
        DesignRenderer renderer;
        CardSplicer splicer;
        for (;;) {
            Queued queued;
            {
                std::unique_lock lock(m_mutex);
                m_work.wait(lock, [&] { return !m_queue.empty() || m_stopping; });
                if (m_stopping)
                    return;
                queued = std::move(m_queue.front());
                m_queue.pop_front();
                ++m_busy;
            }
            m_press.make(renderer, splicer, queued.job);
            bool wake = false;
            {
                std::lock_guard lock(m_mutex);
                --m_busy;
                m_finished.emplace(queued.number, std::move(queued.job));
                wake = (m_waitingForRoom && m_queue.size() + kCardsPerWake <= m_depth)
                    || (m_waitingForAll && m_queue.empty() && m_busy == 0);
            }
            if (wake)
                m_done.notify_one();
        }
    }

    const CardPress& m_press;
    const std::size_t m_depth;
    std::vector<std::thread> m_threads;
    std::mutex m_mutex;
    std::condition_variable m_work;
    std::condition_variable m_done;
    std::deque<Queued> m_queue;
    // Made (or dropped: nothing) and not yet handed back, by number.
    std::map<std::uint64_t, std::optional<CardJob>> m_finished;
    std::uint64_t m_nextDone = 0;
    std::size_t m_busy = 0;
    bool m_waitingForRoom = false;
    bool m_waitingForAll = false;
    bool m_stopping = false;
};

CardPress::CardPress(int threads)
{
    setThreads(threads);
}

CardPress::~CardPress() = default;

void CardPress::setThreads(int threads)
{
    threads = std::max(1, threads);
    if (threads != m_threads)
        m_workers.reset();
    m_threads = threads;
}

void CardPress::make(DesignRenderer& renderer, CardSplicer& splicer, CardJob& job) const
{
    // A kept drawing's card is drawn on a view of the stored rows: copying the MCU rows its
    // texts touch into fresh memory took a third of the box's fill. Otherwise only the rows
    // the last fill touched are put back when the surface holds this very drawing; another
    // design's (or a fresh drawing) is taken whole.
    std::optional<QImage> view;
    if (job.drawn->keptRowsView)
        view = job.drawn->keptRowsView();
    if (view)
        renderer.surface().restoreCardOnView(job.drawn->image, std::move(*view));
    else
        renderer.surface().restoreCard(job.drawn->image, job.drawn->firstKeptRow);
    std::vector<CardQso> contacts;
    contacts.reserve(1 + job.more.size());
    contacts.push_back({ job.record, job.extras });
    contacts.insert(contacts.end(), job.more.begin(), job.more.end());
    job.error.clear();
    job.outsideKept = false;
    job.keptDamaged = false;
    // A request lists only the box's family (ListOnlyFamily); a contact that needs another
    // font lists them all before its first text, or, once that is too late, is made like a
    // contact outside the kept rows.
    if (OneFamilyListed() && !FontsReadyFor(BoxTexts(contacts))) {
        job.outsideKept = true;
        job.written = false;
        job.error = QStringLiteral("la QSL necesita todas las fuentes");
        return;
    }
    renderer.FillQsoData(contacts, job.drawn->box);
    if (job.drawn->firstKeptRow > 0) {
        const std::optional<QRegion> drawn = renderer.surface().drawnSince(job.drawn->image);
        if (!drawn || drawn->boundingRect().top() < job.drawn->firstKeptRow) {
            job.outsideKept = true;
            job.written = false;
            job.error = QStringLiteral("la QSL sale de las filas guardadas");
            return;
        }
    }
    std::shared_ptr<const JpegLayer> layer = job.drawn->layer;
    if (job.drawn->checkedLayer) {
        layer = job.drawn->checkedLayer();
        if (!layer) {
            job.outsideKept = true;
            job.keptDamaged = true;
            job.written = false;
            job.error = QStringLiteral("el dibujo guardado está dañado");
            return;
        }
    }
    splicer.useLayer(std::move(layer));
    job.written = SaveJpeg(
        renderer.surface(), splicer, job.path, kCardJpegQuality, m_write, &job.error, job.comment);
}

void CardPress::press(CardJob& job)
{
    make(m_renderer, m_splicer, job);
}

void CardPress::press(CardJob& job, DesignRenderer& renderer)
{
    make(renderer, m_splicer, job);
}

void CardPress::run(const std::function<std::optional<CardJob>()>& next,
    const std::function<void(const CardJob&)>& done, const std::function<bool()>& abort)
{
    if (m_threads == 1) {
        for (;;) {
            if (abort && abort())
                return;
            std::optional<CardJob> job = next();
            if (!job)
                return;
            press(*job);
            if (done)
                done(*job);
        }
    }
    if (!m_workers)
        m_workers = std::make_unique<Workers>(*this, m_threads, m_nice);
    m_workers->run(next, done, abort);
}

} // namespace zavazo
