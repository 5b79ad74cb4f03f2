#include "files/ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace zavazo {

ProgramFolder ProgramFolder::locate()
{
    const QString home = qEnvironmentVariable("ZAVAZO_HOME");
    if (!home.isEmpty())
        return ProgramFolder(QDir::cleanPath(QDir(home).absolutePath()));

    const QString exeDir = QCoreApplication::applicationDirPath();
    if (!exeDir.isEmpty() && QFileInfo(exeDir).isWritable())
        return ProgramFolder(QDir::cleanPath(exeDir));

    return ProgramFolder(
        QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)));
}

bool ProgramFolder::ensureFolders(QString* error) const
{
    for (const QString& folder : { projectsFolder(), backgroundsFolder(), outputFolder() }) {
        if (!QDir().mkpath(folder)) {
            if (error)
                *error = QStringLiteral("No se pudo crear la carpeta %1").arg(folder);
            return false;
        }
    }
    return true;
}

QString fileNamePart(const QString& path)
{
    const qsizetype cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return path.mid(cut + 1);
}

} // namespace zavazo
