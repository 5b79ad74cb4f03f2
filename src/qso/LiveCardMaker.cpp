#include "qso/LiveCardMaker.h"

#include "design/ProjectFile.h"
#include "files/AtomicSave.h"
#include "files/TextFile.h"
#include "qso/CardContact.h"
#include "qso/OutputNames.h"
#include "render/JpegOutput.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace zavazo {

LiveCardMaker::LiveCardMaker(
    ProgramFolder folder, Platform& platform, DebugLog log, QString fixedProject)
    : m_folder(std::move(folder))
    , m_platform(platform)
    , m_log(std::move(log))
    , m_fixedProject(std::move(fixedProject))
{
    // Cards can wait a moment; the thread that reads the sockets cannot, or the system drops
    // what a burst brings meanwhile.
    m_press.setNice(kCardNice);
    m_clock.start();
    // A run killed while writing may have left hidden half-written cards behind.
    RemoveLeftoverSaves(m_folder.outputFolder());
}

LiveCardMaker::~LiveCardMaker() = default;

void LiveCardMaker::setJobs(int jobs)
{
    m_press.setThreads(jobs);
}

LiveCardResult LiveCardMaker::handle(const LiveContact& contact)
{
    // N1MM's ids are GUIDs, and its delete message names no station: the id alone is the key.
    const QString& idKey = contact.id;
    switch (contact.action) {
    case LiveAction::Delete:
        return remove(idKey);
    case LiveAction::Replace:
        if (!m_cardsById.contains(idKey))
            break;
        {
            // The edited contact may have another call or date, hence another name: the old
            // card goes unless another contact of this run has its card under that name.
            // While it is the id's alone, its name is free for the edited contact.
            const QString oldPath = m_cardsById.value(idKey);
            if (m_holders.value(oldPath) <= 1)
                m_reusable = QFileInfo(oldPath).fileName();
            LiveCardResult made = make(contact);
            m_reusable.clear();
            if (made.outcome == LiveCardOutcome::Written) {
                forget(idKey);
                if (oldPath != made.cardPath && m_holders.value(oldPath) == 0)
                    QFile::remove(oldPath);
                m_cardsById.insert(idKey, made.cardPath);
            }
            return made;
        }
    case LiveAction::Make:
        if (isDuplicate(contact))
            return { LiveCardOutcome::Duplicate, {}, {} };
        break;
    }
    return remember(idKey, make(contact));
}

LiveCardResult LiveCardMaker::remember(const QString& idKey, LiveCardResult made)
{
    if (made.outcome == LiveCardOutcome::Written && !idKey.isEmpty()) {
        forget(idKey);
        m_cardsById.insert(idKey, made.cardPath);
    }
    return made;
}

std::vector<LiveCardResult> LiveCardMaker::handleAll(const std::vector<LiveContact>& contacts)
{
    std::vector<LiveCardResult> results(contacts.size());
    std::vector<LiveJob> jobs;
    QSet<QString> paths;
    // The cards so far are made, and what each contact's result says is applied in the
    // contacts' order, as handle() would have.
    const auto flush = [&] {
        runJobs(jobs);
        for (const LiveJob& job : jobs)
            results[job.result] = remember(contacts[job.result].id, finish(job));
        jobs.clear();
        paths.clear();
        m_pending.clear();
    };
    for (std::size_t i = 0; i < contacts.size(); ++i) {
        const LiveContact& contact = contacts[i];
        if (contact.action != LiveAction::Make) {
            // Which file a replace or a delete touches depends on the cards before it.
            flush();
            results[i] = handle(contact);
            continue;
        }
        if (isDuplicate(contact)) {
            results[i] = { LiveCardOutcome::Duplicate, {}, {} };
            continue;
        }
        LiveJob job;
        QString logLine;
        if (!prepare(contact, &job, &results[i], &logLine)) {
            // Its line goes to the log after those of the cards before it.
            flush();
            m_log.write(logLine);
            continue;
        }
        // Two cards under one name (the same contact again) are written in the contacts'
        // order.
        if (paths.contains(job.card.path))
            flush();
        job.result = i;
        paths.insert(job.card.path);
        // The names of the burst's cards are taken before their files exist.
        m_pending.insert(job.name, job.card.comment);
        jobs.push_back(std::move(job));
    }
    flush();
    return results;
}

void LiveCardMaker::runJobs(std::vector<LiveJob>& jobs)
{
    if (jobs.empty())
        return;
    std::size_t next = 0;
    std::size_t done = 0;
    m_press.run(
        [&]() -> std::optional<CardJob> {
            if (next == jobs.size())
                return std::nullopt;
            return std::move(jobs[next++].card);
        },
        [&](const CardJob& made) { jobs[done++].card = made; });
    // Whichever thread made it, the preview draws the last card again when it asks for it.
    for (auto job = jobs.rbegin(); job != jobs.rend(); ++job) {
        if (job->card.written) {
            m_lastCard
                = LastCard { job->card.drawn->image, job->card.record, job->card.drawn->box };
            break;
        }
    }
}

const QImage& LiveCardMaker::lastCard()
{
    if (m_lastCard) {
        m_press.renderer().surface().restoreCard(m_lastCard->drawing);
        m_press.renderer().FillQsoData({ CardQso { m_lastCard->record, {} } }, m_lastCard->box);
        m_lastCard.reset();
    }
    return m_press.renderer().surface().image();
}

bool LiveCardMaker::isDuplicate(const LiveContact& contact)
{
    const qint64 now = m_clock.elapsed();
    for (auto it = m_recent.begin(); it != m_recent.end();) {
        if (now - it.value() > kDuplicateSeconds * 1000)
            it = m_recent.erase(it);
        else
            ++it;
    }
    const QString key = LiveContactKey(contact);
    if (m_recent.contains(key))
        return true;
    m_recent.insert(key, now);
    return false;
}

void LiveCardMaker::forget(const QString& idKey)
{
    const auto it = m_cardsById.find(idKey);
    if (it == m_cardsById.end())
        return;
    if (--m_holders[it.value()] <= 0)
        m_holders.remove(it.value());
    m_cardsById.erase(it);
}

LiveCardResult LiveCardMaker::remove(const QString& idKey)
{
    if (idKey.isEmpty() || !m_cardsById.contains(idKey))
        return { LiveCardOutcome::NotOurs, {}, {} };
    const QString path = m_cardsById.value(idKey);
    forget(idKey);
    if (m_holders.value(path) > 0)
        return { LiveCardOutcome::Deleted, path, {} };
    if (QFile::exists(path) && !QFile::remove(path)) {
        const QString reason = QStringLiteral("No se pudo borrar la QSL %1").arg(path);
        m_log.write(reason);
        return { LiveCardOutcome::Failed, path, reason };
    }
    m_log.write(QStringLiteral("QSL borrada: ") + path);
    return { LiveCardOutcome::Deleted, path, {} };
}

QString LiveCardMaker::projectFor(const QString& stationCall, QString* error) const
{
    if (!m_fixedProject.isEmpty())
        return m_fixedProject;
    // The request's rule, unreadable files passed over as the request passes them.
    QStringList skipped;
    const QString path = FindProjectForStationCall(m_folder, stationCall, &skipped);
    if (error && !skipped.isEmpty())
        *error = skipped.join(QStringLiteral("\r\n"));
    return path;
}

LiveCardMaker::FileStamp LiveCardMaker::stampOf(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    return { info.lastModified(), info.size() };
}

const LiveCardMaker::Drawn* LiveCardMaker::drawnProject(const QString& path, QString* error)
{
    const FileStamp project = stampOf(path);
    const auto kept = m_drawn.constFind(path);
    if (kept != m_drawn.constEnd() && kept->project == project
        && kept->picture == stampOf(kept->picturePath))
        return &*kept;

    QslDesign design;
    const std::shared_ptr<const DrawnDesign> drawn
        = DrawProject(path, m_folder, design, m_press.renderer(), m_platform, true, error);
    if (!drawn) {
        m_drawn.remove(path);
        return nullptr;
    }
    Drawn entry { project, design.imagePath(), stampOf(design.imagePath()), drawn };
    return &*m_drawn.insert(path, std::move(entry));
}

bool LiveCardMaker::syncCards(QString* error)
{
    if (!m_unsynced)
        return true;
    m_unsynced = false;
    return SyncFolderToDisk(m_folder.outputFolder(), error);
}

bool LiveCardMaker::prepare(
    const LiveContact& contact, LiveJob* job, LiveCardResult* result, QString* logLine)
{
    QString error;
    const QString project = projectFor(contact.stationCall, &error);
    if (project.isEmpty()) {
        // Both calls come from a datagram: a line break in them must not start a forged line
        // of the log.
        const QString reason
            = QStringLiteral("No hay proyecto en %1 para %2")
                  .arg(m_folder.projectsFolder(), LogFieldText(contact.stationCall));
        *logLine
            = reason + QStringLiteral(" (QSO con ") + LogFieldText(contact.record.CallSign) + u')';
        *result = { LiveCardOutcome::NoProject, {}, reason };
        return false;
    }
    error.clear();
    const Drawn* drawn = drawnProject(project, &error);
    if (!drawn) {
        *logLine = error;
        *result = { LiveCardOutcome::Failed, {}, error };
        return false;
    }
    job->card.drawn = drawn->drawn;
    job->card.record = contact.record;
    // As the request names its card: another contact with the same call on the same day
    // keeps its card, the same contact again replaces its own.
    job->card.comment = CardContactComment(contact.record);
    job->name = ChooseCardName(m_folder.outputFolder(),
        RequestCardName(contact.record.CallSign, contact.record.Date), job->card.comment, m_pending,
        m_reusable);
    job->card.path = m_folder.outputFolder() + u'/' + job->name;
    return true;
}

LiveCardResult LiveCardMaker::finish(const LiveJob& job)
{
    const CardJob& card = job.card;
    m_log.write(CardSaveLogLine(card.path, card.written, card.error));
    if (!card.written) {
        return { LiveCardOutcome::Failed, card.path,
            QStringLiteral("No se pudo guardar la QSL %1: %2").arg(job.name, card.error) };
    }
    m_unsynced = m_unsynced || m_press.cardWrite() == CardWrite::Deferred;
    ++m_holders[card.path];
    return { LiveCardOutcome::Written, card.path, {} };
}

LiveCardResult LiveCardMaker::make(const LiveContact& contact)
{
    LiveJob job;
    LiveCardResult result;
    QString logLine;
    if (!prepare(contact, &job, &result, &logLine)) {
        m_log.write(logLine);
        return result;
    }
    m_press.press(job.card);
    m_lastCard.reset();
    return finish(job);
}

} // namespace zavazo
