/*
 * Finds the window library from the running program's own path, loads it and hands control to its
 * main entry once its version string equals this build's. Candidates gives the search order,
 * RunWindowFromLibrary takes the first candidate that is a regular file, and every failure goes
 * through Refuse, which prints a Spanish message to standard error and returns EXIT_FAILURE.
 */
#include "app/WindowLibrary.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace zavazo {

namespace {

namespace fs = std::filesystem;

// Where the library can be: beside the program, then in the installation's folder for it
// (ZAVAZO_WINDOW_LIBRARY_DIR, relative to the folder of the installed commands).
std::vector<fs::path> Candidates()
{
    std::error_code error;
    // An error here, or a relative result, gives no candidates at all, so the caller reports the
    // library as missing without naming any folder.
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (error || !program.is_absolute())
        return {};
    const fs::path folder = program.parent_path();
    return { folder / kWindowLibraryName,
        (folder / ZAVAZO_WINDOW_LIBRARY_DIR / kWindowLibraryName).lexically_normal() };
}

int Refuse(const std::string& why)
{
    std::fprintf(stderr,
        "ZA VAZo: la ventana no puede abrirse: %s\n"
        "Reinstale el programa. Sin ventana, las QSLs se hacen con un pedido en la línea de "
        "comandos o con zavazo-batch.\n",
        why.c_str());
    return EXIT_FAILURE;
}

} // namespace

int RunWindowFromLibrary(int& argc, char** argv, const WindowStart& start)
{
    const std::vector<fs::path> candidates = Candidates();
    const fs::path* found = nullptr;
    for (const fs::path& candidate : candidates) {
        std::error_code error;
        // The error_code form does not throw: a path that cannot be examined counts as absent and
        // the next candidate is tried.
        if (fs::is_regular_file(candidate, error)) {
            found = &candidate;
            break;
        }
    }
    if (!found) {
        // With two candidates the folders read "A y en B"; with none, where stays empty and the
        // "buscada en" part is left out.
        std::string where;
        for (const fs::path& candidate : candidates)
            where += (where.empty() ? "" : " y en ") + candidate.parent_path().string();
        return Refuse(std::string("no se encuentra su biblioteca ") + kWindowLibraryName
            + (where.empty() ? std::string() : " (buscada en " + where + ")") + ".");
    }

    // Loaded for good: the window's code stays until the program ends.
    void* library = dlopen(found->c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* reason = dlerror();
        return Refuse("no se pudo cargar su biblioteca " + found->string() + " ("
            + (reason ? reason : "motivo desconocido") + ").");
    }
    const auto version
        = reinterpret_cast<WindowVersionFunction>(dlsym(library, kWindowVersionSymbol));
    const auto run = reinterpret_cast<WindowMainFunction>(dlsym(library, kWindowMainSymbol));
    // A missing symbol or a different version refuses before run is called, so no code from
    // another build ever runs.
    if (!version || !run || std::strcmp(version(), ZAVAZO_VERSION) != 0) {
        return Refuse("su biblioteca " + found->string() + " no es la de esta versión ("
            + ZAVAZO_VERSION + ").");
    }
    return run(&argc, argv, &start);
}

} // namespace zavazo
