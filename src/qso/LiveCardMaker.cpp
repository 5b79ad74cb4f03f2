#include "qso/LiveCardMaker.h"

#include "design/ProjectFile.h"
#include "files/AtomicSave.h"
#include "files/TextFile.h"
#include "qso/OutputNames.h"
#include "render/JpegOutput.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zavazo {

LiveCardMaker::LiveCardMaker(
    ProgramFolder folder, Platform& platform, DebugLog log, QString fixedProject)
    : m_folder(std::move(folder))
    , m_platform(platform)
    , m_log(std::move(log))
    , m_fixedProject(std::move(fixedProject))
{
    m_clock.start();
    // A run killed while writing may have left hidden half-written cards behind.
    RemoveLeftoverSaves(m_folder.outputFolder());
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
            const QString oldPath = m_cardsById.value(idKey);
            LiveCardResult made = make(contact);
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
    LiveCardResult made = make(contact);
    if (made.outcome == LiveCardOutcome::Written && !idKey.isEmpty()) {
        forget(idKey);
        m_cardsById.insert(idKey, made.cardPath);
    }
    return made;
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
    DesignRenderer::Result drawn;
    QString loadError;
    const LoadResult loaded = LoadProject(
        design, path, m_folder, m_platform,
        [&](QslDesign& loadedDesign) { drawn = m_renderer.RedrawDesign(loadedDesign); },
        &loadError);
    if (loaded != LoadResult::Loaded || !drawn.ok()) {
        *error = QStringLiteral("No se pudo cargar el proyecto %1").arg(path);
        if (!loadError.isEmpty())
            *error += QStringLiteral(": ") + loadError;
        else if (drawn.failure)
            *error += QStringLiteral(": ") + drawn.failure->message().trimmed();
        m_drawn.remove(path);
        return nullptr;
    }
    const QImage& base = m_renderer.surface().image();
    Drawn entry { project, design.imagePath(), stampOf(design.imagePath()), base,
        JpegLayer::make(base, kCardJpegQuality) };
    return &*m_drawn.insert(path, std::move(entry));
}

bool LiveCardMaker::syncCards(QString* error)
{
    if (!m_unsynced)
        return true;
    m_unsynced = false;
    return SyncFolderToDisk(m_folder.outputFolder(), error);
}

LiveCardResult LiveCardMaker::make(const LiveContact& contact)
{
    QString error;
    const QString project = projectFor(contact.stationCall, &error);
    if (project.isEmpty()) {
        // Both calls come from a datagram: a line break in them must not start a forged line
        // of the log.
        const QString reason = QStringLiteral("No hay proyecto en MisQSLs para %1")
                                   .arg(LogFieldText(contact.stationCall));
        m_log.write(
            reason + QStringLiteral(" (QSO con ") + LogFieldText(contact.record.CallSign) + u')');
        return { LiveCardOutcome::NoProject, {}, reason };
    }
    error.clear();
    const Drawn* drawn = drawnProject(project, &error);
    if (!drawn) {
        m_log.write(error);
        return { LiveCardOutcome::Failed, {}, error };
    }
    // Only the rows the last fill touched are put back when the surface holds this very
    // drawing; another project's (or a fresh drawing) is taken whole.
    m_renderer.surface().restoreCard(drawn->base);
    m_renderer.FillQsoData(contact.record);
    m_splicer.useLayer(drawn->layer);

    const QString fileName = RequestCardName(contact.record.CallSign, contact.record.Date);
    const QString cardPath = m_folder.outputFolder() + u'/' + fileName;
    const bool written = SaveCard(
        m_renderer.surface(), m_splicer, m_folder, fileName,
        [&](const QString& message) { m_log.write(message); }, &error, m_write);
    if (!written)
        return { LiveCardOutcome::Failed, cardPath, error };
    m_unsynced = m_unsynced || m_write == CardWrite::Deferred;
    ++m_holders[cardPath];
    return { LiveCardOutcome::Written, cardPath, {} };
}

} // namespace zavazo
