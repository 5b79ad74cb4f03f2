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
// The first start in the per-user data folder (the installed program's) also makes the
// example project, so that the window shows a card at once.
AppContext StartUp(const ProgramFolder& folder);

// The project the window opens on when nothing else is asked for: the one open at the last
// quit, or before any quit has been remembered the example "EJEMPLO.QSL" of the projects
// folder. A project that no longer exists gives none, without a word. The name is the one
// Open would give: the file name for a project of the projects folder, the whole path for
// any other; "" for none.
QString StartingProject(const ProgramFolder& folder, const Settings& settings);

// The command-line text a request handler receives: the arguments after the program's name,
// joined by single blanks; "" when there are none.
QString RequestTextFromArguments(const QStringList& arguments);

// What a command line asks for: the window alone; the window with a project (a ".QSL" file
// opened from the file manager); or a card for a logging program's request.
struct CommandLine {
    enum class Kind { Window, OpenProject, Request };
    Kind kind = Kind::Window;
    // The project's path, or the request's text; "" for the window alone.
    QString text;
};

// A project only when the arguments' text names an existing file ending in ".QSL" (any
// case) and does not begin with "DEZEV"; any other text stays a request, as it always was.
// A relative path is taken from the current folder.
CommandLine ReadCommandLine(const QStringList& arguments);

} // namespace zavazo
