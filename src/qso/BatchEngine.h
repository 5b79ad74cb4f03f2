#pragma once

#include <QString>
#include <QStringList>

#include <cstddef>
#include <functional>
#include <vector>

#include "design/QsoRecord.h"
#include "qso/LogEntry.h"

namespace zavazo {

class DesignRenderer;
class Platform;
class QslDesign;

enum class LogKind { Adif, Cabrillo };

// The record a list entry prints on its card, and the name its card gets in "Salida" when
// no earlier contact of the batch has taken it (RunBatch then numbers it).
QsoRecord RecordFromEntry(LogKind kind, const LogEntry& entry);
QString CardNameFor(LogKind kind, const LogEntry& entry);
// What the card prints of an entry beyond its record: frequency, QSL manager, their card.
QsoExtras ExtrasFromEntry(const LogEntry& entry);

// The cards of a batch, as positions in its entries. With one contact per card every entry
// is a card, in list order. With more, the entries are grouped by station call and worked
// call in list order, up to `contactsPerCard` on a card; a group with more goes on to
// another card. The cards stand in the order of their first contacts.
class BatchCards {
public:
    BatchCards(const LogEntries& entries, int contactsPerCard);

    std::size_t size() const { return m_starts.size() - 1; }
    std::size_t contacts(std::size_t card) const { return m_starts[card + 1] - m_starts[card]; }
    // The position in the entries of the card's k-th contact.
    std::size_t entry(std::size_t card, std::size_t k) const
    {
        return m_order.empty() ? card : m_order[m_starts[card] + k];
    }

private:
    // Empty for one contact per card.
    std::vector<std::size_t> m_order;
    std::vector<std::size_t> m_starts;
};

// Whether the card of an entry is still owed: its QSL_SENT is not "Y".
bool CardPending(const LogEntry& entry);

// YYYYMMDD → DD/MM/YYYY and HHMM(SS) → HH:MM, by character positions as the lists always did.
QString CardDate(const QString& yyyymmdd);
QString CardTime(const QString& hhmm);

struct BatchOptions {
    QString outputFolder;
    // Cards made at the same time; every card comes out the same whatever the number.
    int jobs = 1;
    // The box titled "CONFIRMO SWL CON".
    bool swl = false;
    // After each card, on the calling thread: cards finished so far and the card's name.
    std::function<void(int position, const QString& fileName)> progress;
    // Asked on the calling thread between cards; true makes the batch ask "Aborta el proceso?".
    std::function<bool()> abortRequested;
    // The cards are read once into a PDF and removed: they are never waited for on the
    // disk, and most never reach it.
    bool scratchCards = false;
};

struct BatchResult {
    int made = 0; // cards written
    int qsos = 0; // contacts on the cards written
    int failed = 0; // cards drawn but not written
    QStringList failures; // one "path: reason" per card not written, in list order
    QString syncError; // the cards are written but may not be on the disk yet
    bool aborted = false; // the user stopped it with Esc; the report is still due
    bool stopped = false; // a check ended it early: no report
    bool hideList = false; // Cancel to the station-call question also hides the list
    bool redrawFailed = false;
    // The card of the last contact, in list order, that was written ("" when none was),
    // whatever order the workers finished in.
    QString lastCardPath;
    // Every card written, in list order (the order of the pages of a PDF of the batch).
    QStringList cardPaths;
    // What the failed redraw says, in the layout of its error box ("" for a design without
    // a picture).
    QString redrawFailure;
    // The background was read with damage and the cards were made with what could be read.
    QString pictureWarning;

    // "Se hicieron " + n + " QSLs" ("Se hizo 1 QSL"), and " (" + m + " QSOs)" when the cards
    // hold more contacts than there are cards.
    QString report() const;
    // "" when every card was written; else m + " no se pudieron guardar: " + the first
    // failure ("path: reason").
    QString failureReport() const;
    // What the window says at the end: report(), and failureReport() on a second line
    // ("\r\n") when some card was not written.
    QString finalReport() const;
};

// Makes one card per entry (or per group of entries, when the design puts several contacts
// on a card: see BatchCards), in order, into options.outputFolder, with the checks and
// questions of the list windows (ADIF: a design call must exist; the first entry without
// station call asks whether the log is the design's, and Yes holds for the whole batch).
// Every entry gets a card of its own: a name already taken in this batch gets "_2", "_3",
// ... in list order, whatever options.jobs; a card left by an earlier batch is replaced when
// it holds the same contact and passed over otherwise (CardPathFreeFor), and the hidden
// half-written cards of a batch that was killed are removed (RemoveLeftoverSaves).
// The design is drawn once; every card starts from a copy of that drawing and gets only its
// contact filled in, which gives the same pixels as a full redraw per card. Cards already
// written stay when the batch ends early.
BatchResult RunBatch(const QslDesign& design, DesignRenderer& renderer, const LogEntries& entries,
    LogKind kind, Platform& platform, const BatchOptions& options);

} // namespace zavazo
