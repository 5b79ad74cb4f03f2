#pragma once

#include "app/WindowProgram.h"

namespace zavazo {

// The window lives in a library of its own, loaded only when a window opens: a logging
// program's request, which never shows one, does not pay for linking the widgets.
//
// The library is looked for beside the running program (the build tree) and then in the
// program's own folder under the installation's libraries, both found from the program's
// own file (/proc/self/exe), never from the current folder or argv[0].
inline constexpr char kWindowLibraryName[] = "zavazo-window.so";
// What the library exports: its version, checked before anything else is called, and the
// window's run (RunMainWindow) behind a plain C name.
inline constexpr char kWindowVersionSymbol[] = "zavazo_window_version";
inline constexpr char kWindowMainSymbol[] = "zavazo_window_main";
using WindowVersionFunction = const char* (*)();
using WindowMainFunction = int (*)(int* argc, char** argv, const WindowStart* start);

// RunMainWindow from the window library. When the library is missing, cannot be loaded or
// belongs to another version, says so in Spanish on standard error and returns 1.
int RunWindowFromLibrary(int& argc, char** argv, const WindowStart& start = {});

} // namespace zavazo
