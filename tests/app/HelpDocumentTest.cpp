/*
 * Checks where "Ayuda" finds its PDF. ShowHelp is given the program folder and a list of data
 * folders. It should open the program folder's copy first, else the copy in the first data folder
 * that holds one, else show an information message. A second test uses the document in the build
 * folder.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "TestSupport.h"
#include "app/MenuCommands.h"
#include "platform/ScriptedPlatform.h"

using namespace zavazo;
using namespace zavazo::test;

namespace {

// "Ayuda" takes the program folder's document first, else the first installed data folder
// that holds one.
TEST(HelpDocument, FoundInTheProgramFolderElseInTheInstalledData)
{
    TempProgramFolder home;
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    // Only the second data folder ever gets a copy, so finding it shows that the search goes past
    // a folder that holds none.
    const QString first = data.path() + QStringLiteral("/usr-local");
    const QString second = data.path() + QStringLiteral("/usr");
    ASSERT_TRUE(QDir().mkpath(first));
    ASSERT_TRUE(QDir().mkpath(second));
    const QString own = home.folder().helpFile();
    const QString installed = second + QStringLiteral("/AyudaKVQSLs.pdf");

    struct Case {
        const char* name;
        bool inProgramFolder;
        bool installedCopy;
        QString opened; // "": "Sin Ayuda disponible"
    };
    const Case cases[] = {
        { "none", false, false, "" },
        { "installed only", false, true, installed },
        { "both: the program folder's", true, true, own },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both copies are removed before each case, so no case inherits a file from the one
        // before.
        QFile::remove(own);
        QFile::remove(installed);
        if (c.inProgramFolder)
            WriteBytes(own, "%PDF-1.4\n");
        if (c.installedCopy)
            WriteBytes(installed, "%PDF-1.4\n");
        ScriptedPlatform platform;
        // The data folders are passed in order, first before second.
        ShowHelp(home.folder(), { first, second }, platform);
        if (c.opened.isEmpty()) {
            EXPECT_TRUE(platform.openedPaths().isEmpty());
            EXPECT_EQ(platform.messageTexts(), QStringList { "Sin Ayuda disponible" });
            EXPECT_EQ(platform.messages()[0].icon, MessageIcon::Information);
        } else {
            EXPECT_EQ(platform.openedPaths(), QStringList { c.opened });
            EXPECT_TRUE(platform.messages().empty());
        }
    }
}

} // namespace

// Run from its build folder (as scripts/run.sh runs it), with an empty program folder,
// "Ayuda" opens the document this build made.
TEST(HelpDocument, FoundInTheBuildFolder)
{
    // ZAVAZO_BINARY_DIR comes from the build.
    const QString built = QStringLiteral(ZAVAZO_BINARY_DIR "/data/AyudaKVQSLs.pdf");
    ASSERT_TRUE(QFileInfo(built).isFile()) << "the build makes the help document";
    TempProgramFolder home;
    ScriptedPlatform platform;
    // This call takes no data folder list. The expected path is canonical, so any symbolic links
    // in the build path are resolved before the comparison.
    ShowHelp(home.folder(), platform);
    EXPECT_EQ(platform.openedPaths(), QStringList { QFileInfo(built).canonicalFilePath() });
    EXPECT_TRUE(platform.messages().empty());
}
