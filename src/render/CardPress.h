#pragma once

#include "design/QsoRecord.h"
#include "render/CardSplicer.h"
#include "render/DesignRenderer.h"
#include "render/JpegLayer.h"
#include "render/JpegOutput.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace zavazo {

class LayerCache;
class Platform;
class ProgramFolder;
class QslDesign;

// A design drawn once: the picture with its box and texts, and, when kept, that picture's
// own encode, so that a card encodes only the rows its contact fills. Immutable: the
// threads of a press share one.
struct DrawnDesign {
    QImage image;
    // Nothing for a single card, or for a picture too large to encode: every card is then
    // encoded whole, with the same bytes.
    std::shared_ptr<const JpegLayer> layer;
    // The background was read with damage and drawn as far as it could be read.
    QString warning;
    // A drawing read back from a LayerCache holds only the rows from this one down (those a
    // contact's box can touch); 0 for a whole drawing.
    int firstKeptRow = 0;
    // For such a drawing: a new copy-on-write view of its kept rows where they are stored,
    // one per card, which the card is drawn on in place (only the pages its texts touch are
    // copied). Empty, or nothing returned, and the card copies the rows it draws on.
    std::function<std::optional<QImage>()> keptRowsView;
    // For such a drawing, whose entry is checked beside its first card: waits for that check
    // and gives the layer, or nothing when the entry was found damaged (its cards are then
    // made from a whole drawing). Empty for every other drawing: `layer` is its layer.
    std::function<std::shared_ptr<const JpegLayer>()> checkedLayer;
    // The box it was drawn with, which its cards are filled for.
    CardBox box;
};

// Draws `design` (the box titled for SWL when `swl`, with `rows` data rows) on `renderer`.
// Nothing, with the redraw's failure, when it could not be drawn or has no picture.
std::shared_ptr<const DrawnDesign> DrawDesign(const QslDesign& design, DesignRenderer& renderer,
    bool swl, bool keepLayer, DesignRenderer::Result* result = nullptr, int rows = 1);

// The drawing now on `renderer`'s surface, with its layer, for cards filled for `box`.
std::shared_ptr<const DrawnDesign> DrawnDesignOf(
    const DesignRenderer& renderer, QString warning, CardBox box);

// Loads the project file at `path` into `design` and draws it; nothing, with the reason
// ("No se pudo cargar el proyecto " + path and why), when either fails. `design` keeps what
// was read. With a `cache`, a drawing kept there for the same files is taken instead of
// drawing (its rows above the box are not there), and a new drawing is kept there.
std::shared_ptr<const DrawnDesign> DrawProject(const QString& path, const ProgramFolder& folder,
    QslDesign& design, DesignRenderer& renderer, Platform& platform, bool keepLayer,
    QString* reason, const LayerCache* cache = nullptr);

// Finds the project whose "SuCall=" is `stationCall` (or takes `fixedProject` when given),
// loads it and draws it, or says why not.
struct ProjectDrawing {
    // "" when no project has the call.
    QString projectPath;
    // Files of the projects folder passed over because they could not be read.
    QStringList skipped;
    std::shared_ptr<const DrawnDesign> drawn;
    // Why a project that was found could not be loaded or drawn.
    QString reason;
};
ProjectDrawing DrawProjectFor(const QString& stationCall, const ProgramFolder& folder,
    QslDesign& design, DesignRenderer& renderer, Platform& platform, bool keepLayer,
    const LayerCache* cache = nullptr);

// One card to make: its contact on a drawn design, written to `path` with `comment`.
struct CardJob {
    std::shared_ptr<const DrawnDesign> drawn;
    QsoRecord record;
    // What the card prints of the contact beyond its record.
    QsoExtras extras;
    // The card's further contacts, one row each (a batch's card of several contacts).
    std::vector<CardQso> more;
    QByteArray comment;
    QString path;
    // Set by the press.
    bool written = false;
    QString error;
    // The card could not be made from its kept drawing: nothing was written, and the card is
    // to be made from a whole drawing. The contact drew above the rows the drawing holds, or
    // (keptDamaged) the drawing's entry was found damaged, and the drawing is to be kept again.
    bool outsideKept = false;
    bool keptDamaged = false;
};

// Makes cards from drawn designs: every card starts from its design's drawing, gets its
// contact filled in and is encoded through the drawing's layer (only the changed MCU rows
// are encoded), then saved. The cards are byte for byte those of a full redraw per card,
// whatever the number of threads.
class CardPress {
public:
    explicit CardPress(int threads = 1);
    ~CardPress();
    CardPress(const CardPress&) = delete;
    CardPress& operator=(const CardPress&) = delete;

    // Cards made at the same time; 1 makes them on the calling thread.
    void setThreads(int threads);
    int threads() const { return m_threads; }
    // The niceness of the press's own threads (0: the caller's).
    void setNice(int nice) { m_nice = nice; }
    void setCardWrite(CardWrite write) { m_write = write; }
    CardWrite cardWrite() const { return m_write; }
    // press() encodes a card's changed rows on two cores (CardSplicer::setEncodeOnTwoCores):
    // for a program that makes one card; the threads of run() never do.
    void setEncodeOnTwoCores(bool on) { m_splicer.setEncodeOnTwoCores(on); }

    // One card, on the calling thread; on `renderer` when given (the one that drew the
    // design holds it already, and nothing is copied).
    void press(CardJob& job);
    void press(CardJob& job, DesignRenderer& renderer);

    // Takes jobs from `next` on the calling thread until it gives none, and makes them on
    // the press's threads. `done` is called on the calling thread for each card made, in
    // the jobs' order. `abort`, asked on the calling thread before each new job, stops the
    // run: the jobs not yet started are dropped without `done`, those under way are finished.
    void run(const std::function<std::optional<CardJob>()>& next,
        const std::function<void(const CardJob&)>& done, const std::function<bool()>& abort = {});

    // The renderer of the calling thread: it holds the last card press() made.
    DesignRenderer& renderer() { return m_renderer; }

private:
    class Workers;
    void make(DesignRenderer& renderer, CardSplicer& splicer, CardJob& job) const;

    int m_threads = 1;
    int m_nice = 0;
    CardWrite m_write = CardWrite::Durable;
    DesignRenderer m_renderer;
    CardSplicer m_splicer;
    std::unique_ptr<Workers> m_workers;
};

} // namespace zavazo
