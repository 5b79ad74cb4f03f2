#pragma once

#include <QString>
#include <QStringList>

#include "files/ProgramFolder.h"

namespace zavazo {

// What the headless commands (zavazo-batch, zavazo-live) read from their command lines.

// The value that follows the option args[i], with i moved onto it; false, with "falta el
// valor de --opción" in *error, when the option is the last argument.
bool TakeOptionValue(const QStringList& args, qsizetype& i, QString& into, QString* error);

// The project a command names: an existing file's path, else the file of "MisQSLs" with
// that name in any letter case; "" when there is neither.
QString CommandProjectPath(const ProgramFolder& folder, const QString& project);

// "No se encuentra el proyecto P en FOLDER/MisQSLs": the folder looked in, so a user whose
// projects are elsewhere sees where the command looked.
QString ProjectNotFoundMessage(const ProgramFolder& folder, const QString& project);

} // namespace zavazo
