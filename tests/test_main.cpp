#include <QApplication>

#include <gtest/gtest.h>

#include "render/Fonts.h"

// Every test runs headless on Qt's offscreen platform, with the program's fonts registered
// as the program registers them at start-up.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    zavazo::registerProgramFonts();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
