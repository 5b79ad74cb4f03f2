#pragma once

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QString>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "design/QslDesign.h"
#include "files/DebugLog.h"
#include "files/ProgramFolder.h"
#include "qso/CardContact.h"
#include "qso/LiveFeeds.h"
#include "render/CardPress.h"
#include "render/JpegOutput.h"

namespace zavazo {

class Platform;

enum class LiveCardOutcome {
    Written, // the card is in "Salida"
    Duplicate, // the same contact came a moment ago by another message type
    NoProject, // no project has the contact's station call
    Failed, // the project could not be loaded or drawn, or the card not written
    Deleted, // the card this run made for the id was removed
    NotOurs, // a delete for an id this run made no card for: nothing touched
};

struct LiveCardResult {
    LiveCardOutcome outcome = LiveCardOutcome::Failed;
    QString cardPath;
    QString reason;
};

// Makes the card of each contact a logger reports, as the request makes its card: the
// project whose "SuCall=" is the contact's station call (or one fixed project), the name
// RequestCardName gives (numbered when another contact's card holds it, see ChooseCardName),
// a durable save and "QSL guardada en: " in the diagnostic log.
// Each project is loaded and drawn once and kept while its file and its picture stay the
// same; every card
// starts from a copy of that drawing, as the batch's do.
class LiveCardMaker {
public:
    // Two reports of one contact within this many seconds give one card.
    static constexpr int kDuplicateSeconds = 120;
    // The niceness of the threads that make a burst's cards beside the calling one.
    static constexpr int kCardNice = 10;

    // `fixedProject`: a project file for every contact, whatever its station; "" to choose
    // by station call.
    LiveCardMaker(
        ProgramFolder folder, Platform& platform, DebugLog log, QString fixedProject = {});

    ~LiveCardMaker();

    LiveCardResult handle(const LiveContact& contact);
    // Contacts that came together (a burst): the results, files and log lines of handle()
    // on each in turn, with the cards of new contacts made on setJobs() threads at once.
    // A replace or a delete waits for the cards before it, and so does a card under a name
    // another card of the burst is being written to.
    std::vector<LiveCardResult> handleAll(const std::vector<LiveContact>& contacts);
    // Threads that make a burst's cards, the calling one among them; 1 by default.
    void setJobs(int jobs);

    // Deferred: cards are renamed into place without waiting for the disk, and syncCards
    // waits once for all of them (a burst of contacts); Durable (the default) waits per card.
    void setCardWrite(CardWrite mode) { m_press.setCardWrite(mode); }
    // Waits until every card written since the last call is on the disk. False, with the
    // reason, when the disk says it cannot be sure.
    bool syncCards(QString* error = nullptr);

    // The last card made (for a preview). After a burst it is drawn again from its contact,
    // once, when asked for.
    const QImage& lastCard();

private:
    // A file as it was when the drawing was made: a change of either file (a picture
    // replaced in "Fondos" under the same name) draws the project again.
    struct FileStamp {
        QDateTime modified;
        qint64 size = -1;
        bool operator==(const FileStamp&) const = default;
    };
    struct Drawn {
        FileStamp project;
        QString picturePath;
        FileStamp picture;
        std::shared_ptr<const DrawnDesign> drawn;
    };
    // A card to make, with the contact it answers and the name it is written under.
    struct LiveJob {
        std::size_t result = 0;
        QString name;
        CardJob card;
    };
    static FileStamp stampOf(const QString& path);

    QString projectFor(const QString& stationCall, QString* error) const;
    const Drawn* drawnProject(const QString& path, QString* error);
    LiveCardResult make(const LiveContact& contact);
    // Everything of make() before the drawing: false, with the result and the line for the
    // log, when there is no card to make.
    bool prepare(
        const LiveContact& contact, LiveJob* job, LiveCardResult* result, QString* logLine);
    // Everything after it: the log line and what this run remembers of the card.
    LiveCardResult finish(const LiveJob& job);
    void runJobs(std::vector<LiveJob>& jobs);
    LiveCardResult remove(const QString& idKey);
    void forget(const QString& idKey);
    // After a card for the logger's id: a delete or replace of that id concerns this card.
    LiveCardResult remember(const QString& idKey, LiveCardResult made);
    bool isDuplicate(const LiveContact& contact);

    ProgramFolder m_folder;
    Platform& m_platform;
    DebugLog m_log;
    QString m_fixedProject;
    CardPress m_press;
    bool m_unsynced = false;
    QHash<QString, Drawn> m_drawn;
    // Cards this run made, by the logger's id, and how many contacts of this run have their
    // card under each path: a delete removes a file only when no other contact still has
    // its card there (the same contact sent again under another id shares its card).
    QHash<QString, QString> m_cardsById;
    QHash<QString, int> m_holders;
    QHash<QString, qint64> m_recent;
    // The names of a burst's cards not yet written, and while a replace makes its card, the
    // name of the card it replaces.
    PendingCards m_pending;
    QString m_reusable;
    QElapsedTimer m_clock;
    // The last card written, when the surface no longer holds it.
    // The last card written: its drawing, its contact and the box it was filled for.
    struct LastCard {
        QImage drawing;
        QsoRecord record;
        CardBox box;
    };
    std::optional<LastCard> m_lastCard;
};

} // namespace zavazo
