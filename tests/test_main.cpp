#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "render/Fonts.h"

// Every test runs headless on Qt's offscreen platform, with the program's fonts registered
// as the program registers them at start-up. The kept layers the programs started by the tests
// write go to a cache folder of this test program's own, never the user's.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir cache;
    if (cache.isValid())
        qputenv("XDG_CACHE_HOME", cache.path().toLocal8Bit());
    QApplication app(argc, argv);
    zavazo::RegisterProgramFonts();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
