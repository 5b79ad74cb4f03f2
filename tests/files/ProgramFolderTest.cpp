#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "files/ProgramFolder.h"

using namespace zavazo;

namespace {

TEST(ProgramFolder, ChoosesWhereTheUserCanKeepFiles)
{
    const QString user = QStringLiteral("/home/ana/.local/share/zavazo");
    struct Case {
        const char* name;
        QString home;
        QString exeDir;
        bool writable;
        bool installed;
        QString expected;
    };
    const Case cases[] = {
        { "variable first", "/datos/qsl", "/opt/zv", true, false, "/datos/qsl" },
        { "variable over an install", "/datos/qsl", "/usr/bin", false, true, "/datos/qsl" },
        { "portable folder", "", "/home/ana/zv", true, false, "/home/ana/zv" },
        { "read-only install", "", "/usr/bin", false, true, user },
        { "installed where it could write", "", "/home/ana/.local/bin", true, true, user },
        { "read-only, not installed", "", "/mnt/cd", false, false, user },
        { "no executable folder", "", "", true, false, user },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(
            ProgramFolder::choose(c.home, c.exeDir, c.writable, c.installed, user), c.expected);
    }
}

TEST(ProgramFolder, InstalledWhenItsDataFolderIsBesideBin)
{
    QTemporaryDir prefix;
    ASSERT_TRUE(prefix.isValid());
    QDir root(prefix.path());
    ASSERT_TRUE(root.mkpath(QStringLiteral("bin")));
    const QString bin = root.filePath(QStringLiteral("bin"));
    EXPECT_FALSE(ProgramFolder::isInstalledLayout(bin));
    ASSERT_TRUE(root.mkpath(QStringLiteral("share/zavazo")));
    EXPECT_TRUE(ProgramFolder::isInstalledLayout(bin));
    EXPECT_FALSE(ProgramFolder::isInstalledLayout(QString()));
}

} // namespace
