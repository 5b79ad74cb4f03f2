#pragma once

#include <QObject>

#include <map>
#include <set>

class QAction;
class QMenuBar;

namespace zavazo {

class DesignDocument;

enum class MenuCommand {
    NewQsl,
    OpenQsl,
    SaveQsl,
    PrintPdf,
    OutputFolder,
    MailSettings,
    Quit,
    ImportAdif,
    ImportCabrillo,
    ImportOne,
    ImportLive,
    Help,
    About,
};

// The main window's menu bar, built from one table: the titles, their order, the separators
// and the control names the program has always had, plus "Editar" with the document's undo
// and redo. Entries whose command the window does not carry out (yet) stay disabled; those
// that work on the design's picture are enabled only while there is one.
class MainMenu : public QObject {
    Q_OBJECT

public:
    MainMenu(QMenuBar& bar, DesignDocument& document, std::set<MenuCommand> implemented);

    QAction* action(MenuCommand command) const;
    void updateEnabled(bool hasPicture);

signals:
    void triggered(MenuCommand command);

private:
    struct Entry {
        QAction* action = nullptr;
        bool needsPicture = false;
    };
    std::map<MenuCommand, Entry> m_entries;
    std::set<MenuCommand> m_implemented;
};

} // namespace zavazo
