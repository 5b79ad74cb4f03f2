#include "app/Startup.h"

#include <QFileInfo>

namespace zavazo {

AppContext StartUp(const ProgramFolder& folder)
{
    AppContext context;
    context.folder = folder;
    folder.ensureFolders(&context.folderError);
    if (QFileInfo::exists(folder.settingsFile()))
        ReadSettings(folder.settingsFile(), context.settings);
    return context;
}

QString RequestTextFromArguments(const QStringList& arguments)
{
    return arguments.mid(1).join(u' ');
}

} // namespace zavazo
