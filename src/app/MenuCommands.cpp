/*
 * Carries out the menu commands that only need the desktop: finding and opening the help file,
 * opening the output folder, and building the texts of the About box. Every message and every
 * opened file goes through the given Platform, so nothing here creates a widget itself.
 */
#include "app/MenuCommands.h"

#include "files/ProgramFolder.h"

#include <QFileInfo>

namespace zavazo {

void ShowHelp(const ProgramFolder& folder, Platform& platform)
{
    // Passes the installed data folders as the fallback list, so both overloads run one and the
    // same search.
    ShowHelp(folder, ProgramFolder::installedDataFolders(), platform);
}

void ShowHelp(const ProgramFolder& folder, const QStringList& dataFolders, Platform& platform)
{
    // The program folder's own help file comes first. Each data folder then adds a path made of
    // that folder and the help file's name part, so the list order is the search order.
    QStringList candidates { folder.helpFile() };
    for (const QString& data : dataFolders)
        candidates.append(data + u'/' + FileNamePart(folder.helpFile()));
    for (const QString& path : candidates) {
        // isFile passes over a folder or a missing entry that has the help name; the first real
        // file wins and ends the search.
        if (QFileInfo(path).isFile()) {
            platform.openWithDesktop(path);
            return;
        }
    }
    // Reached only when no candidate is a file, which includes an empty data-folder list when the
    // program folder has no help.
    platform.inform(QStringLiteral("Sin Ayuda disponible"));
}

void OpenOutputFolder(const ProgramFolder& folder, Platform& platform)
{
    platform.openWithDesktop(folder.outputFolder());
}

AboutBox MakeAboutBox()
{
    AboutBox about;
    about.title = QStringLiteral("ZA VAZo");
    about.caption = QStringLiteral("Acerca de ") + about.title;
    // Each arg fills the lowest remaining %n in turn, so the three macros give the first, second
    // and third numbers in that order.
    about.version = QStringLiteral("Versión %1.%2.%3")
                        .arg(ZAVAZO_VERSION_MAJOR)
                        .arg(ZAVAZO_VERSION_MINOR)
                        .arg(ZAVAZO_VERSION_PATCH);
    about.description = QStringLiteral(
        "Esta aplicación fue desarrollada por el equipo de ZA\u00A0VAZo para diseñar tarjetas QSL "
        "digitales para radioaficionados.\n"
        "\n"
        "Colaboradores y probadores:\n"
        "los radioaficionados que probaron cada versión y enviaron sus ideas, informes y "
        "tarjetas de prueba.");
    return about;
}

} // namespace zavazo
