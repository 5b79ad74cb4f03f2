#include <QGuiApplication>

#include <cstdio>

#include "app/ProgramFolder.h"
#include "render/Fonts.h"

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    zavazo::registerProgramFonts();
    const auto folder = zavazo::ProgramFolder::locate();
    folder.ensureFolders();
    std::printf("%s\n", qPrintable(folder.root()));
    return 0;
}
