#pragma once

#include <QString>
#include <QStringList>

#include "app/Settings.h"
#include "design/QslDesign.h"
#include "files/ProgramFolder.h"

namespace zavazo {

// What the program holds from start-up to the end of the run.
struct AppContext {
    ProgramFolder folder;
    Settings settings;
    // Why "MisQSLs", "Fondos" or "Salida" could not be created; empty when they are there.
    QString folderError;
};

// The start-up steps before a request or the window: the three folders are created where
// missing, the remembered folders start at home and are read from "miConfig.ini" when it
// exists. The default design, SWL off and saved, is where the editor's document starts.
AppContext StartUp(const ProgramFolder& folder);

// The command-line text a request handler receives: the arguments after the program's name,
// joined by single blanks; "" when there are none.
QString RequestTextFromArguments(const QStringList& arguments);

} // namespace zavazo
