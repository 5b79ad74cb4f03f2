// The live feeds end to end: each input goes as one datagram to every feed of a listener on
// the loopback, whose card maker works in a program folder of its own with the example
// project. Whatever the datagram holds, nothing appears outside that folder (neither beside
// it nor as a card or a temporary file in the working folder), and inside it only cards in
// "Salida" and the debug log.
#include "FuzzSupport.h"
#include "app/DemoFolder.h"
#include "files/DebugLog.h"
#include "qso/LiveCardMaker.h"
#include "qso/LiveListener.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using namespace zavazo;

[[noreturn]] void Fail(const QString& what)
{
    std::fprintf(stderr, "%s\n", qPrintable(what));
    std::abort();
}

// Every file under the folder, by path relative to it.
QSet<QString> FilesUnder(const QString& folder)
{
    QSet<QString> files;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (it.hasNext())
        files.insert(QDir(folder).relativeFilePath(it.next()));
    return files;
}

// Cards and the card maker's temporary files in the working folder.
QStringList CardsInWorkingFolder()
{
    return QDir::current().entryList({ QStringLiteral("*.jpg"), QStringLiteral(".zavazo*") },
        QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

class LiveRun {
public:
    LiveRun()
    {
        fuzz::StartQt();
        if (!m_outer.isValid())
            Fail(QStringLiteral("no hay carpeta temporal"));
        m_folder = std::make_unique<ProgramFolder>(m_outer.path() + QStringLiteral("/home"));
        m_folder->ensureFolders();
        if (!MakeDemoFolder(*m_folder))
            Fail(QStringLiteral("no se pudo preparar la carpeta del programa"));
        m_before = FilesUnder(m_folder->root());
        m_workingBefore = CardsInWorkingFolder();

        m_maker = std::make_unique<LiveCardMaker>(
            *m_folder, fuzz::QuietPlatform(), DebugLog(m_folder->debugLogFile()));
        m_listener = std::make_unique<LiveListener>(*m_maker);
        QObject::connect(
            m_listener.get(), &LiveListener::decoded, [this](const LiveDecode&) { ++m_decoded; });
        LiveListenOptions options;
        options.wsjtx = options.n1mm = options.adif = 0;
        QString error;
        if (!m_listener->start(options, &error))
            Fail(error);
        // "WSJT-X 127.0.0.1:40123": the port each feed really took.
        static const QRegularExpression port(QStringLiteral(":(\\d+)$"));
        for (const QString& where : m_listener->where()) {
            const auto match = port.match(where);
            if (match.hasMatch())
                m_ports.push_back(static_cast<quint16>(match.captured(1).toUInt()));
        }
        if (m_ports.size() != 3)
            Fail(QStringLiteral("los canales no escuchan: ") + m_listener->where().join(u' '));
        m_sender = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (m_sender < 0)
            Fail(QStringLiteral("no se pudo abrir un socket"));
    }

    void feed(const QByteArray& datagram)
    {
        const long before = m_decoded;
        for (const quint16 port : m_ports) {
            sockaddr_in to {};
            to.sin_family = AF_INET;
            to.sin_port = htons(port);
            to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (::sendto(m_sender, datagram.constData(), static_cast<size_t>(datagram.size()), 0,
                    reinterpret_cast<const sockaddr*>(&to), sizeof to)
                < 0)
                Fail(QStringLiteral("no se pudo enviar el datagrama"));
        }
        // Each feed reads its datagram and serves it; a datagram never heard is a fault.
        QElapsedTimer waited;
        waited.start();
        while (
            m_decoded - before < static_cast<long>(m_ports.size()) || m_listener->pending() > 0) {
            if (waited.elapsed() > 30000)
                Fail(QStringLiteral("el datagrama no llegó a servirse"));
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        check();
    }

private:
    void check()
    {
        if (QDir(m_outer.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
            != QStringList { QStringLiteral("home") })
            Fail(QStringLiteral("un archivo fuera de la carpeta del programa"));
        // A relative path in a card's name would land in the working folder, which libFuzzer
        // shares with its own files: only what the card maker would write is looked for.
        const QStringList working = CardsInWorkingFolder();
        if (working != m_workingBefore)
            Fail(QStringLiteral("un archivo en la carpeta de trabajo: ") + working.join(u' '));
        const QString salida = QDir(m_folder->root()).relativeFilePath(m_folder->outputFolder());
        const QString log = QDir(m_folder->root()).relativeFilePath(m_folder->debugLogFile());
        for (const QString& path : FilesUnder(m_folder->root()) - m_before) {
            const QFileInfo info(m_folder->root() + u'/' + path);
            if (path == log)
                continue;
            if (info.isFile() && !info.isSymLink() && QFileInfo(path).path() == salida
                && path.endsWith(QStringLiteral(".jpg"))) {
                // Cards of one input are not kept for the next: the folder stays small.
                QFile::remove(info.filePath());
                continue;
            }
            Fail(QStringLiteral("un archivo que no es una QSL de Salida: ") + path);
        }
        QFile::remove(m_folder->debugLogFile());
    }

    QTemporaryDir m_outer;
    QStringList m_workingBefore;
    std::unique_ptr<ProgramFolder> m_folder;
    QSet<QString> m_before;
    std::unique_ptr<LiveCardMaker> m_maker;
    std::unique_ptr<LiveListener> m_listener;
    std::vector<quint16> m_ports;
    int m_sender = -1;
    long m_decoded = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static LiveRun* run = new LiveRun;
    // The largest payload of a UDP datagram over IPv4.
    constexpr std::size_t kMaxPayload = 65507;
    run->feed(zavazo::fuzz::Bytes(data, std::min(size, kMaxPayload)));
    return 0;
}
