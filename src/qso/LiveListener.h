#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "qso/LiveFeeds.h"

class QSocketNotifier;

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
};

// The bind address is an IP address, the group a multicast one, and some feed is on; else
// *error says what is wrong, in the words of the command's options.
bool CheckLiveListenOptions(const LiveListenOptions& options, QString* error);

// Hears the loggers' UDP feeds and has the card maker make a card per logged contact, a few
// datagrams per turn of the event loop so that the sockets (and the window) are served
// between them. Datagrams wait in a queue bounded in number and bytes; beyond it they are
// dropped and counted. The sockets are plain ones watched by the event loop, so the core
// needs no network library.
class LiveListener : public QObject {
    Q_OBJECT

public:
    // At the batch's pace the bound is about a minute of cards; no logger sends that many
    // at once.
    static constexpr std::size_t kQueueBound = 10000;
    static constexpr qsizetype kQueueBytes = 32 * 1024 * 1024;
    // In a burst the disk is waited for once per this many cards.
    static constexpr int kSyncEvery = 200;
    // Datagrams served in one turn of the event loop: about 20 ms of cards on two cores.
    static constexpr int kServedTogether = 32;

    explicit LiveListener(LiveCardMaker& maker, QObject* parent = nullptr);
    ~LiveListener() override;

    // Opens every feed that is on. On failure nothing stays open and *error says which
    // feed could not listen where, and why.
    bool start(const LiveListenOptions& options, QString* error);
    // Closes the sockets; datagrams still queued are not served (see pending()).
    void stop();
    bool isListening() const { return !m_sockets.empty(); }

    // "WSJT-X 127.0.0.1:2237", one per open feed, with the port really taken.
    const QStringList& where() const { return m_where; }
    int made() const { return m_made; }
    int ignored() const { return m_ignored; }
    long dropped() const { return m_dropped; }
    std::size_t pending() const { return m_queue.size(); }

    // "Escuchando WSJT-X 127.0.0.1:2237 · 12 QSLs", with the ignored and dropped datagrams
    // when there are any.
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
        std::unique_ptr<QSocketNotifier> notifier;
    };
    struct Pending {
        LiveFeed feed;
        QByteArray bytes;
    };

    bool open(LiveFeed feed, const QString& name, int port, const LiveListenOptions& options,
        QString* error);
    void receive(Socket& socket);
    void schedule();
    void serveSome();
    void report(const LiveCardResult& result);
    void syncCards();

    LiveCardMaker& m_maker;
    std::vector<std::unique_ptr<Socket>> m_sockets;
    QStringList m_where;
    std::deque<Pending> m_queue;
    qsizetype m_queuedBytes = 0;
    bool m_scheduled = false;
    int m_made = 0;
    int m_ignored = 0;
    long m_dropped = 0;
    // Written but not yet synced, hence not yet announced.
    QStringList m_unsynced;
};

} // namespace zavazo
