#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "files/ProgramFolder.h"

using namespace zavazo;

namespace {

// One folder per user wherever the program runs from: its build folder, a copy the user can
// write to, or an install. Only the variable names another.
TEST(ProgramFolder, TheVariableElseThePerUserFolder)
{
    const QString user = QStringLiteral("/home/ana/.local/share/zavazo");
    EXPECT_EQ(ProgramFolder::choose(QStringLiteral("/datos/qsl"), user), "/datos/qsl");
    EXPECT_EQ(ProgramFolder::choose(QString(), user), user);
    EXPECT_EQ(ProgramFolder::choose(QStringLiteral("qsl"), user), QDir::current().filePath("qsl"));

    // The folder beside a writable, uninstalled executable is no longer taken: this test's
    // own build folder is one.
    const QByteArray saved = qgetenv("ZAVAZO_HOME");
    const bool wasSet = qEnvironmentVariableIsSet("ZAVAZO_HOME");
    qunsetenv("ZAVAZO_HOME");
    const QString located = ProgramFolder::locate().root();
    if (wasSet)
        qputenv("ZAVAZO_HOME", saved);
    EXPECT_EQ(located, ProgramFolder::userDataFolder());
    EXPECT_NE(located, QCoreApplication::applicationDirPath());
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

// Run from its build folder, the program finds the help document the build made there.
TEST(ProgramFolder, BuildTreeDataFolderOnlyInABuildFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QDir root(dir.path());
    ASSERT_TRUE(root.mkpath(QStringLiteral("src")));
    ASSERT_TRUE(root.mkpath(QStringLiteral("data")));
    const QString exe = root.filePath(QStringLiteral("src"));
    EXPECT_EQ(ProgramFolder::buildTreeDataFolder(exe), QString());
    QFile cache(root.filePath(QStringLiteral("CMakeCache.txt")));
    ASSERT_TRUE(cache.open(QIODevice::WriteOnly));
    cache.close();
    EXPECT_EQ(ProgramFolder::buildTreeDataFolder(exe), root.filePath(QStringLiteral("data")));
    // An install never looks into a build folder.
    ASSERT_TRUE(root.mkpath(QStringLiteral("share/zavazo")));
    EXPECT_EQ(ProgramFolder::buildTreeDataFolder(exe), QString());
    EXPECT_EQ(ProgramFolder::buildTreeDataFolder(QString()), QString());
}

} // namespace
