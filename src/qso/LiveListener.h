#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "qso/LiveFeeds.h"

namespace zavazo {

class LiveCardMaker;
struct LiveCardResult;

enum class LiveFeed { Wsjtx, N1mm, Adif };

// Where to listen. A port of -1 turns that feed off; 0 takes a free port.
struct LiveListenOptions {
    // Only this machine unless the user says otherwise: a datagram makes a file.
    QString bind = QStringLiteral("127.0.0.1");
    // A multicast group joined on the WSJT-X port, to listen beside another program.
    QString multicast;
    int wsjtx = 2237;
    int n1mm = 12060;
    int adif = 2333;
    // The receive buffer asked of the system for each port, in bytes, shared by the port's
    // sockets (the system grants each at most net.core.rmem_max); 0 leaves the system's
    // default.
    int receiveBuffer = 4 * 1024 * 1024;
};

// The bind address is an IP address, the group a multicast one, and some feed is on; else
// *error says what is wrong, in the words of the command's options.
bool CheckLiveListenOptions(const LiveListenOptions& options, QString* error);

// Hears the loggers' UDP feeds and has the card maker make a card per logged contact, a few
// contacts per turn of the event loop so that a signal (and the window) is served between
// them. A thread of its own reads the sockets while cards are made, so that a burst waits in
// our queue rather than overflowing the system's buffer, and a plain port is heard on several
// sockets, so that a burst has the room of several buffers while that thread waits for a
// core; datagrams are served in the order they came. The queue is bounded in number and
// bytes, and what it cannot take is dropped and counted, as are the datagrams the system
// itself dropped. The sockets are plain ones, so the core needs no network library.
class LiveListener : public QObject {
    Q_OBJECT

public:
    // At the batch's pace the bound is about a minute of cards; no logger sends that many
    // at once.
    static constexpr std::size_t kQueueBound = 10000;
    static constexpr qsizetype kQueueBytes = 32 * 1024 * 1024;
    // In a burst the disk is waited for once per this many cards.
    static constexpr int kSyncEvery = 200;
    // Contacts served in one turn of the event loop: about 20 ms of cards on two cores.
    static constexpr int kServedTogether = 32;
    // A logger announces one contact per datagram, or a handful; the rest of a larger one is
    // ignored and counted.
    static constexpr int kContactsPerDatagram = 100;
    // Sockets that hear a plain port together (a multicast group has one).
    static constexpr int kSocketsPerPort = 8;

    explicit LiveListener(LiveCardMaker& maker, QObject* parent = nullptr);
    ~LiveListener() override;

    // Opens every feed that is on. On failure nothing stays open and *error says which
    // feed could not listen where, and why.
    bool start(const LiveListenOptions& options, QString* error);
    // Closes the sockets; datagrams still queued are not served (see pending()).
    void stop();
    bool isListening() const { return !m_sockets.empty(); }

    // "WSJT-X 127.0.0.1:2237", one per open feed, with the port really taken; a multicast
    // group with the address of the interface it is joined on.
    const QStringList& where() const { return m_where; }
    // The receive buffer the system granted each port, in all its sockets (the smallest of
    // the ports), in bytes.
    int receiveBuffer() const { return m_receiveBuffer; }
    int made() const { return m_made; }
    // Datagrams that carried no card (malformed, unknown, too large) and contacts beyond
    // kContactsPerDatagram.
    int ignored() const { return m_ignored; }
    // Cards that could not be made or written.
    int failed() const { return m_failed; }
    // Contacts of a station call no project of "MisQSLs" has: no card, told as they come.
    int withoutProject() const { return m_withoutProject; }
    // Datagrams our queue had no room for.
    long dropped() const { return m_dropped; }
    // Datagrams the system dropped before we could read them (its buffer was full).
    long droppedBySystem() const;
    // Datagrams read (or left in the system's buffer at stop()) and not served.
    std::size_t pending() const;

    // "Escuchando WSJT-X 127.0.0.1:2237 · 12 QSLs", with the ignored, failed and dropped
    // ones when there are any.
    QString statusLine() const;

signals:
    // A datagram was read: what it was (for --verbose).
    void decoded(const zavazo::LiveDecode& decode);
    // Cards are in "Salida", on the disk: those of one datagram, or of a burst (written one
    // by one and synced together when the queue runs dry or every kSyncEvery cards).
    void cardsMade(const QStringList& paths);
    // A contact got no card: no project for its station, or it could not be made.
    void cardFailed(const QString& reason);
    // The counts changed.
    void statusChanged();

private:
    struct Socket {
        LiveFeed feed;
        int fd = -1;
        // The system's count of datagrams it dropped, as the last one read said it.
        std::atomic<std::uint32_t> systemDrops = 0;
    };
    struct Pending {
        LiveFeed feed;
        QByteArray bytes;
    };
    // A datagram as read, with when the system received it (-1: not said).
    struct Arrival {
        std::int64_t when = -1;
        LiveFeed feed;
        std::size_t socket = 0;
        QByteArray bytes;
    };
    struct Batch;

    bool open(LiveFeed feed, const QString& name, int port, const LiveListenOptions& options,
        QString* error);
    // The reader thread: waits on every socket and queues what comes, until m_wake is written.
    void read();
    // Reads what socket `index` holds; true when it held something.
    bool receive(Socket& socket, std::size_t index, Batch& batch, std::vector<Arrival>& arrivals);
    // Puts what a turn read in the order it came and queues it, one copy of each datagram.
    void queue(std::vector<Arrival>& arrivals);
    void wakeServer();
    static long systemDropsOf(const Socket& socket);
    void schedule();
    void serveSome();
    bool takeContacts();
    void report(const LiveCardResult& result);
    void syncCards();

    LiveCardMaker& m_maker;
    std::vector<std::unique_ptr<Socket>> m_sockets;
    QStringList m_where;
    int m_receiveBuffer = 0;
    // An eventfd that ends the reader's wait.
    int m_wake = -1;
    std::thread m_reader;
    // Shared with the reader thread.
    mutable std::mutex m_queueMutex;
    std::deque<Pending> m_queue;
    qsizetype m_queuedBytes = 0;
    std::atomic<long> m_dropped = 0;
    std::atomic<bool> m_wakePosted = false;
    std::atomic<bool> m_stopping = false;
    // The contacts of a datagram not yet served: a turn makes at most kServedTogether cards.
    std::deque<LiveContact> m_contacts;
    // Dropped by the system on sockets closed since, and datagrams found unread at stop().
    long m_systemDroppedBefore = 0;
    std::size_t m_leftUnread = 0;
    bool m_scheduled = false;
    int m_made = 0;
    int m_ignored = 0;
    int m_failed = 0;
    int m_withoutProject = 0;
    // Written but not yet synced, hence not yet announced.
    QStringList m_unsynced;
};

} // namespace zavazo
