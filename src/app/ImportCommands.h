#pragma once

#include <QObject>
#include <QString>

#include <memory>

#include "files/ProgramFolder.h"
#include "qso/LogFile.h"

class QWidget;

namespace zavazo {

class DesignDocument;
class DesignRenderer;
class LogListWindow;
class Platform;
struct Settings;

// "de ADIF" and "de Cabrillo": the file dialog in the remembered folder, the reading of the
// log, the check that it belongs to the station of the design, then the list window, shown
// modally over `window`.
class ImportCommands : public QObject {
    Q_OBJECT

public:
    ImportCommands(DesignDocument& document, DesignRenderer& renderer, Platform& platform,
        const ProgramFolder& folder, Settings& settings, QWidget* window);

    void importAdif();
    void importCabrillo();

    // The list window an import would show, not yet shown; nothing when the dialog was
    // cancelled or the log was refused (the user has been told why).
    std::unique_ptr<LogListWindow> prepareAdifList();
    std::unique_ptr<LogListWindow> prepareCabrilloList();

signals:
    // A batch wrote cards; the last one, for the preview.
    void lastCardMade(const QString& path);

private:
    std::unique_ptr<LogListWindow> listFor(LogKind kind, LogFileRead read);
    void run(std::unique_ptr<LogListWindow> list);

    DesignDocument& m_document;
    DesignRenderer& m_renderer;
    Platform& m_platform;
    ProgramFolder m_folder;
    Settings& m_settings;
    QWidget* m_window;
};

} // namespace zavazo
