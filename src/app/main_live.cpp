#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QSocketNotifier>
#include <QStringList>
#include <QTimer>
#include <QUdpSocket>

#include <csignal>
#include <cstdio>
#include <deque>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

#include "app/Headless.h"
#include "app/Startup.h"
#include "files/DebugLog.h"
#include "files/ProgramFolder.h"
#include "platform/ConsolePlatform.h"
#include "qso/LiveCardMaker.h"
#include "qso/LiveFeeds.h"
#include "render/Fonts.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// Datagrams waiting for their card, bounded in number and in bytes. A burst beyond either
// is dropped and counted: at the batch's pace the queue is about a minute of cards, and a
// logger never sends that many at once.
constexpr std::size_t kQueueBound = 10000;
constexpr qsizetype kQueueBytes = 32 * 1024 * 1024;

const char* const kUsage = R"(Uso:
  zavazo-live [--project PROYECTO] [--bind DIRECCIÓN] [--wsjtx PUERTO|off]
              [--n1mm PUERTO|off] [--adif PUERTO|off] [--multicast GRUPO] [--verbose]

Escucha los QSOs que anotan los programas de log de la red y hace una QSL por QSO en
"Salida", con el proyecto de "MisQSLs" cuyo indicativo es el de la estación del QSO.

  --project     un proyecto (nombre en "MisQSLs" o ruta a un .QSL) para todos los QSOs
  --bind        dirección donde escuchar (por defecto 127.0.0.1, solo esta máquina)
  --wsjtx       puerto del protocolo de WSJT-X, JTDX y MSHV (por defecto 2237)
  --n1mm        puerto del XML de N1MM, Not1MM y CQRLOG (por defecto 12060)
  --adif        puerto de ADIF sin más (por defecto 2333)
                "off" apaga una escucha; 0 toma un puerto libre
  --multicast   se une a ese grupo en el puerto de WSJT-X, para escuchar junto a otro programa
  --verbose     muestra el tipo y el indicativo de cada datagrama
  --help        esta ayuda

Termina con Ctrl+C o SIGTERM, después de la QSL en curso.
)";

enum class Feed { Wsjtx, N1mm, Adif };

struct Listener {
    Feed feed;
    QString name;
    int port = -1; // -1: off
    std::unique_ptr<QUdpSocket> socket;
};

struct Options {
    bool help = false;
    bool verbose = false;
    QString project;
    QString bind = QStringLiteral("127.0.0.1");
    QString multicast;
    int wsjtx = 2237;
    int n1mm = 12060;
    int adif = 2333;
};

int usageError(const QString& message)
{
    std::fprintf(stderr, "zavazo-live: %s\n\n%s", message.toUtf8().constData(), kUsage);
    return kExitUsage;
}

std::optional<Options> parse(const QStringList& args, QString* error)
{
    Options options;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& arg = args[i];
        const auto value = [&](QString& into) {
            if (i + 1 >= args.size()) {
                *error = QStringLiteral("falta el valor de %1").arg(arg);
                return false;
            }
            into = args[++i];
            return true;
        };
        const auto port = [&](int& into) {
            QString text;
            if (!value(text))
                return false;
            if (text == u"off") {
                into = -1;
                return true;
            }
            bool ok = false;
            into = text.toInt(&ok);
            if (!ok || into < 0 || into > 65535) {
                *error = QStringLiteral("%1 espera un puerto (0 a 65535) u off").arg(arg);
                return false;
            }
            return true;
        };
        bool ok = true;
        if (arg == u"--help" || arg == u"-h")
            options.help = true;
        else if (arg == u"--verbose")
            options.verbose = true;
        else if (arg == u"--project")
            ok = value(options.project);
        else if (arg == u"--bind")
            ok = value(options.bind);
        else if (arg == u"--multicast")
            ok = value(options.multicast);
        else if (arg == u"--wsjtx")
            ok = port(options.wsjtx);
        else if (arg == u"--n1mm")
            ok = port(options.n1mm);
        else if (arg == u"--adif")
            ok = port(options.adif);
        else {
            *error = QStringLiteral("argumento desconocido: %1").arg(arg);
            return std::nullopt;
        }
        if (!ok)
            return std::nullopt;
    }
    if (!options.help && QHostAddress(options.bind).isNull()) {
        *error = QStringLiteral("--bind espera una dirección IP: %1").arg(options.bind);
        return std::nullopt;
    }
    if (!options.multicast.isEmpty() && !QHostAddress(options.multicast).isMulticast()) {
        *error = QStringLiteral("--multicast espera un grupo multicast: %1").arg(options.multicast);
        return std::nullopt;
    }
    if (options.wsjtx < 0 && options.n1mm < 0 && options.adif < 0) {
        *error = QStringLiteral("todas las escuchas están apagadas");
        return std::nullopt;
    }
    return options;
}

QString projectPath(const zavazo::ProgramFolder& folder, const QString& project)
{
    if (QFileInfo::exists(project) && QFileInfo(project).isFile())
        return QFileInfo(project).absoluteFilePath();
    const QDir projects(folder.projectsFolder());
    for (const QString& name : projects.entryList(QDir::Files, QDir::Name)) {
        if (name.compare(project, Qt::CaseInsensitive) == 0)
            return projects.filePath(name);
    }
    return {};
}

// The self-pipe: the handler only writes a byte; the event loop reads it between cards.
int g_signalPipe[2] = { -1, -1 };

void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(g_signalPipe[1], &byte, 1);
}

// Serves the queue one datagram per turn of the event loop, so that sockets and signals are
// heard between cards.
class LiveRun {
public:
    LiveRun(const Options& options, zavazo::LiveCardMaker& maker)
        : m_options(options)
        , m_maker(maker)
        , m_terminal(isatty(fileno(stderr)))
    {
    }

    bool listen(std::vector<Listener>& listeners)
    {
        const QHostAddress address(m_options.bind);
        for (Listener& listener : listeners) {
            if (listener.port < 0)
                continue;
            listener.socket = std::make_unique<QUdpSocket>();
            const bool multicast = listener.feed == Feed::Wsjtx && !m_options.multicast.isEmpty();
            const QHostAddress where = multicast ? QHostAddress(QHostAddress::AnyIPv4) : address;
            // Sharing the port is only for a multicast group; a second listener on a plain
            // port would take half the datagrams, so binding it fails instead.
            const auto mode = multicast ? QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint
                                        : QUdpSocket::DefaultForPlatform;
            if (!listener.socket->bind(where, static_cast<quint16>(listener.port), mode)) {
                std::fprintf(stderr, "No se puede escuchar %s en %s:%d: %s\n",
                    listener.name.toUtf8().constData(), where.toString().toUtf8().constData(),
                    listener.port, listener.socket->errorString().toUtf8().constData());
                return false;
            }
            if (multicast
                && !listener.socket->joinMulticastGroup(QHostAddress(m_options.multicast))) {
                std::fprintf(stderr, "No se puede unir al grupo %s: %s\n",
                    m_options.multicast.toUtf8().constData(),
                    listener.socket->errorString().toUtf8().constData());
                return false;
            }
            m_where.append(
                QStringLiteral("%1 %2:%3")
                    .arg(listener.name, multicast ? m_options.multicast : where.toString())
                    .arg(listener.socket->localPort()));
            QUdpSocket* socket = listener.socket.get();
            const Feed feed = listener.feed;
            QObject::connect(socket, &QUdpSocket::readyRead, socket, [this, socket, feed] {
                while (socket->hasPendingDatagrams()) {
                    QNetworkDatagram datagram
                        = socket->receiveDatagram(zavazo::kMaxLiveDatagram + 1);
                    if (m_queue.size() >= kQueueBound
                        || m_queuedBytes + datagram.data().size() > kQueueBytes) {
                        ++m_dropped;
                        continue;
                    }
                    m_queuedBytes += datagram.data().size();
                    m_queue.push_back({ feed, datagram.data() });
                }
                schedule();
            });
        }
        // One line that says where we listen, also when nobody watches the terminal.
        std::fprintf(
            stderr, "Escuchando %s\n", m_where.join(QStringLiteral(" · ")).toUtf8().constData());
        std::fflush(stderr);
        return true;
    }

    void stop()
    {
        m_stopping = true;
        QCoreApplication::quit();
    }

    void finish()
    {
        if (m_terminal)
            std::fputc('\n', stderr);
        std::fprintf(stderr, "%s\n", summary().toUtf8().constData());
        if (!m_queue.empty())
            std::fprintf(stderr, "%zu datagramas sin atender al terminar\n", m_queue.size());
    }

private:
    struct Pending {
        Feed feed;
        QByteArray bytes;
    };

    void schedule()
    {
        if (m_scheduled || m_queue.empty() || m_stopping)
            return;
        m_scheduled = true;
        QTimer::singleShot(0, [this] {
            m_scheduled = false;
            serveOne();
            schedule();
        });
    }

    void serveOne()
    {
        if (m_queue.empty() || m_stopping)
            return;
        const Pending pending = std::move(m_queue.front());
        m_queue.pop_front();
        m_queuedBytes -= pending.bytes.size();
        const zavazo::LiveDecode decode = pending.feed == Feed::Wsjtx
            ? zavazo::DecodeWsjtxDatagram(pending.bytes)
            : pending.feed == Feed::N1mm ? zavazo::DecodeN1mmDatagram(pending.bytes)
                                         : zavazo::DecodeAdifDatagram(pending.bytes);
        if (decode.verdict == zavazo::LiveVerdict::Malformed
            || decode.verdict == zavazo::LiveVerdict::Unknown
            || decode.verdict == zavazo::LiveVerdict::Oversized)
            ++m_ignored;
        if (m_options.verbose) {
            QStringList calls;
            for (const auto& contact : decode.contacts)
                calls.append(contact.record.CallSign);
            const char* verdict = decode.verdict == zavazo::LiveVerdict::Contacts ? ""
                : decode.verdict == zavazo::LiveVerdict::Other                    ? " (sin QSO)"
                : decode.verdict == zavazo::LiveVerdict::Unknown                  ? " (desconocido)"
                : decode.verdict == zavazo::LiveVerdict::Oversized ? " (demasiado grande)"
                                                                   : " (mal formado)";
            clearStatus();
            std::fprintf(stderr, "%s%s %s\n", decode.kind.toUtf8().constData(), verdict,
                calls.join(u' ').toUtf8().constData());
        }
        for (const zavazo::LiveContact& contact : decode.contacts) {
            const zavazo::LiveCardResult result = m_maker.handle(contact);
            switch (result.outcome) {
            case zavazo::LiveCardOutcome::Written:
                ++m_made;
                std::printf("%s\n", result.cardPath.toLocal8Bit().constData());
                std::fflush(stdout);
                break;
            case zavazo::LiveCardOutcome::Failed:
            case zavazo::LiveCardOutcome::NoProject:
                clearStatus();
                std::fprintf(stderr, "%s\n", result.reason.toUtf8().constData());
                break;
            case zavazo::LiveCardOutcome::Deleted:
            case zavazo::LiveCardOutcome::Duplicate:
            case zavazo::LiveCardOutcome::NotOurs:
                break;
            }
        }
        showStatus();
    }

    QString summary() const
    {
        QString line = QStringLiteral("%1 QSLs · %2 ignorados").arg(m_made).arg(m_ignored);
        if (m_dropped > 0)
            line += QStringLiteral(" · %1 descartados (cola llena)").arg(m_dropped);
        return line;
    }

    void clearStatus()
    {
        if (m_terminal)
            std::fputs("\r\033[K", stderr);
    }

    void showStatus()
    {
        if (!m_terminal)
            return;
        std::fprintf(stderr, "\rEscuchando %s · %s\033[K",
            m_where.join(QStringLiteral(" · ")).toUtf8().constData(),
            summary().toUtf8().constData());
        std::fflush(stderr);
    }

    const Options& m_options;
    zavazo::LiveCardMaker& m_maker;
    const bool m_terminal;
    QStringList m_where;
    std::deque<Pending> m_queue;
    qsizetype m_queuedBytes = 0;
    bool m_scheduled = false;
    bool m_stopping = false;
    int m_made = 0;
    int m_ignored = 0;
    long m_dropped = 0;
};

} // namespace

// Exit status: 0 after a SIGINT or SIGTERM; 1 when a port cannot be listened on or the
// project is not there; 2 for a usage error.
int main(int argc, char** argv)
{
    zavazo::PrepareHeadlessRun();
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("ZA VAZo"));
    QString error;
    const auto parsed = parse(QGuiApplication::arguments(), &error);
    if (!parsed)
        return usageError(error);
    const Options& options = *parsed;
    if (options.help) {
        std::fputs(kUsage, stdout);
        return kExitOk;
    }

    zavazo::registerProgramFonts();
    const zavazo::AppContext context = zavazo::StartUp(zavazo::ProgramFolder::locate());
    if (!context.folderError.isEmpty())
        std::fprintf(stderr, "%s\n", context.folderError.toUtf8().constData());

    QString project;
    if (!options.project.isEmpty()) {
        project = projectPath(context.folder, options.project);
        if (project.isEmpty()) {
            std::fprintf(
                stderr, "No se encuentra el proyecto %s\n", options.project.toUtf8().constData());
            return kExitFailed;
        }
    }

    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0) {
        std::perror("socketpair");
        return kExitFailed;
    }
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    zavazo::ConsolePlatform platform;
    zavazo::LiveCardMaker maker(
        context.folder, platform, zavazo::DebugLog(context.folder.debugLogFile()), project);
    LiveRun run(options, maker);

    QSocketNotifier signalNotifier(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, &app, [&] {
        char byte = 0;
        [[maybe_unused]] const auto read = ::read(g_signalPipe[0], &byte, 1);
        run.stop();
    });

    std::vector<Listener> listeners;
    listeners.push_back({ Feed::Wsjtx, QStringLiteral("WSJT-X"), options.wsjtx, nullptr });
    listeners.push_back({ Feed::N1mm, QStringLiteral("N1MM"), options.n1mm, nullptr });
    listeners.push_back({ Feed::Adif, QStringLiteral("ADIF"), options.adif, nullptr });
    if (!run.listen(listeners))
        return kExitFailed;

    QCoreApplication::exec();
    run.finish();
    return kExitOk;
}
