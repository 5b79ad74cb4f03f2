#include "app/Startup.h"

#include "app/DemoFolder.h"
#include "files/AtomicSave.h"

#include <QFileInfo>

namespace zavazo {

AppContext StartUp(const ProgramFolder& folder)
{
    AppContext context;
    context.folder = folder;
    const bool firstUserStart = folder.root() == ProgramFolder::userDataFolder()
        && !QFileInfo::exists(folder.projectsFolder());
    folder.ensureFolders(&context.folderError);
    // Saves of a run that was killed leave hidden files beside what they were writing:
    // settings, projects, fitted pictures and cards. Those of a run still going stay.
    for (const QString& written : { folder.root(), folder.projectsFolder(),
             folder.backgroundsFolder(), folder.outputFolder() })
        RemoveLeftoverSaves(written);
    if (firstUserStart && context.folderError.isEmpty())
        MakeDemoFolder(folder);
    if (QFileInfo::exists(folder.settingsFile()))
        ReadSettings(folder.settingsFile(), context.settings);
    return context;
}

QString StartingProject(const ProgramFolder& folder, const Settings& settings)
{
    const QString path
        = settings.lastProject.value_or(folder.projectsFolder() + QStringLiteral("/EJEMPLO.QSL"));
    const QFileInfo file(path);
    if (path.isEmpty() || !file.isFile())
        return {};
    if (file.absolutePath() == QFileInfo(folder.projectsFolder()).absoluteFilePath())
        return file.fileName();
    return file.absoluteFilePath();
}

QString RequestTextFromArguments(const QStringList& arguments)
{
    return arguments.mid(1).join(u' ');
}

CommandLine ReadCommandLine(const QStringList& arguments)
{
    CommandLine line;
    line.text = RequestTextFromArguments(arguments);
    if (line.text.isEmpty())
        return line;
    // A request's header decides before the file system is asked: a logging program's text
    // that happens to name a file is still its request.
    const bool project = !line.text.startsWith(u"DEZEV")
        && line.text.endsWith(u".QSL", Qt::CaseInsensitive) && QFileInfo(line.text).isFile();
    line.kind = project ? CommandLine::Kind::OpenProject : CommandLine::Kind::Request;
    return line;
}

} // namespace zavazo
