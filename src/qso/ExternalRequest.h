#pragma once

#include <QString>
#include <QStringList>

#include <memory>

#include "design/QsoRecord.h"

namespace zavazo {

class DebugLog;
class DesignRenderer;
struct DrawnDesign;
class LayerCache;
class Platform;
class ProgramFolder;
class QslDesign;

// A card request as a logging program writes it on the command line:
// "DEZEV$de=<own
// call>$para=<call>$fecha=...$hora=...$modo=...$banda=...$reporte=...[$sat=...][$via=...]
// [$nota=...]"; "$via=" names the QSL manager the card goes through.
struct ExternalRequest {
    bool hasHeader = false;
    QString stationCall;
    QsoRecord record;
    QsoExtras extras;

    // The seven fields that must not be empty, as "key:value" lines joined by CR LF, each
    // value through LogFieldText.
    QString requiredFieldList() const;
    // The keys of the required fields that are empty ("hora", "banda"), in the request's order.
    QStringList missingFields() const;
    bool complete() const { return missingFields().isEmpty(); }
};

// Splits a request into its fields. Keys are case-sensitive and the first "$" + key counts;
// a value is at most 400 characters and ends before the next "$", except the note, which
// runs to the end and may hold "$".
ExternalRequest ParseExternalRequest(const QString& request);

enum class RequestOutcome {
    CardWritten,
    Rejected, // no header or a required field missing; logged
    NoProject, // no project for the station call; nothing written, nothing logged
    CardNotWritten, // the JPEG could not be written; logged
    Abandoned, // a project could not be read, or loading or filling failed
    // The box was filled with one family listed (ListOnlyFamily) and the card needs a whole
    // drawing: nothing written; the program runs the request again with every font.
    AgainWithAllFonts,
};

struct RequestResult {
    RequestOutcome outcome = RequestOutcome::Rejected;
    QString cardPath;
    // The project that was found, also when loading it failed (a window that opens next
    // shows it in its caption).
    QString projectPath;
    // For Rejected, Abandoned and CardNotWritten: why, for standard error or the window.
    QString reason;
    // What went wrong on the way without stopping the request (a project file that could
    // not be read, a damaged picture), for standard error; the debug log has it too.
    QStringList notes;
    // The drawing the card was filled on, handed back rather than taken apart here: a program
    // that ends with its request leaves it to the system (much of it is mapped from a file).
    std::shared_ptr<const DrawnDesign> drawn {};
};

// The whole request: header and field checks (logged), then GenerateRequestedQsl.
// The project is loaded into `design`, which keeps what was read when the request is
// abandoned.
// With a `cache`, the drawing of the project is taken from it when kept there and kept there
// when made: the card is the same, byte for byte.
RequestResult HandleExternalRequest(const QString& request, const ProgramFolder& folder,
    QslDesign& design, DesignRenderer& renderer, Platform& platform, const DebugLog& log,
    const LayerCache* cache = nullptr);

// Finds the project whose first "SuCall=" line is exactly `stationCall` (projects folder
// read afresh, files in name order, unreadable ones passed over), loads it, fills the box
// and writes the card: RequestCardName when that name is free or holds this very contact
// (call, date, time, band and mode), else the first such of its numbered names (_2, _3 ...).
// `extras` is what the card prints beside the record (the request's QSL manager).
RequestResult GenerateRequestedQsl(const QString& stationCall, const QsoRecord& record,
    const ProgramFolder& folder, QslDesign& design, DesignRenderer& renderer, Platform& platform,
    const DebugLog& log, const LayerCache* cache = nullptr, const QsoExtras& extras = {});

} // namespace zavazo
