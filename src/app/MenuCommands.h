#pragma once

#include "platform/Platform.h"

#include <QStringList>

namespace zavazo {

class ProgramFolder;

// The menu commands that only talk to the desktop, apart from the window so tests run them
// with a scripted platform.

// "Ayuda": the help document of the program folder opened by the desktop, else the one of
// the first installed data folder that has it (by default ProgramFolder's), or
// "Sin Ayuda disponible" when none has it.
void ShowHelp(const ProgramFolder& folder, Platform& platform);
void ShowHelp(const ProgramFolder& folder, const QStringList& dataFolders, Platform& platform);

// "Carpeta de QSLs": the output folder handed to the desktop as it is; the desktop says so
// itself when it is missing.
void OpenOutputFolder(const ProgramFolder& folder, Platform& platform);

// The texts of "Acerca de ...", built afresh on every call.
AboutBox MakeAboutBox();

} // namespace zavazo
