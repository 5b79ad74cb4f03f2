#include "qso/LiveListener.h"

#include "files/SystemError.h"
#include "qso/LiveCardMaker.h"
#include "render/JpegOutput.h"

#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <utility>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zavazo {

namespace {

// Datagrams read in one go before the event loop gets its turn back: a flood must not keep
// the window (or a signal) waiting.
constexpr int kReadsPerWake = 512;
// Room in the kernel for a burst while a card is being made.
constexpr int kReceiveBuffer = 4 * 1024 * 1024;

struct Address {
    sockaddr_storage storage {};
    socklen_t length = 0;
    int family = AF_UNSPEC;
};

std::optional<Address> parseAddress(const QString& text, quint16 port)
{
    const QByteArray ascii = text.trimmed().toLatin1();
    Address address;
    auto* v4 = reinterpret_cast<sockaddr_in*>(&address.storage);
    if (inet_pton(AF_INET, ascii.constData(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(port);
        address.length = sizeof(sockaddr_in);
        address.family = AF_INET;
        return address;
    }
    address.storage = {};
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&address.storage);
    if (inet_pton(AF_INET6, ascii.constData(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(port);
        address.length = sizeof(sockaddr_in6);
        address.family = AF_INET6;
        return address;
    }
    return std::nullopt;
}

bool isMulticast(const Address& address)
{
    if (address.family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(&address.storage);
        return IN_MULTICAST(ntohl(v4->sin_addr.s_addr));
    }
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&address.storage);
    return IN6_IS_ADDR_MULTICAST(&v6->sin6_addr);
}

// What a socket can say that a file cannot, in the words of a port; the rest as the file
// operations say it.
QString socketError(int error)
{
    switch (error) {
    case EADDRINUSE:
        return QStringLiteral("el puerto ya lo usa otro programa");
    case EACCES:
        return QStringLiteral("no hay permiso para ese puerto");
    case EADDRNOTAVAIL:
        return QStringLiteral("esa dirección no es de esta máquina");
    default:
        return SystemErrorText(error);
    }
}

QString feedName(LiveFeed feed)
{
    switch (feed) {
    case LiveFeed::Wsjtx:
        return QStringLiteral("WSJT-X");
    case LiveFeed::N1mm:
        return QStringLiteral("N1MM");
    case LiveFeed::Adif:
        return QStringLiteral("ADIF");
    }
    return {};
}

} // namespace

bool CheckLiveListenOptions(const LiveListenOptions& options, QString* error)
{
    if (!parseAddress(options.bind, 0)) {
        *error = QStringLiteral("--bind espera una dirección IP: %1").arg(options.bind);
        return false;
    }
    if (!options.multicast.isEmpty()) {
        const auto group = parseAddress(options.multicast, 0);
        if (!group || !isMulticast(*group)) {
            *error = QStringLiteral("--multicast espera un grupo multicast: %1")
                         .arg(options.multicast);
            return false;
        }
    }
    if (options.wsjtx < 0 && options.n1mm < 0 && options.adif < 0) {
        *error = QStringLiteral("todas las escuchas están apagadas");
        return false;
    }
    return true;
}

LiveListener::LiveListener(LiveCardMaker& maker, QObject* parent)
    : QObject(parent)
    , m_maker(maker)
{
    m_maker.setCardWrite(CardWrite::Deferred);
    // A burst's cards on every core, as the batch makes a log's.
    m_maker.setJobs(QThread::idealThreadCount());
}

LiveListener::~LiveListener()
{
    // Whoever listens to the signals may be going away too: close without a word.
    blockSignals(true);
    stop();
}

bool LiveListener::start(const LiveListenOptions& options, QString* error)
{
    stop();
    if (!CheckLiveListenOptions(options, error))
        return false;
    const std::pair<LiveFeed, int> feeds[] = {
        { LiveFeed::Wsjtx, options.wsjtx },
        { LiveFeed::N1mm, options.n1mm },
        { LiveFeed::Adif, options.adif },
    };
    for (const auto& [feed, port] : feeds) {
        if (port < 0)
            continue;
        if (!open(feed, feedName(feed), port, options, error)) {
            stop();
            return false;
        }
    }
    emit statusChanged();
    return true;
}

bool LiveListener::open(
    LiveFeed feed, const QString& name, int port, const LiveListenOptions& options, QString* error)
{
    const bool multicast = feed == LiveFeed::Wsjtx && !options.multicast.isEmpty();
    const auto group = multicast ? parseAddress(options.multicast, 0) : std::nullopt;
    // A group is heard on the wildcard address of its family.
    QString where = options.bind;
    if (group)
        where = group->family == AF_INET6 ? QStringLiteral("::") : QStringLiteral("0.0.0.0");
    std::optional<Address> address = parseAddress(where, static_cast<quint16>(port));
    const auto fail = [&](const QString& what, int fd) {
        const int saved = errno;
        *error = what.arg(name, multicast ? options.multicast : options.bind).arg(port)
            + socketError(saved);
        if (fd >= 0)
            ::close(fd);
        return false;
    };
    const int fd = ::socket(address->family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return fail(QStringLiteral("No se puede escuchar %1 en %2:%3: "), -1);
    // Sharing the port is only for a multicast group; a second listener on a plain port
    // would take half the datagrams, so binding it fails instead.
    const int yes = 1;
    if (multicast)
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (address->family == AF_INET6)
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &yes, sizeof yes);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &kReceiveBuffer, sizeof kReceiveBuffer);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address->storage), address->length) != 0)
        return fail(QStringLiteral("No se puede escuchar %1 en %2:%3: "), fd);
    if (group) {
        int joined = -1;
        if (group->family == AF_INET) {
            ip_mreqn request {};
            request.imr_multiaddr = reinterpret_cast<const sockaddr_in*>(&group->storage)->sin_addr;
            joined = ::setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &request, sizeof request);
        } else {
            ipv6_mreq request {};
            request.ipv6mr_multiaddr
                = reinterpret_cast<const sockaddr_in6*>(&group->storage)->sin6_addr;
            joined = ::setsockopt(fd, IPPROTO_IPV6, IPV6_JOIN_GROUP, &request, sizeof request);
        }
        if (joined != 0)
            return fail(QStringLiteral("No se puede unir %1 al grupo %2 (puerto %3): "), fd);
    }
    sockaddr_storage bound {};
    socklen_t length = sizeof bound;
    int localPort = port;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length) == 0) {
        localPort = bound.ss_family == AF_INET6
            ? ntohs(reinterpret_cast<const sockaddr_in6*>(&bound)->sin6_port)
            : ntohs(reinterpret_cast<const sockaddr_in*>(&bound)->sin_port);
    }
    m_where.append(QStringLiteral("%1 %2:%3")
                       .arg(name, multicast ? options.multicast : options.bind)
                       .arg(localPort));

    auto socket = std::make_unique<Socket>();
    socket->feed = feed;
    socket->fd = fd;
    socket->notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    Socket* raw = socket.get();
    connect(raw->notifier.get(), &QSocketNotifier::activated, this, [this, raw] { receive(*raw); });
    m_sockets.push_back(std::move(socket));
    return true;
}

void LiveListener::stop()
{
    // The card in progress is finished; what was written is made sure of before going.
    syncCards();
    for (auto& socket : m_sockets) {
        socket->notifier.reset();
        ::close(socket->fd);
    }
    const bool wasListening = !m_sockets.empty();
    m_sockets.clear();
    m_where.clear();
    if (wasListening)
        emit statusChanged();
}

void LiveListener::receive(Socket& socket)
{
    // One byte more than the largest datagram we read, so that an oversized one is seen as
    // such by the decoder.
    QByteArray buffer(kMaxLiveDatagram + 1, Qt::Uninitialized);
    bool dropped = false;
    for (int i = 0; i < kReadsPerWake; ++i) {
        const ssize_t size = ::recv(socket.fd, buffer.data(), buffer.size(), 0);
        if (size < 0)
            break;
        if (m_queue.size() >= kQueueBound || m_queuedBytes + size > kQueueBytes) {
            ++m_dropped;
            dropped = true;
            continue;
        }
        m_queuedBytes += size;
        m_queue.push_back({ socket.feed, QByteArray(buffer.constData(), size) });
    }
    if (dropped)
        emit statusChanged();
    schedule();
}

void LiveListener::schedule()
{
    if (m_scheduled || m_queue.empty())
        return;
    m_scheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_scheduled = false;
        serveSome();
        schedule();
    });
}

void LiveListener::serveSome()
{
    if (m_queue.empty() || m_sockets.empty())
        return;
    // A burst is served a few datagrams at a time, their cards made together by the
    // maker's threads, with the sockets and the window served between two turns.
    std::vector<LiveContact> contacts;
    for (int served = 0; served < kServedTogether && !m_queue.empty(); ++served) {
        const Pending pending = std::move(m_queue.front());
        m_queue.pop_front();
        m_queuedBytes -= pending.bytes.size();
        LiveDecode decode = pending.feed == LiveFeed::Wsjtx ? DecodeWsjtxDatagram(pending.bytes)
            : pending.feed == LiveFeed::N1mm                ? DecodeN1mmDatagram(pending.bytes)
                                                            : DecodeAdifDatagram(pending.bytes);
        if (decode.verdict == LiveVerdict::Malformed || decode.verdict == LiveVerdict::Unknown
            || decode.verdict == LiveVerdict::Oversized)
            ++m_ignored;
        emit decoded(decode);
        for (LiveContact& contact : decode.contacts)
            contacts.push_back(std::move(contact));
    }
    for (const LiveCardResult& result : m_maker.handleAll(contacts))
        report(result);
    if (m_queue.empty() || m_unsynced.size() >= kSyncEvery)
        syncCards();
    emit statusChanged();
}

void LiveListener::syncCards()
{
    if (m_unsynced.isEmpty())
        return;
    QString error;
    if (!m_maker.syncCards(&error)) {
        emit cardFailed(
            QStringLiteral("No se pudo asegurar en el disco la carpeta Salida: ") + error);
    }
    const QStringList paths = std::exchange(m_unsynced, {});
    emit cardsMade(paths);
}

void LiveListener::report(const LiveCardResult& result)
{
    switch (result.outcome) {
    case LiveCardOutcome::Written:
        ++m_made;
        m_unsynced.append(result.cardPath);
        break;
    case LiveCardOutcome::Failed:
    case LiveCardOutcome::NoProject:
        emit cardFailed(result.reason);
        break;
    case LiveCardOutcome::Deleted:
    case LiveCardOutcome::Duplicate:
    case LiveCardOutcome::NotOurs:
        break;
    }
}

QString LiveListener::statusLine() const
{
    QString line = QStringLiteral("Escuchando %1 · %2 QSLs")
                       .arg(m_where.join(QStringLiteral(" · ")))
                       .arg(m_made);
    if (m_ignored > 0)
        line += QStringLiteral(" · %1 ignorados").arg(m_ignored);
    if (m_dropped > 0)
        line += QStringLiteral(" · %1 descartados (cola llena)").arg(m_dropped);
    return line;
}

} // namespace zavazo
