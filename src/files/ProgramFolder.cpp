/*
 * Works out where the program keeps its files and where it looks for its data. locate() passes the
 * ZAVAZO_HOME variable and the per-user data folder through choose() and cleans the result.
 * installedDataFolders() lists first the folder found beside the executable: the installed share
 * folder, or else the build tree's data folder. It then adds each system data folder named
 * "zavazo", without repeats. ensureFolders() creates the root's three working subfolders.
 */
#include "files/ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace zavazo {

ProgramFolder ProgramFolder::locate()
{
    return ProgramFolder(
        QDir::cleanPath(choose(qEnvironmentVariable("ZAVAZO_HOME"), userDataFolder())));
}

QString ProgramFolder::userDataFolder()
{
    // One folder for every command, whatever each one's application name.
    return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/zavazo"));
}

QString ProgramFolder::choose(const QString& homeVariable, const QString& userDataFolder)
{
    // An empty value counts as unset and falls back to the per-user folder. A relative value is
    // made absolute against the current working directory.
    if (!homeVariable.isEmpty())
        return QDir(homeVariable).absolutePath();
    return userDataFolder;
}

bool ProgramFolder::isInstalledLayout(const QString& executableFolder)
{
    return !executableFolder.isEmpty()
        && QFileInfo(executableFolder + QStringLiteral("/../share/zavazo")).isDir();
}

QString ProgramFolder::buildTreeDataFolder(const QString& executableFolder)
{
    // An installed layout is ruled out first, so an install prefix that also holds a
    // CMakeCache.txt is not taken for a build tree.
    if (executableFolder.isEmpty() || isInstalledLayout(executableFolder)
        || !QFileInfo(executableFolder + QStringLiteral("/../CMakeCache.txt")).isFile())
        return {};
    const QString data = QDir::cleanPath(executableFolder + QStringLiteral("/../data"));
    return QFileInfo(data).isDir() ? data : QString();
}

QStringList ProgramFolder::installedDataFolders()
{
    QStringList folders;
    const QString exeDir = QCoreApplication::applicationDirPath();
    if (isInstalledLayout(exeDir))
        folders.append(QDir::cleanPath(exeDir + QStringLiteral("/../share/zavazo")));
    else if (const QString built = buildTreeDataFolder(exeDir); !built.isEmpty())
        folders.append(built);
    for (const QString& folder : QStandardPaths::locateAll(QStandardPaths::GenericDataLocation,
             QStringLiteral("zavazo"), QStandardPaths::LocateDirectory)) {
        const QString clean = QDir::cleanPath(folder);
        // Paths are compared after cleaning, so a folder reached by two spellings appears once and
        // the executable's folder keeps first place.
        if (!folders.contains(clean))
            folders.append(clean);
    }
    return folders;
}

bool ProgramFolder::ensureFolders(QString* error) const
{
    for (const QString& folder : { projectsFolder(), backgroundsFolder(), outputFolder() }) {
        // mkpath also creates missing parents and succeeds on folders that exist. The loop stops
        // at the first failure, keeping the folders already made.
        if (!QDir().mkpath(folder)) {
            if (error)
                *error = QStringLiteral("No se pudo crear la carpeta %1").arg(folder);
            return false;
        }
    }
    return true;
}

QString FileNamePart(const QString& path)
{
    // With neither separator, both searches give -1 and the whole path is returned. For
    // "C:\a/b\c.txt" the last backslash wins, giving "c.txt".
    const qsizetype cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return path.mid(cut + 1);
}

} // namespace zavazo
