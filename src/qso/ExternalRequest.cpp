#include "qso/ExternalRequest.h"

#include "design/ProjectFile.h"
#include "files/DebugLog.h"
#include "files/TextFile.h"
#include "qso/CardContact.h"
#include "qso/OutputNames.h"
#include "render/CardPress.h"
#include "render/DesignRenderer.h"
#include "render/Fonts.h"
#include "render/JpegOutput.h"
#include "render/LayerCache.h"

namespace zavazo {

namespace {

constexpr qsizetype kMaxValueLength = 400;
const QString kHeader = QStringLiteral("DEZEV");

QString FieldValue(const QString& request, const QString& key)
{
    const QString marker = u'$' + key;
    const qsizetype at = request.indexOf(marker);
    if (at < 0)
        return {};
    QString value = request.mid(at + marker.size(), kMaxValueLength);
    const qsizetype dollar = value.indexOf(u'$');
    if (dollar >= 0)
        value.truncate(dollar);
    return value;
}

// The note runs to the end of the request and keeps any "$" it holds. It starts right
// after "$nota=": the earlier program counted six characters from the first "$nota", which
// started the note inside another value when one held "$nota" without "=".
QString NoteValue(const QString& request)
{
    const QString marker = QStringLiteral("$nota=");
    const qsizetype at = request.indexOf(marker);
    if (at < 0)
        return {};
    return request.mid(at + marker.size(), kMaxValueLength);
}

} // namespace

QString ExternalRequest::requiredFieldList() const
{
    // The values come from whoever called the program: a CR LF in one must not forge an
    // entry of the log.
    const QStringList lines = {
        QStringLiteral("de:") + LogFieldText(stationCall),
        QStringLiteral("para:") + LogFieldText(record.CallSign),
        QStringLiteral("fecha:") + LogFieldText(record.Date),
        QStringLiteral("hora:") + LogFieldText(record.Time),
        QStringLiteral("modo:") + LogFieldText(record.Mode),
        QStringLiteral("banda:") + LogFieldText(record.Band),
        QStringLiteral("reporte:") + LogFieldText(record.Report),
    };
    return lines.join(QStringLiteral("\r\n"));
}

QStringList ExternalRequest::missingFields() const
{
    const std::pair<const char*, const QString*> fields[] = { { "de", &stationCall },
        { "para", &record.CallSign }, { "fecha", &record.Date }, { "hora", &record.Time },
        { "modo", &record.Mode }, { "banda", &record.Band }, { "reporte", &record.Report } };
    QStringList missing;
    for (const auto& [key, value] : fields) {
        if (value->isEmpty())
            missing << QString::fromLatin1(key);
    }
    return missing;
}

ExternalRequest ParseExternalRequest(const QString& request)
{
    ExternalRequest parsed;
    parsed.hasHeader = request.startsWith(kHeader);
    parsed.stationCall = FieldValue(request, QStringLiteral("de="));
    parsed.record.CallSign = FieldValue(request, QStringLiteral("para="));
    parsed.record.Date = FieldValue(request, QStringLiteral("fecha="));
    parsed.record.Time = FieldValue(request, QStringLiteral("hora="));
    parsed.record.Mode = FieldValue(request, QStringLiteral("modo="));
    parsed.record.Band = FieldValue(request, QStringLiteral("banda="));
    parsed.record.Report = FieldValue(request, QStringLiteral("reporte="));
    parsed.record.Satellite = FieldValue(request, QStringLiteral("sat="));
    parsed.record.Notes = NoteValue(request);
    // Optional, and like "sat=" it ends at the next "$"; a manager's call holds none. It is
    // looked for before the note only: a note may say anything, "$via=" too.
    const qsizetype noteAt = request.indexOf(QStringLiteral("$nota="));
    parsed.extras.QslVia
        = FieldValue(noteAt >= 0 ? request.left(noteAt) : request, QStringLiteral("via="))
              .trimmed();
    return parsed;
}

RequestResult HandleExternalRequest(const QString& request, const ProgramFolder& folder,
    QslDesign& design, DesignRenderer& renderer, Platform& platform, const DebugLog& log,
    const LayerCache* cache)
{
    const ExternalRequest parsed = ParseExternalRequest(request);
    if (!parsed.hasHeader) {
        log.write(QStringLiteral("Pedido de QSL externa sin header!"));
        return { RequestOutcome::Rejected, {}, {},
            QStringLiteral("¡Pedido de QSL externa sin encabezado!"), {} };
    }
    if (!parsed.complete()) {
        log.write(QStringLiteral("Pedido de QSL externa le faltan datos!"));
        log.write(parsed.requiredFieldList());
        // Standard error names them: whoever tries a logging program's command line by hand
        // sees what to add.
        return { RequestOutcome::Rejected, {}, {},
            QStringLiteral("¡Al pedido de QSL externa le faltan datos! Vacíos o ausentes: %1.")
                .arg(parsed.missingFields().join(QStringLiteral(", "))),
            {} };
    }
    return GenerateRequestedQsl(parsed.stationCall, parsed.record, folder, design, renderer,
        platform, log, cache, parsed.extras);
}

RequestResult GenerateRequestedQsl(const QString& stationCall, const QsoRecord& record,
    const ProgramFolder& folder, QslDesign& design, DesignRenderer& renderer, Platform& platform,
    const DebugLog& log, const LayerCache* cache, const QsoExtras& extras)
{
    // One file that cannot be read (a broken link, a file of another user) does not stop
    // the request: it is passed over, and said where a script or its user looks. A single
    // card keeps no layer unless the cache keeps it for the next request.
    ProjectDrawing found
        = DrawProjectFor(stationCall, folder, design, renderer, platform, false, cache);
    QStringList notes;
    for (const QString& reason : found.skipped) {
        notes << QStringLiteral("Se omite un archivo de MisQSLs: ") + reason;
        // A file's name may hold a line break; it must not start an entry of its own.
        log.write(LogFieldText(notes.back()));
    }
    const QString projectPath = found.projectPath;
    if (projectPath.isEmpty())
        return { RequestOutcome::NoProject, {}, {},
            QStringLiteral("No hay proyecto en %1 para %2")
                .arg(folder.projectsFolder(), stationCall),
            notes };
    if (!found.drawn)
        return { RequestOutcome::Abandoned, {}, projectPath, found.reason, notes };

    if (!found.drawn->warning.isEmpty()) {
        notes << found.drawn->warning;
        log.write(LogFieldText(found.drawn->warning));
    }

    // Another contact with the same call on the same day keeps its card: this one takes the
    // next free number. The same contact asked for again replaces its own card.
    CardJob card;
    card.drawn = found.drawn;
    card.record = record;
    card.extras = extras;
    card.comment = CardContactComment(record);
    const QString fileName = ChooseCardName(
        folder.outputFolder(), RequestCardName(record.CallSign, record.Date), card.comment);
    card.path = folder.outputFolder() + u'/' + fileName;
    CardPress press;
    // The one card of this run: its encode may take another core, idle by now.
    press.setEncodeOnTwoCores(true);
    press.press(card, renderer);
    if (card.outsideKept) {
        // This contact reaches above the rows the cache keeps, or the kept entry was found
        // damaged: the card comes from a whole drawing, as without the cache, and a damaged
        // entry is replaced by this drawing. A whole drawing needs every font, which this
        // program can no longer list once the box was filled with one family's.
        if (!UseAllFonts())
            return { RequestOutcome::AgainWithAllFonts, {}, projectPath, {}, notes };
        card.drawn = DrawProject(
            projectPath, folder, design, renderer, platform, card.keptDamaged, &found.reason);
        if (!card.drawn)
            return { RequestOutcome::Abandoned, {}, projectPath, found.reason, notes };
        if (card.keptDamaged && cache) {
            const QByteArray key = LayerCache::keyFor(projectPath, design);
            if (!key.isEmpty())
                cache->keep(key, *card.drawn);
        }
        press.press(card, renderer);
    }
    log.write(CardSaveLogLine(card.path, card.written, card.error));
    if (!card.written)
        return { RequestOutcome::CardNotWritten, card.path, projectPath,
            QStringLiteral("No se pudo guardar la QSL %1: %2").arg(fileName, card.error), notes,
            card.drawn };
    return { RequestOutcome::CardWritten, card.path, projectPath, {}, notes, card.drawn };
}

} // namespace zavazo
