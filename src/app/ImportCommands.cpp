#include "app/ImportCommands.h"

#include "app/LogListWindow.h"
#include "app/Settings.h"
#include "editor/DesignDocument.h"
#include "files/AtomicSave.h"
#include "files/TextFile.h"
#include "platform/Platform.h"
#include "qso/AdifReader.h"
#include "qso/CabrilloReader.h"
#include "qso/LogFile.h"

#include <QFileInfo>

namespace zavazo {

namespace {

// The folder of a chosen file becomes the one the dialog opens in next time, whether or not
// the import goes on.
FileDialogResult ChooseLog(Platform& platform, QString& lastFolder, const QString& filter)
{
    FileDialogRequest request;
    request.initialFolder = lastFolder;
    request.filter = filter;
    FileDialogResult chosen = platform.openFile(request);
    if (chosen.accepted && !chosen.fullPath.isEmpty())
        lastFolder = QFileInfo(chosen.fullPath).absolutePath();
    return chosen;
}

} // namespace

ImportCommands::ImportCommands(DesignDocument& document, DesignRenderer& renderer,
    Platform& platform, const ProgramFolder& folder, Settings& settings, QWidget* window)
    : QObject(window)
    , m_document(document)
    , m_renderer(renderer)
    , m_platform(platform)
    , m_folder(folder)
    , m_settings(settings)
    , m_window(window)
{
}

std::unique_ptr<LogListWindow> ImportCommands::prepareAdifList()
{
    const FileDialogResult chosen = ChooseLog(
        m_platform, m_settings.lastAdifFolder, QStringLiteral("ADIF (*.adi, *.adif)|*.adi;*.adif"));
    if (!chosen.accepted || chosen.fullPath.isEmpty())
        return nullptr;

    // The log is only read: one with bare LF line ends reads as it is, and the line under
    // the list says so.
    LogFileRead read = ReadLogFile(LogKind::Adif, chosen.fullPath);
    if (!read.error.isEmpty()) {
        m_platform.showMessage({ read.error });
        return nullptr;
    }
    return listFor(LogKind::Adif, std::move(read));
}

std::unique_ptr<LogListWindow> ImportCommands::prepareCabrilloList()
{
    const FileDialogResult chosen = ChooseLog(m_platform, m_settings.lastCabrilloFolder,
        QStringLiteral("Cabrillos (*.log, *.cbr, *.cab, *.txt)|*.log;*.cbr;*.cab;*.txt"));
    if (!chosen.accepted || chosen.fullPath.isEmpty())
        return nullptr;

    LogFileRead read = ReadLogFile(LogKind::Cabrillo, chosen.fullPath);
    if (read.fileUnreadable) {
        // The usual message, and the reason: the log may be fine and only unreadable.
        m_platform.error(QString::fromUtf16(kCabrilloQsoError) + u'\n' + read.error);
        return nullptr;
    }
    if (!read.error.isEmpty()) {
        m_platform.error(read.error);
        return nullptr;
    }
    return listFor(LogKind::Cabrillo, std::move(read));
}

// The list of a log that was read, unless it belongs to another station than the design.
std::unique_ptr<LogListWindow> ImportCommands::listFor(LogKind kind, LogFileRead read)
{
    const QString designCall = m_document.design().item(ItemKind::Call).text;
    if (!LogBelongsToDesign(read.stationCall, designCall)) {
        m_platform.warn(OwnershipWarning(read.stationCall, designCall));
        return nullptr;
    }
    LogListInfo info;
    info.caption = read.caption;
    info.summary = read.summary;
    return std::make_unique<LogListWindow>(kind, std::move(read.entries), info, m_document,
        m_renderer, m_platform, m_folder, m_window);
}

void ImportCommands::run(std::unique_ptr<LogListWindow> list)
{
    if (!list)
        return;
    connect(list.get(), &LogListWindow::lastCardMade, this, &ImportCommands::lastCardMade);
    list->exec();
}

void ImportCommands::importAdif()
{
    run(prepareAdifList());
}

void ImportCommands::importCabrillo()
{
    run(prepareCabrilloList());
}

} // namespace zavazo
