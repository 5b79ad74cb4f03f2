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
#include "render/JpegOutput.h"

#include <QHash>
#include <QSet>

#include <algorithm>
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

QString BatchResult::report() const
{
    return (made == 1 ? QStringLiteral("Se hizo ") : QStringLiteral("Se hicieron "))
        + CountedText(made, u"QSL", u"QSLs");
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
    DesignRenderer::Result redrawn;
    const std::shared_ptr<const DrawnDesign> drawn
        = DrawDesign(design, renderer, options.swl, true, &redrawn);
    if (!drawn || design.imagePath().isEmpty()) {
        result.redrawFailed = true;
        if (redrawn.failure)
            result.redrawFailure = redrawn.failure->message();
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
    press.setCardWrite(CardWrite::Deferred);

    const QString designCall = design.item(ItemKind::Call).text;
    // Yes to the station-call question holds for the rest of the batch: a log that lacks the
    // call lacks it in every record, and one question per contact made a long log unusable.
    bool stationCallAssumed = false;
    CardNames cardNames(options.outputFolder);
    auto entry = entries.begin();
    const auto abort = [&] {
        if (entry == entries.end() || !options.abortRequested || !options.abortRequested())
            return false;
        if (platform.ask(QStringLiteral("¿Aborta el proceso?")) != Answer::Yes)
            return false;
        // The cards not started yet are not made: the batch stops after the ones being
        // drawn now.
        result.aborted = true;
        return true;
    };
    const auto next = [&]() -> std::optional<CardJob> {
        if (entry == entries.end())
            return std::nullopt;
        platform.processPendingEvents();
        if (kind == LogKind::Adif) {
            if (designCall.isEmpty()) {
                platform.warn(QStringLiteral("¡No hay QSL en el editor!"));
                result.stopped = true;
                return std::nullopt;
            }
            if ((*entry)[LogField::StationCall].isEmpty() && !stationCallAssumed) {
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
        CardJob job;
        job.drawn = drawn;
        job.record = RecordFromEntry(kind, *entry);
        job.comment = CardContactComment(job.record);
        const QString fileName = cardNames.next(CardNameFor(kind, *entry), job.comment);
        job.path = options.outputFolder + u'/' + fileName;
        names.insert(job.path, fileName);
        ++entry;
        return job;
    };
    press.run(next, collect, abort);
    std::sort(failures.begin(), failures.end());
    for (auto& failure : failures)
        result.failures.append(std::move(failure.second));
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
