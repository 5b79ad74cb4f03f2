/*
 * Runs a headless listener that turns the QSOs announced by logging programs on the network into
 * QSL cards, and optionally mails each card. main parses the command line, loads the fonts and the
 * program folder, and resolves an optional fixed project. It then wires a signal self-pipe, the
 * card maker, the listener, the console and the mailer before entering the Qt event loop. SIGINT
 * and SIGTERM only write a byte that a QSocketNotifier reads on the loop, which stops the listener
 * and quits. The console then prints a summary, and the exit status reports any card that could
 * not be saved.
 */
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QStringList>

#include <csignal>
#include <cstdio>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include "app/CommandOptions.h"
#include "app/Headless.h"
#include "app/LiveMailer.h"
#include "app/MailCommand.h"
#include "app/Startup.h"
#include "design/Numbers.h"
#include "files/DebugLog.h"
#include "files/ProgramFolder.h"
#include "platform/ConsolePlatform.h"
#include "qso/LiveCardMaker.h"
#include "qso/LiveFeeds.h"
#include "qso/LiveListener.h"
#include "render/Fonts.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

const char* const kUsage = R"(Uso:
  zavazo-live [--project PROYECTO] [--bind DIRECCIÓN] [--wsjtx PUERTO|off]
              [--n1mm PUERTO|off] [--adif PUERTO|off] [--multicast GRUPO]
              [--rcvbuf BYTES] [--verbose]
              [--email [--smtp HOST:PUERTO] [--smtp-security none|starttls|ssl]
               [--smtp-user USUARIO] [--smtp-from DIRECCIÓN] [--smtp-ca CERTIFICADO.pem]]

Escucha los QSOs que anotan los programas de log de la red y hace una QSL por QSO en
"Salida", con el proyecto de "MisQSLs" cuyo indicativo es el de la estación del QSO.

  --project     un proyecto (nombre en "MisQSLs" o ruta a un .QSL) para todos los QSOs
  --bind        dirección donde escuchar (por defecto 127.0.0.1, solo esta máquina)
  --wsjtx       puerto del protocolo de WSJT-X, JTDX y MSHV (por defecto 2237)
  --n1mm        puerto del XML de N1MM, Not1MM y CQRLOG (por defecto 12060)
  --adif        puerto de ADIF sin más (por defecto 2333)
                "off" apaga una escucha; 0 toma un puerto libre
  --multicast   se une a ese grupo en el puerto de WSJT-X, para escuchar junto a otro programa,
                en la interfaz de --bind (por defecto la local, 127.0.0.1)
  --rcvbuf      búfer de recepción que se pide al sistema para cada puerto, repartido entre
                sus 8 sockets (por defecto 4194304; el sistema da a cada uno como mucho
                net.core.rmem_max); 0 deja el del sistema
  --verbose     muestra el tipo y el indicativo de cada datagrama
  --email       envía cada QSL por e-mail a la dirección que manda el log (EMAIL), con el
                servidor de "Archivo > Correo ..." o el de --smtp; la contraseña se lee de
                ZAVAZO_SMTP_PASSWORD
  --help        esta ayuda

Termina con Ctrl+C o SIGTERM, después de las QSLs en curso. Sale con estado 1 si alguna
QSL no se pudo guardar.
)";

// Everything Parse gathers. listen and mail are handed whole to the listener and the mailer, and
// help skips the cross-option checks.
struct Options {
    bool help = false;
    bool verbose = false;
    QString project;
    zavazo::LiveListenOptions listen;
    zavazo::MailCommandOptions mail;
};

int UsageError(const QString& message)
{
    std::fprintf(stderr, "zavazo-live: %s\n\n%s", message.toUtf8().constData(), kUsage);
    return kExitUsage;
}

// Walks the arguments from index 1, since index 0 is the program. The value and port helpers
// advance i past an option's value. The first error fills *error and ends the parse with nothing.
// Mail options are tried last, through TakeMailOption.
std::optional<Options> Parse(const QStringList& args, QString* error)
{
    Options options;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& arg = args[i];
        const auto value
            = [&](QString& into) { return zavazo::TakeOptionValue(args, i, into, error); };
        // -1 stands for off. For example, "--wsjtx off" gives -1, "--wsjtx 0" gives 0 (any free
        // port), and "--wsjtx 70000" fails the range check and names the option in the error.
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
            ok = value(options.listen.bind);
        else if (arg == u"--multicast")
            ok = value(options.listen.multicast);
        else if (arg == u"--wsjtx")
            ok = port(options.listen.wsjtx);
        else if (arg == u"--n1mm")
            ok = port(options.listen.n1mm);
        else if (arg == u"--adif")
            ok = port(options.listen.adif);
        else if (arg == u"--rcvbuf") {
            QString text;
            ok = value(text);
            if (ok) {
                // toInt fails on text that is not a number and on values beyond int, so those and
                // negative sizes are refused; 0 is accepted and leaves the system's buffer.
                options.listen.receiveBuffer = text.toInt(&ok);
                if (!ok || options.listen.receiveBuffer < 0) {
                    *error = QStringLiteral("--rcvbuf espera un número de bytes");
                    return std::nullopt;
                }
            }
        } else if (const auto taken = zavazo::TakeMailOption(args, i, options.mail, error);
                   taken != zavazo::OptionTaken::No) {
            // Any answer other than Yes or No means the argument was a mail option that could not
            // be taken, and it counts as a failure.
            ok = taken == zavazo::OptionTaken::Yes;
        } else {
            *error = QStringLiteral("argumento desconocido: %1").arg(arg);
            return std::nullopt;
        }
        if (!ok)
            return std::nullopt;
        // Checked after every argument, so the message names the argument that switched on
        // emailOnly or resend.
        if (options.mail.emailOnly || options.mail.resend) {
            *error = QStringLiteral("%1 no sirve en vivo").arg(arg);
            return std::nullopt;
        }
    }
    // Skipped for --help, so help prints even when the listen options would not pass.
    if (!options.help && !zavazo::CheckLiveListenOptions(options.listen, error))
        return std::nullopt;
    return options;
}

// The self-pipe: the handler only writes a byte; the event loop reads it between cards.
int g_signalPipe[2] = { -1, -1 };

// The handler only calls write(). A failed write is ignored, because a full pair already holds a
// byte that will wake the loop.
void OnSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(g_signalPipe[1], &byte, 1);
}

// The terminal's side of the listener: one status line kept up to date, each card's path on
// standard output, each datagram with --verbose.
class LiveConsole {
public:
    // The terminal flag is fixed once. When stderr is not a terminal, the carriage-return status
    // line and its erase sequences are never written.
    LiveConsole(zavazo::LiveListener& listener, bool verbose)
        : m_listener(listener)
        , m_terminal(isatty(fileno(stderr)))
    {
        QObject::connect(&listener, &zavazo::LiveListener::cardsMade, [](const QStringList& paths) {
            for (const QString& path : paths)
                std::printf("%s\n", path.toLocal8Bit().constData());
            // Flushed after each batch, so a program reading the card paths through a pipe gets
            // them as they are made.
            std::fflush(stdout);
        });
        QObject::connect(
            &listener, &zavazo::LiveListener::cardFailed, [this](const QString& reason) {
                // The status line is erased first, so the failure reason does not end up on the
                // same line as it.
                clearStatus();
                std::fprintf(stderr, "%s\n", reason.toUtf8().constData());
            });
        QObject::connect(&listener, &zavazo::LiveListener::statusChanged, [this] { showStatus(); });
        if (verbose) {
            QObject::connect(&listener, &zavazo::LiveListener::decoded,
                [this](const zavazo::LiveDecode& decode) { printDatagram(decode); });
        }
    }

    // One line that says where we listen, also when nobody watches the terminal, and one
    // with the receive buffer the system granted.
    void started(int asked)
    {
        std::fprintf(stderr, "Escuchando %s\n",
            m_listener.where().join(QStringLiteral(" · ")).toUtf8().constData());
        QString buffer = QStringLiteral("Búfer de recepción: %1 bytes por puerto")
                             .arg(m_listener.receiveBuffer());
        // The system reports twice what it keeps for data, so a granted request reads double.
        if (asked > 0 && m_listener.receiveBuffer() < 2 * asked) {
            // For example, asking for 4194304 when the system reports 425984 prints this note. A
            // request that was fully granted reports 8388608, which is not below twice the
            // request, so no note is printed.
            buffer += QStringLiteral(" (se pidieron %1; el sistema da como mucho "
                                     "net.core.rmem_max)")
                          .arg(asked);
        }
        std::fprintf(stderr, "%s\n", buffer.toUtf8().constData());
        std::fflush(stderr);
    }

    // The closing summary: every datagram is a card or counted here.
    void finish()
    {
        // The status line was left without a newline, so one is written to start the summary below
        // it.
        if (m_terminal)
            std::fputc('\n', stderr);
        using zavazo::CountedText;
        QString line = CountedText(m_listener.made(), u"QSL", u"QSLs") + QStringLiteral(" · ")
            + CountedText(m_listener.ignored(), u"ignorado", u"ignorados");
        if (m_listener.withoutProject() > 0)
            line += QStringLiteral(" · %1 sin proyecto").arg(m_listener.withoutProject());
        if (m_listener.failed() > 0) {
            line += QStringLiteral(" · ")
                + CountedText(
                    m_listener.failed(), u"no se pudo guardar", u"no se pudieron guardar");
        }
        if (m_listener.dropped() > 0) {
            line += QStringLiteral(" · ")
                + CountedText(m_listener.dropped(), u"descartado", u"descartados")
                + QStringLiteral(" (cola llena)");
        }
        if (m_listener.droppedBySystem() > 0) {
            line += QStringLiteral(" · ")
                + CountedText(m_listener.droppedBySystem(), u"perdido", u"perdidos")
                + QStringLiteral(" (búfer del sistema lleno)");
        }
        std::fprintf(stderr, "%s\n", line.toUtf8().constData());
        // Datagrams still queued when the loop stopped were neither cards nor counted above, so
        // they are reported apart.
        if (m_listener.pending() > 0)
            std::fprintf(stderr, "%zu datagramas sin atender al terminar\n", m_listener.pending());
    }

private:
    void printDatagram(const zavazo::LiveDecode& decode)
    {
        // A call is the logger's text: a control character in it must not reach the
        // terminal as one.
        QStringList calls;
        for (const auto& contact : decode.contacts)
            calls.append(zavazo::LogFieldText(contact.record.CallSign));
        // Any verdict other than the four named falls to " (mal formado)".
        const char* verdict = decode.verdict == zavazo::LiveVerdict::Contacts ? ""
            : decode.verdict == zavazo::LiveVerdict::Other                    ? " (sin QSO)"
            : decode.verdict == zavazo::LiveVerdict::Unknown                  ? " (desconocido)"
            : decode.verdict == zavazo::LiveVerdict::Oversized ? " (demasiado grande)"
                                                               : " (mal formado)";
        clearStatus();
        std::fprintf(stderr, "%s%s %s\n", zavazo::LogFieldText(decode.kind).toUtf8().constData(),
            verdict, calls.join(u' ').toUtf8().constData());
    }

    void clearStatus()
    {
        // "\r" goes back to column 0 and ESC[K erases to the end of the line, so the next output
        // starts on a blank line.
        if (m_terminal)
            std::fputs("\r\033[K", stderr);
    }

    void showStatus()
    {
        // Nothing is drawn unless the listener is listening. The line is written without a newline
        // and ends with ESC[K, so each update overwrites the last and wipes the tail of a longer
        // one.
        if (!m_terminal || !m_listener.isListening())
            return;
        std::fprintf(stderr, "\r%s\033[K", m_listener.statusLine().toUtf8().constData());
        std::fflush(stderr);
    }

    zavazo::LiveListener& m_listener;
    const bool m_terminal;
};

} // namespace

// Exit status: 0 after a SIGINT or SIGTERM; 1 when a port cannot be listened on, the
// project is not there, or some card could not be made; 2 for a usage error.
int main(int argc, char** argv)
{
    zavazo::PrepareHeadlessRun();
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("ZA VAZo"));
    QString error;
    const auto parsed = Parse(QGuiApplication::arguments(), &error);
    if (!parsed)
        return UsageError(error);
    const Options& options = *parsed;
    if (options.help) {
        std::fputs(kUsage, stdout);
        return kExitOk;
    }

    // Fonts and the program folder are set up only after the command line is known to be valid, so
    // --help and usage errors return before this work.
    zavazo::StartFontconfigWithFirstDrawing();
    zavazo::RegisterProgramFonts();
    const zavazo::AppContext context = zavazo::StartUp(zavazo::ProgramFolder::locate());
    // A folder problem is printed but does not stop the run; startup goes on with the context it
    // got.
    if (!context.folderError.isEmpty())
        std::fprintf(stderr, "%s\n", context.folderError.toUtf8().constData());

    QString project;
    if (!options.project.isEmpty()) {
        // An empty result means the named project was not found. Without --project, project stays
        // empty and the card maker gets no fixed project.
        project = zavazo::CommandProjectPath(context.folder, options.project);
        if (project.isEmpty()) {
            std::fprintf(stderr, "%s\n",
                zavazo::ProjectNotFoundMessage(context.folder, options.project)
                    .toUtf8()
                    .constData());
            return kExitFailed;
        }
    }

    // A Unix socket pair serves as the self-pipe. SOCK_CLOEXEC keeps both ends from leaking into a
    // program started later.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0) {
        std::perror("socketpair");
        return kExitFailed;
    }
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets system calls interrupted by the signal resume instead of failing with EINTR.
    // A signal that arrives before exec runs leaves its byte waiting in the pair, and that byte is
    // read once the loop starts.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    zavazo::ConsolePlatform platform;
    zavazo::LiveCardMaker maker(
        context.folder, platform, zavazo::DebugLog(context.folder.debugLogFile()), project);
    zavazo::LiveListener listener(maker);
    LiveConsole console(listener, options.verbose);
    zavazo::LiveMailer mailer(context.folder);
    // The mailer is wired only with --email. It is connected before the listener starts, so it
    // hears every decoded datagram and every card made.
    if (options.mail.email) {
        if (!mailer.start(options.mail, &error)) {
            std::fprintf(stderr, "%s\n", error.toUtf8().constData());
            return kExitFailed;
        }
        QObject::connect(&listener, &zavazo::LiveListener::decoded, &mailer,
            &zavazo::LiveMailer::contactsDecoded);
        QObject::connect(
            &listener, &zavazo::LiveListener::cardsMade, &mailer, &zavazo::LiveMailer::cardsMade);
    }

    // The cards in progress are finished first: the signal is only read between two turns.
    QSocketNotifier signalNotifier(g_signalPipe[0], QSocketNotifier::Read);
    // Reading the byte empties the pair so the notifier does not fire again for it. The listener
    // is stopped before the loop is told to quit.
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, &app, [&] {
        char byte = 0;
        [[maybe_unused]] const auto read = ::read(g_signalPipe[0], &byte, 1);
        listener.stop();
        QCoreApplication::quit();
    });

    // Started only after every connection is made, so the console and the mailer see the first
    // datagram.
    if (!listener.start(options.listen, &error)) {
        std::fprintf(stderr, "%s\n", error.toUtf8().constData());
        return kExitFailed;
    }
    console.started(options.listen.receiveBuffer);
    // This thread makes cards too: it yields to the one that reads the sockets (started
    // above, at the usual priority), as the card maker's helpers do.
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), zavazo::LiveCardMaker::kCardNice);

    QCoreApplication::exec();
    console.finish();
    // 1 when any card failed to save, even when the run ended by a signal; 0 otherwise.
    return listener.failed() > 0 ? kExitFailed : kExitOk;
}
