#include "app/ImportCommands.h"

#include "app/LogListWindow.h"
#include "app/Settings.h"
#include "editor/DesignDocument.h"
#include "files/AtomicSave.h"
#include "files/TextFile.h"
#include "platform/Platform.h"
#include "qso/AdifReader.h"
#include "qso/CabrilloReader.h"

#include <QFileInfo>

namespace zavazo {

namespace {

// The folder of a chosen file becomes the one the dialog opens in next time, whether or not
// the import goes on.
FileDialogResult chooseLog(Platform& platform, QString& lastFolder, const QString& filter)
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
    const FileDialogResult chosen = chooseLog(
        m_platform, m_settings.lastAdifFolder, QStringLiteral("ADIF (*.adi, *.adif)|*.adi;*.adif"));
    if (!chosen.accepted || chosen.fullPath.isEmpty())
        return nullptr;

    // The log is only read: one with bare LF line ends reads as it is, and the line under
    // the list says so. Earlier versions rewrote such logs through a hidden file beside
    // them; one that a kill left there is removed.
    RemoveLeftoverSaves(QFileInfo(chosen.fullPath).absolutePath());
    AdifImport imported = ImportAdifFile(chosen.fullPath);
    if (!imported.error.isEmpty()) {
        m_platform.showMessage({ imported.error });
        return nullptr;
    }
    const QString designCall = m_document.design().item(ItemKind::Call).text;
    if (!LogBelongsToDesign(imported.log.stationCall, designCall)) {
        m_platform.warn(OwnershipWarning(imported.log.stationCall, designCall));
        return nullptr;
    }
    LogListInfo info;
    info.caption = AdifCaption(imported.log);
    info.summary = ImportSummaryLine(imported);
    return std::make_unique<LogListWindow>(LogKind::Adif, std::move(imported.log.entries), info,
        m_document, m_renderer, m_platform, m_folder, m_window);
}

std::unique_ptr<LogListWindow> ImportCommands::prepareCabrilloList()
{
    const FileDialogResult chosen = chooseLog(m_platform, m_settings.lastCabrilloFolder,
        QStringLiteral("Cabrillos (*.log, *.cbr, *.cab, *.txt)|*.log;*.cbr;*.cab;*.txt"));
    if (!chosen.accepted || chosen.fullPath.isEmpty())
        return nullptr;

    CabrilloImport imported = ImportCabrilloFile(chosen.fullPath);
    if (!imported.error.isEmpty()) {
        // The usual message, and the reason: the log may be fine and only unreadable.
        m_platform.error(QString::fromUtf16(kCabrilloQsoError) + u'\n' + imported.error);
        return nullptr;
    }
    CabrilloLog& log = imported.log;
    if (!log.error.isEmpty()) {
        m_platform.error(CabrilloErrorMessage(log));
        return nullptr;
    }
    const QString designCall = m_document.design().item(ItemKind::Call).text;
    if (!LogBelongsToDesign(log.sentCall, designCall)) {
        m_platform.warn(OwnershipWarning(log.sentCall, designCall));
        return nullptr;
    }
    LogListInfo info;
    info.caption = CabrilloCaption(log);
    info.summary = ImportSummaryLine(log);
    return std::make_unique<LogListWindow>(LogKind::Cabrillo, std::move(log.entries), info,
        m_document, m_renderer, m_platform, m_folder, m_window);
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
