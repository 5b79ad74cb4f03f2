/*
 * Builds the main menu bar from one static table of menus and entries and inserts an "Editar" menu
 * after the first table menu, holding the document's undo and redo actions. Each entry with a
 * command is remembered with its action and whether it needs a picture. Its trigger re-emits the
 * command through triggered(). updateEnabled enables an entry only when its command is in the
 * implemented set and, if it needs a picture, when there is one.
 */
#include "app/MainMenu.h"

#include "editor/DesignDocument.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

#include <optional>
#include <vector>

namespace zavazo {

namespace {

struct MenuEntryLayout {
    // Entries are given positionally as caption, name, command, needsPicture, checkable, shortcut.
    const char* caption; // nullptr for a separator
    const char* name;
    std::optional<MenuCommand> command = std::nullopt;
    bool needsPicture = false;
    bool checkable = false;
    QKeySequence::StandardKey shortcut = QKeySequence::UnknownKey;
};

struct MenuLayout {
    const char* title;
    const char* name;
    std::vector<MenuEntryLayout> items;
};

MenuEntryLayout Separator(const char* name)
{
    // With no command, a separator gets its object name but is never stored in m_entries, so
    // updateEnabled never touches it.
    return { nullptr, name };
}

const std::vector<MenuLayout>& MenuTable()
{
    // The imports read a log into cards drawn on the picture.
    static const std::vector<MenuLayout> table = {
        { "Archivo", "archivo",
            {
                { "Nueva QSL", "nueva", MenuCommand::NewQsl, false, false, QKeySequence::New },
                { "Abrir QSL", "aq", MenuCommand::OpenQsl, false, false, QKeySequence::Open },
                { "Guardar QSL", "gqsl", MenuCommand::SaveQsl, false, false, QKeySequence::Save },
                { "Imprimir la QSL (PDF) ...", "imprimirPDF", MenuCommand::PrintPdf, true, false,
                    QKeySequence::Print },
                Separator("DIV"),
                { "Carpeta de QSLs", "carpetaQSLs", MenuCommand::OutputFolder },
                { "Correo ...", "correo", MenuCommand::MailSettings },
                Separator("cc"),
                { "Salir", "salir", MenuCommand::Quit },
            } },
        { "Importar", "importae",
            {
                { "de ADIF", "deadif", MenuCommand::ImportAdif, true },
                { "de Cabrillo", "deca", MenuCommand::ImportCabrillo, true },
                { "de a una", "dau", MenuCommand::ImportOne, true },
                Separator("DIVV"),
                // Cards from the loggers on the network, with the projects of "MisQSLs":
                // on until unchecked, whatever the editor holds.
                { "en vivo", "envivo", MenuCommand::ImportLive, false, true },
            } },
        { "Ayuda", "ayuda",
            {
                { "Ayuda", "ayudar", MenuCommand::Help },
                Separator("DIVO"),
                { "Acerca de ...", "ACERCA", MenuCommand::About },
            } },
    };
    return table;
}

QMenu* AddMenu(QMenuBar& bar, const char* title, const char* name)
{
    QMenu* menu = bar.addMenu(QString::fromUtf8(title));
    menu->setObjectName(QString::fromUtf8(name));
    // The menu and its menu-bar action get the same name, so either can be found by it.
    menu->menuAction()->setObjectName(QString::fromUtf8(name));
    return menu;
}

} // namespace

MainMenu::MainMenu(QMenuBar& bar, DesignDocument& document, std::set<MenuCommand> implemented)
    : QObject(&bar)
    , m_implemented(std::move(implemented))
{
    bool first = true;
    for (const MenuLayout& layout : MenuTable()) {
        QMenu* menu = AddMenu(bar, layout.title, layout.name);
        for (const MenuEntryLayout& item : layout.items) {
            QAction* action = item.caption ? menu->addAction(QString::fromUtf8(item.caption))
                                           : menu->addSeparator();
            action->setObjectName(QString::fromUtf8(item.name));
            action->setCheckable(item.checkable);
            action->setShortcut(item.shortcut);
            if (!item.command)
                continue;
            const MenuCommand command = *item.command;
            // A command listed twice would keep only its later action here.
            m_entries[command] = { action, item.needsPicture };
            connect(
                action, &QAction::triggered, this, [this, command] { emit triggered(command); });
        }
        // The edits of the design, after the file menu.
        if (first) {
            QMenu* edit = AddMenu(bar, "Editar", "editar");
            edit->addAction(document.undoAction());
            edit->addAction(document.redoAction());
            first = false;
        }
    }
    // Starts as if there were no picture; picture entries stay disabled until the window reports
    // one.
    updateEnabled(false);
}

QAction* MainMenu::action(MenuCommand command) const
{
    const auto found = m_entries.find(command);
    // nullptr for a command that has no entry in the table.
    return found == m_entries.end() ? nullptr : found->second.action;
}

void MainMenu::updateEnabled(bool hasPicture)
{
    // For example, PrintPdf needs a picture, so with hasPicture false it is disabled even though
    // implemented; Quit stays enabled whenever it is implemented.
    for (auto& [command, entry] : m_entries)
        entry.action->setEnabled(
            m_implemented.contains(command) && (!entry.needsPicture || hasPicture));
}

} // namespace zavazo
