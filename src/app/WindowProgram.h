#pragma once

#include <QString>

#include "design/QslDesign.h"

#include <optional>

namespace zavazo {

// What the window opens with when a request could not be finished: the design as far as it
// was read, the project it came from and why the request stopped.
struct WindowStart {
    std::optional<QslDesign> design;
    QString projectName;
    QString error;
    // A project file to open, as the file manager passes it; read as "Abrir QSL" reads one.
    QString projectFile;
};

// The windowed program: the application on the display, the program's fonts and Spanish
// dialogs, the start-up steps, then the main window until the user quits. Returns the exit
// status.
int RunMainWindow(int& argc, char** argv, const WindowStart& start = {});

} // namespace zavazo
