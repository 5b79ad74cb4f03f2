#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include "TestSupport.h"
#include "app/Startup.h"

using namespace zavazo;
using namespace zavazo::test;

TEST(Startup, CreatesTheFoldersAndStartsAtHomeWithoutSettings)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const ProgramFolder folder(dir.path() + "/nuevo");

    const AppContext context = StartUp(folder);

    EXPECT_TRUE(context.folderError.isEmpty());
    for (const QString& sub :
        { folder.projectsFolder(), folder.backgroundsFolder(), folder.outputFolder() })
        EXPECT_TRUE(QFileInfo(sub).isDir()) << sub.toStdString();
    EXPECT_EQ(context.folder.root(), folder.root());
    EXPECT_EQ(context.settings, Settings());
    EXPECT_EQ(context.settings.lastAdifFolder, QDir::homePath());
    // Start-up reads the settings file but never writes it.
    EXPECT_FALSE(QFileInfo::exists(folder.settingsFile()));
}

TEST(Startup, ReadsTheRememberedFolders)
{
    TempProgramFolder home;
    writeBytes(home.folder().settingsFile(), "MemADIF=/logs\r\nMemImagen=/fotos/a.jpg\r\n");

    const AppContext context = StartUp(home.folder());

    EXPECT_EQ(context.settings.lastAdifFolder, "/logs");
    EXPECT_EQ(context.settings.lastCabrilloFolder, QDir::homePath());
    EXPECT_EQ(context.settings.lastImageFolder, "/fotos/a.jpg");
}

TEST(Startup, ReportsAProgramFolderThatCannotHoldItsFolders)
{
    TempProgramFolder home;
    // A file named like the root folder blocks every sub-folder.
    writeBytes(home.path("archivo"), "x");
    const AppContext context = StartUp(ProgramFolder(home.path("archivo")));
    EXPECT_FALSE(context.folderError.isEmpty());
}

TEST(Startup, RequestTextIsTheArgumentsAfterTheProgramName)
{
    struct Case {
        QStringList arguments;
        QString text;
    };
    const Case cases[] = {
        { {}, "" },
        { { "zavazo" }, "" },
        { { "zavazo", "DEZEV$de=EA1ABC$para=LU1XYZ" }, "DEZEV$de=EA1ABC$para=LU1XYZ" },
        { { "zavazo", "DEZEV$de=EA1ABC", "$nota=hola", "mundo" },
            "DEZEV$de=EA1ABC $nota=hola mundo" },
        { { "zavazo", "" }, "" },
        { { "zavazo", "a  b" }, "a  b" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(u'|').toStdString());
        EXPECT_EQ(RequestTextFromArguments(c.arguments), c.text);
    }
}
