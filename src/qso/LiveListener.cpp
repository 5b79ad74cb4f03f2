#include "qso/LiveListener.h"

#include "design/Numbers.h"
#include "files/SystemError.h"
#include "qso/LiveCardMaker.h"
#include "render/JpegOutput.h"

#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <utility>

#include <arpa/inet.h>
#include <cerrno>
#include <ifaddrs.h>
#include <linux/filter.h>
#include <linux/sock_diag.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#ifndef IPV6_MULTICAST_ALL
#define IPV6_MULTICAST_ALL 29
#endif

namespace zavazo {

namespace {

// Datagrams read from one socket before the others get their turn.
constexpr int kReadsPerWake = 512;
// The sockets are read in turns until none holds anything, and what came is put in order
// and queued; in a flood that never lets up, at least this often.
constexpr std::size_t kArrivalsPerTurn = 4096;

} // namespace

// Room for the datagrams one system call reads: each up to one byte more than the largest
// we take, so that an oversized one is seen as such by the decoder.
struct LiveListener::Batch {
    static constexpr int kSize = 16;
    static constexpr std::size_t kSlot = kMaxLiveDatagram + 1;
    static constexpr std::size_t kControl
        = CMSG_SPACE(sizeof(std::uint32_t)) + CMSG_SPACE(sizeof(timespec));

    Batch()
        : buffer(kSize * kSlot)
        , parts(kSize)
        , controls(kSize * kControl)
        , headers(kSize)
    {
        for (int i = 0; i < kSize; ++i) {
            parts[i] = { buffer.data() + i * kSlot, kSlot };
            msghdr& message = headers[i].msg_hdr;
            message.msg_iov = &parts[i];
            message.msg_iovlen = 1;
            message.msg_control = controls.data() + i * kControl;
            message.msg_controllen = kControl;
        }
    }
    const char* data(int i) const { return buffer.data() + i * kSlot; }

    std::vector<char> buffer;
    std::vector<iovec> parts;
    // Each slot a multiple of 8 bytes from an allocation aligned for any type, as control
    // messages want.
    std::vector<char> controls;
    std::vector<mmsghdr> headers;
};

namespace {

struct Address {
    sockaddr_storage storage {};
    socklen_t length = 0;
    int family = AF_UNSPEC;
};

std::optional<Address> ParseAddress(const QString& text, quint16 port)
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

bool IsMulticast(const Address& address)
{
    if (address.family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(&address.storage);
        return IN_MULTICAST(ntohl(v4->sin_addr.s_addr));
    }
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&address.storage);
    return IN6_IS_ADDR_MULTICAST(&v6->sin6_addr);
}

bool IsWildcard(const Address& address)
{
    if (address.family == AF_INET)
        return reinterpret_cast<const sockaddr_in*>(&address.storage)->sin_addr.s_addr
            == htonl(INADDR_ANY);
    return IN6_IS_ADDR_UNSPECIFIED(
        &reinterpret_cast<const sockaddr_in6*>(&address.storage)->sin6_addr);
}

// The index of the interface that holds `address`: 0 for the wildcard address (the system
// chooses), -1 when no interface of this machine has it.
int InterfaceOf(const Address& address)
{
    if (IsWildcard(address))
        return 0;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return -1;
    // The whole of 127.0.0.0/8 is the loopback's, though only 127.0.0.1 is listed.
    const bool loopback = address.family == AF_INET
        && (ntohl(reinterpret_cast<const sockaddr_in*>(&address.storage)->sin_addr.s_addr) >> 24)
            == 127;
    int index = -1;
    for (const ifaddrs* it = list; it && index < 0; it = it->ifa_next) {
        if (!it->ifa_addr || it->ifa_addr->sa_family != address.family)
            continue;
        const bool same = loopback ? (it->ifa_flags & IFF_LOOPBACK) != 0
            : address.family == AF_INET
            ? reinterpret_cast<const sockaddr_in*>(it->ifa_addr)->sin_addr.s_addr
                == reinterpret_cast<const sockaddr_in*>(&address.storage)->sin_addr.s_addr
            : IN6_ARE_ADDR_EQUAL(&reinterpret_cast<const sockaddr_in6*>(it->ifa_addr)->sin6_addr,
                &reinterpret_cast<const sockaddr_in6*>(&address.storage)->sin6_addr);
        if (same)
            index = static_cast<int>(::if_nametoindex(it->ifa_name));
    }
    ::freeifaddrs(list);
    return index == 0 ? -1 : index;
}

// What a socket can say that a file cannot, in the words of a port; the rest as the file
// operations say it.
QString SocketError(int error)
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

// Has the system give each datagram to one of a port's `count` sockets at random (the
// program runs in the kernel; any user may attach one to their own sockets).
bool SpreadAtRandom(int fd, int count)
{
    sock_filter code[] = {
        { BPF_LD | BPF_W | BPF_ABS, 0, 0, static_cast<std::uint32_t>(SKF_AD_OFF + SKF_AD_RANDOM) },
        { BPF_ALU | BPF_MOD | BPF_K, 0, 0, static_cast<std::uint32_t>(count) },
        { BPF_RET | BPF_A, 0, 0, 0 },
    };
    const sock_fprog program { static_cast<unsigned short>(std::size(code)), code };
    return ::setsockopt(fd, SOL_SOCKET, SO_ATTACH_REUSEPORT_CBPF, &program, sizeof program) == 0;
}

QString FeedName(LiveFeed feed)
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
    if (!ParseAddress(options.bind, 0)) {
        *error = QStringLiteral("--bind espera una dirección IP: %1").arg(options.bind);
        return false;
    }
    if (!options.multicast.isEmpty()) {
        const auto group = ParseAddress(options.multicast, 0);
        if (!group || !IsMulticast(*group)) {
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
    m_receiveBuffer = 0;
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
        if (!open(feed, FeedName(feed), port, options, error)) {
            stop();
            return false;
        }
    }
    m_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wake < 0) {
        *error = QStringLiteral("No se puede escuchar: ") + SystemErrorText(errno);
        stop();
        return false;
    }
    m_reader = std::thread([this] { read(); });
    emit statusChanged();
    return true;
}

bool LiveListener::open(
    LiveFeed feed, const QString& name, int port, const LiveListenOptions& options, QString* error)
{
    const bool multicast = feed == LiveFeed::Wsjtx && !options.multicast.isEmpty();
    const std::optional<Address> bind = ParseAddress(options.bind, static_cast<quint16>(port));
    std::optional<Address> group
        = multicast ? ParseAddress(options.multicast, static_cast<quint16>(port)) : std::nullopt;
    const QString shown = multicast ? options.multicast : options.bind;
    std::vector<int> opened;
    const auto fail = [&](const QString& what, int saved) {
        *error = what.arg(name, shown).arg(port) + SocketError(saved);
        for (const int fd : opened)
            ::close(fd);
        return false;
    };
    // A group is heard only where it is joined: on the interface of the bind address (the
    // loopback unless the user names another). The socket is bound to the group itself, so
    // that the port takes no other datagram from any interface.
    int interface = 0;
    if (group) {
        interface = InterfaceOf(*bind);
        if (interface < 0)
            return fail(
                QStringLiteral("No se puede unir %1 al grupo %2 (puerto %3): "), EADDRNOTAVAIL);
        if (group->family == AF_INET6)
            reinterpret_cast<sockaddr_in6*>(&group->storage)->sin6_scope_id
                = static_cast<std::uint32_t>(interface);
    }
    Address address = group ? *group : *bind;
    const int yes = 1;
    const int no = 0;
    // A plain port is heard on several sockets, each with the receive buffer the system
    // grants one (Debian's 416 KB hold about 500 small datagrams), and the system spreads
    // the datagrams over them at random: a burst waits for the reader in all of them. A
    // multicast or broadcast datagram reaches each of them; read() keeps one copy.
    const int count = multicast ? 1 : kSocketsPerPort;
    const int askedEach = options.receiveBuffer / count;
    if (count > 1) {
        // Sockets that share a port take in whoever else asks to share it, so the port is
        // first taken alone: if another program (or another listener of ours) has it, this
        // fails as a single socket would. The free port the system picks for port 0 is
        // then the group's.
        const int probe = ::socket(address.family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (probe < 0)
            return fail(QStringLiteral("No se puede escuchar %1 en %2:%3: "), errno);
        if (address.family == AF_INET6)
            ::setsockopt(probe, IPPROTO_IPV6, IPV6_V6ONLY, &yes, sizeof yes);
        if (::bind(probe, reinterpret_cast<const sockaddr*>(&address.storage), address.length)
            != 0) {
            const int saved = errno;
            ::close(probe);
            return fail(QStringLiteral("No se puede escuchar %1 en %2:%3: "), saved);
        }
        sockaddr_storage taken {};
        socklen_t takenLength = sizeof taken;
        if (::getsockname(probe, reinterpret_cast<sockaddr*>(&taken), &takenLength) == 0) {
            const in_port_t takenPort = taken.ss_family == AF_INET6
                ? reinterpret_cast<const sockaddr_in6*>(&taken)->sin6_port
                : reinterpret_cast<const sockaddr_in*>(&taken)->sin_port;
            if (address.family == AF_INET6)
                reinterpret_cast<sockaddr_in6*>(&address.storage)->sin6_port = takenPort;
            else
                reinterpret_cast<sockaddr_in*>(&address.storage)->sin_port = takenPort;
        }
        ::close(probe);
    }
    int granted = 0;
    for (int i = 0; i < count; ++i) {
        const int fd = ::socket(address.family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return fail(QStringLiteral("No se puede escuchar %1 en %2:%3: "), errno);
        opened.push_back(fd);
        // Sharing the port with other programs is only for a multicast group; a second
        // listener on a plain port would take half the datagrams, so binding it fails
        // instead (the probe above).
        if (multicast)
            ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        if (count > 1)
            ::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &yes, sizeof yes);
        if (address.family == AF_INET6)
            ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &yes, sizeof yes);
        if (askedEach > 0)
            ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &askedEach, sizeof askedEach);
        int each = 0;
        socklen_t eachLength = sizeof each;
        if (::getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &each, &eachLength) == 0)
            granted += each;
        // Each datagram read says how many the system has dropped on this socket so far, and
        // when it came, so that those of several sockets are served in the order they came.
        ::setsockopt(fd, SOL_SOCKET, SO_RXQ_OVFL, &yes, sizeof yes);
        ::setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &yes, sizeof yes);
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&address.storage), address.length) != 0)
            return fail(QStringLiteral("No se puede escuchar %1 en %2:%3: "), errno);
        if (i == 0 && count > 1 && !SpreadAtRandom(fd, count))
            return fail(QStringLiteral("No se puede escuchar %1 en %2:%3: "), errno);
    }
    if (group) {
        const int fd = opened.front();
        int joined = -1;
        if (group->family == AF_INET) {
            // Only the groups this socket joined, not those other programs joined elsewhere.
            ::setsockopt(fd, IPPROTO_IP, IP_MULTICAST_ALL, &no, sizeof no);
            ip_mreqn request {};
            request.imr_multiaddr = reinterpret_cast<const sockaddr_in*>(&group->storage)->sin_addr;
            request.imr_ifindex = interface;
            joined = ::setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &request, sizeof request);
        } else {
            ::setsockopt(fd, IPPROTO_IPV6, IPV6_MULTICAST_ALL, &no, sizeof no);
            ipv6_mreq request {};
            request.ipv6mr_multiaddr
                = reinterpret_cast<const sockaddr_in6*>(&group->storage)->sin6_addr;
            request.ipv6mr_interface = static_cast<unsigned>(interface);
            joined = ::setsockopt(fd, IPPROTO_IPV6, IPV6_JOIN_GROUP, &request, sizeof request);
        }
        if (joined != 0)
            return fail(QStringLiteral("No se puede unir %1 al grupo %2 (puerto %3): "), errno);
    }
    m_receiveBuffer = m_receiveBuffer == 0 ? granted : std::min(m_receiveBuffer, granted);
    sockaddr_storage bound {};
    socklen_t length = sizeof bound;
    int localPort = port;
    if (::getsockname(opened.front(), reinterpret_cast<sockaddr*>(&bound), &length) == 0) {
        localPort = bound.ss_family == AF_INET6
            ? ntohs(reinterpret_cast<const sockaddr_in6*>(&bound)->sin6_port)
            : ntohs(reinterpret_cast<const sockaddr_in*>(&bound)->sin_port);
    }
    m_where.append(multicast ? QStringLiteral("%1 %2:%3 en %4")
                                   .arg(name, options.multicast)
                                   .arg(localPort)
                                   .arg(options.bind)
                             : QStringLiteral("%1 %2:%3").arg(name, options.bind).arg(localPort));

    for (const int fd : opened) {
        auto socket = std::make_unique<Socket>();
        socket->feed = feed;
        socket->fd = fd;
        m_sockets.push_back(std::move(socket));
    }
    return true;
}

void LiveListener::stop()
{
    // The card in progress is finished; what was written is made sure of before going.
    syncCards();
    if (m_reader.joinable()) {
        m_stopping = true;
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(m_wake, &one, sizeof one);
        m_reader.join();
        m_stopping = false;
    }
    if (m_wake >= 0) {
        ::close(m_wake);
        m_wake = -1;
    }
    for (auto& socket : m_sockets) {
        // What the system still holds is counted, not lost without a word.
        while (::recv(socket->fd, nullptr, 0, MSG_DONTWAIT | MSG_TRUNC) >= 0)
            ++m_leftUnread;
        m_systemDroppedBefore += systemDropsOf(*socket);
        ::close(socket->fd);
    }
    const bool wasListening = !m_sockets.empty();
    m_sockets.clear();
    m_where.clear();
    if (wasListening)
        emit statusChanged();
}

void LiveListener::read()
{
    std::vector<pollfd> waits;
    for (const auto& socket : m_sockets)
        waits.push_back({ socket->fd, POLLIN, 0 });
    waits.push_back({ m_wake, POLLIN, 0 });
    Batch batch;
    std::vector<Arrival> arrivals;
    for (;;) {
        if (::poll(waits.data(), waits.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (waits.back().revents != 0 || m_stopping)
            return;
        // Whatever one socket holds came before what arrives at another once it is empty: a
        // turn that finds every socket empty ends with all that came earlier read.
        for (bool got = true; got && arrivals.size() < kArrivalsPerTurn;) {
            got = false;
            for (std::size_t i = 0; i < m_sockets.size(); ++i)
                got = receive(*m_sockets[i], i, batch, arrivals) || got;
        }
        queue(arrivals);
        arrivals.clear();
        wakeServer();
    }
}

void LiveListener::queue(std::vector<Arrival>& arrivals)
{
    std::stable_sort(arrivals.begin(), arrivals.end(),
        [](const Arrival& a, const Arrival& b) { return a.when < b.when; });
    // A multicast or broadcast datagram reaches every socket of the port, as copies that
    // came at the same instant on different sockets; one is kept.
    // A datagram without its time (none should come) is never taken for a copy.
    const auto isCopy = [&](std::size_t i) {
        if (arrivals[i].when < 0)
            return false;
        for (std::size_t j = i; j-- > 0 && arrivals[j].when == arrivals[i].when;) {
            if (arrivals[j].socket != arrivals[i].socket && arrivals[j].feed == arrivals[i].feed
                && arrivals[j].bytes == arrivals[i].bytes)
                return true;
        }
        return false;
    };
    std::lock_guard lock(m_queueMutex);
    for (std::size_t i = 0; i < arrivals.size(); ++i) {
        if (isCopy(i))
            continue;
        QByteArray& bytes = arrivals[i].bytes;
        if (m_queue.size() >= kQueueBound || m_queuedBytes + bytes.size() > kQueueBytes) {
            ++m_dropped;
            continue;
        }
        m_queuedBytes += bytes.size();
        m_queue.push_back({ arrivals[i].feed, bytes });
    }
}

void LiveListener::wakeServer()
{
    // One wake-up of the event loop for whatever came meanwhile.
    if (!m_wakePosted.exchange(true)) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_wakePosted = false;
                schedule();
                emit statusChanged();
            },
            Qt::QueuedConnection);
    }
}

bool LiveListener::receive(
    Socket& socket, std::size_t index, Batch& batch, std::vector<Arrival>& arrivals)
{
    for (int read = 0; read < kReadsPerWake;) {
        const int count = ::recvmmsg(socket.fd, batch.headers.data(), Batch::kSize, 0, nullptr);
        if (count <= 0)
            return read > 0;
        read += count;
        for (int i = 0; i < count; ++i) {
            msghdr& message = batch.headers[i].msg_hdr;
            std::int64_t when = -1;
            for (cmsghdr* header = CMSG_FIRSTHDR(&message); header;
                 header = CMSG_NXTHDR(&message, header)) {
                if (header->cmsg_level != SOL_SOCKET)
                    continue;
                if (header->cmsg_type == SO_RXQ_OVFL) {
                    std::uint32_t drops = 0;
                    std::memcpy(&drops, CMSG_DATA(header), sizeof drops);
                    socket.systemDrops = drops;
                } else if (header->cmsg_type == SCM_TIMESTAMPNS) {
                    timespec stamp {};
                    std::memcpy(&stamp, CMSG_DATA(header), sizeof stamp);
                    when = std::int64_t(stamp.tv_sec) * 1'000'000'000 + stamp.tv_nsec;
                }
            }
            arrivals.push_back({ when, socket.feed, index,
                QByteArray(batch.data(i), qsizetype(batch.headers[i].msg_len)) });
            // The next call reads into the same headers: what the system changed is reset.
            message.msg_controllen = Batch::kControl;
        }
        if (count < Batch::kSize)
            return true;
    }
    return true;
}

long LiveListener::systemDropsOf(const Socket& socket)
{
    // The datagrams read say what was dropped before them; the socket's own figure also
    // counts what was dropped after the last one.
    long drops = socket.systemDrops;
    std::uint32_t info[SK_MEMINFO_VARS] = {};
    socklen_t length = sizeof info;
    if (::getsockopt(socket.fd, SOL_SOCKET, SO_MEMINFO, info, &length) == 0
        && length > SK_MEMINFO_DROPS * sizeof(std::uint32_t))
        drops = std::max<long>(drops, info[SK_MEMINFO_DROPS]);
    return drops;
}

long LiveListener::droppedBySystem() const
{
    long drops = m_systemDroppedBefore;
    for (const auto& socket : m_sockets)
        drops += systemDropsOf(*socket);
    return drops;
}

std::size_t LiveListener::pending() const
{
    std::lock_guard lock(m_queueMutex);
    return m_queue.size() + (m_contacts.empty() ? 0 : 1) + m_leftUnread;
}

void LiveListener::schedule()
{
    if (m_scheduled)
        return;
    {
        std::lock_guard lock(m_queueMutex);
        if (m_queue.empty() && m_contacts.empty())
            return;
    }
    m_scheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_scheduled = false;
        serveSome();
        schedule();
    });
}

bool LiveListener::takeContacts()
{
    Pending pending;
    {
        std::lock_guard lock(m_queueMutex);
        if (m_queue.empty())
            return false;
        pending = std::move(m_queue.front());
        m_queue.pop_front();
        m_queuedBytes -= pending.bytes.size();
    }
    LiveDecode decode = pending.feed == LiveFeed::Wsjtx ? DecodeWsjtxDatagram(pending.bytes)
        : pending.feed == LiveFeed::N1mm                ? DecodeN1mmDatagram(pending.bytes)
                                                        : DecodeAdifDatagram(pending.bytes);
    if (decode.verdict == LiveVerdict::Malformed || decode.verdict == LiveVerdict::Unknown
        || decode.verdict == LiveVerdict::Oversized)
        ++m_ignored;
    if (decode.contacts.size() > kContactsPerDatagram) {
        m_ignored += static_cast<int>(decode.contacts.size()) - kContactsPerDatagram;
        decode.contacts.resize(kContactsPerDatagram);
    }
    emit decoded(decode);
    for (LiveContact& contact : decode.contacts)
        m_contacts.push_back(std::move(contact));
    return true;
}

void LiveListener::serveSome()
{
    if (m_sockets.empty())
        return;
    // A burst is served a few contacts at a time, their cards made together by the maker's
    // threads, with a signal and the window served between two turns. A datagram of many
    // contacts is served over several turns.
    std::vector<LiveContact> contacts;
    int datagrams = 0;
    while (contacts.size() < std::size_t(kServedTogether)) {
        if (m_contacts.empty()) {
            if (datagrams == kServedTogether || !takeContacts())
                break;
            ++datagrams;
            continue;
        }
        contacts.push_back(std::move(m_contacts.front()));
        m_contacts.pop_front();
    }
    if (contacts.empty() && datagrams == 0)
        return;
    for (const LiveCardResult& result : m_maker.handleAll(contacts))
        report(result);
    bool drained = m_contacts.empty();
    if (drained) {
        std::lock_guard lock(m_queueMutex);
        drained = m_queue.empty();
    }
    if (drained || m_unsynced.size() >= kSyncEvery)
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
        ++m_failed;
        emit cardFailed(result.reason);
        break;
    case LiveCardOutcome::NoProject:
        ++m_withoutProject;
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
    QString line
        = QStringLiteral("Escuchando %1 · %2")
              .arg(m_where.join(QStringLiteral(" · ")), CountedText(m_made, u"QSL", u"QSLs"));
    if (m_ignored > 0)
        line += QStringLiteral(" · ") + CountedText(m_ignored, u"ignorado", u"ignorados");
    if (m_withoutProject > 0)
        line += QStringLiteral(" · %1 sin proyecto").arg(m_withoutProject);
    if (m_failed > 0)
        line += QStringLiteral(" · ")
            + CountedText(m_failed, u"no se pudo guardar", u"no se pudieron guardar");
    if (m_dropped > 0)
        line += QStringLiteral(" · ") + CountedText(m_dropped.load(), u"descartado", u"descartados")
            + QStringLiteral(" (cola llena)");
    if (const long system = droppedBySystem(); system > 0)
        line += QStringLiteral(" · ") + CountedText(system, u"perdido", u"perdidos")
            + QStringLiteral(" (búfer del sistema lleno)");
    return line;
}

} // namespace zavazo
