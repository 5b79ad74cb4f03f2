/*
 * Helpers the headless commands share for reading an option's value and finding the project a
 * command names, with the message shown when none is found.
 */
#include "app/CommandOptions.h"

#include <QDir>
#include <QFileInfo>

namespace zavazo {

bool TakeOptionValue(const QStringList& args, qsizetype& i, QString& into, QString* error)
{
    // Needs i to index an option; on success i is left on the value, so the caller's loop steps
    // past it.
    if (i + 1 >= args.size()) {
        *error = QStringLiteral("falta el valor de %1").arg(args[i]);
        return false;
    }
    into = args[++i];
    return true;
}

QString CommandProjectPath(const ProgramFolder& folder, const QString& project)
{
    const QFileInfo file(project);
    if (file.exists() && file.isFile())
        return file.absoluteFilePath();
    const QDir projects(folder.projectsFolder());
    // Entries come sorted by name, so when two names differ only in letter case the first in that
    // order wins.
    for (const QString& name : projects.entryList(QDir::Files, QDir::Name)) {
        if (name.compare(project, Qt::CaseInsensitive) == 0)
            return projects.filePath(name);
    }
    return {};
}

QString ProjectNotFoundMessage(const ProgramFolder& folder, const QString& project)
{
    return QStringLiteral("No se encuentra el proyecto %1 en %2")
        .arg(project, folder.projectsFolder());
}

} // namespace zavazo
