#pragma once

#include <QString>

namespace zavazo {

class MainWindow;
class Platform;

// Options for developers and the tests that start the real program, read from the
// environment. None is needed to use the program.
//
//   ZAVAZO_OPEN_PROJECT=<file.QSL>  the project the window opens with
//   ZAVAZO_DEBUG_GEOMETRY=<file>    once the window is painted, and again after each change
//                                   on the screen: where each named control is, and where
//                                   each text is on the card
//   ZAVAZO_DEBUG_DUMP=<file>        on a confirmed quit: the design in project format
//   ZAVAZO_BENCH_FIRST_PAINT=1      prints "first-paint <ns since the epoch>" once the window
//                                   is on the screen, then ends the program
struct DeveloperOptions {
    QString openProject;
    QString geometryFile;
    QString dumpFile;
    bool benchFirstPaint = false;

    static DeveloperOptions fromEnvironment();
};

// Hooks the options into the window; call before it is shown.
void InstallDeveloperOptions(
    const DeveloperOptions& options, MainWindow& window, Platform& platform);

// The geometry lines: "<objectName> x y width height" in global pixels for every visible
// named widget (dialogs included), "menu:<action> x y width height" for the menu titles and
// the entries of an open menu, "message <text>" for each open message box, then
// "text:<item> x y width height" in twips for each text on the card.
QString DescribeGeometry(MainWindow& window);

} // namespace zavazo
