// The window library's entry points, the only names it exports (see WindowLibrary.h).

#include "app/WindowLibrary.h"
#include "app/WindowProgram.h"

#include <type_traits>

#define ZAVAZO_WINDOW_EXPORT extern "C" __attribute__((visibility("default")))

ZAVAZO_WINDOW_EXPORT const char* zavazo_window_version()
{
    return ZAVAZO_VERSION;
}

ZAVAZO_WINDOW_EXPORT int zavazo_window_main(
    int* argc, char** argv, const zavazo::WindowStart* start)
{
    return zavazo::RunMainWindow(*argc, argv, *start);
}

// The types the program calls these through must match them.
static_assert(std::is_same_v<decltype(&zavazo_window_version), zavazo::WindowVersionFunction>);
static_assert(std::is_same_v<decltype(&zavazo_window_main), zavazo::WindowMainFunction>);
