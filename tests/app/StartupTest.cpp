#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <unistd.h>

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
    WriteBytes(home.folder().settingsFile(), "MemADIF=/logs\r\nMemImagen=/fotos/a.jpg\r\n");

    const AppContext context = StartUp(home.folder());

    EXPECT_EQ(context.settings.lastAdifFolder, "/logs");
    EXPECT_EQ(context.settings.lastCabrilloFolder, QDir::homePath());
    EXPECT_EQ(context.settings.lastImageFolder, "/fotos/a.jpg");
}

// The window starts on the project of the last quit; before any quit, on the example where
// there is one; a remembered project that has gone, or none remembered, gives no project.
TEST(Startup, StartingProjectIsTheLastOneOrTheExampleAtFirst)
{
    TempProgramFolder home;
    ASSERT_TRUE(home.folder().ensureFolders());
    const QString example = home.folder().projectsFolder() + "/EJEMPLO.QSL";
    const QString faro = home.folder().projectsFolder() + "/FARO.QSL";
    QTemporaryDir elsewhere;
    const QString outside = elsewhere.filePath("FUERA.QSL");
    for (const QString& file : { faro, outside })
        WriteBytes(file, "Imagen=/x.jpg\r\n");

    struct Case {
        const char* name;
        bool exampleThere;
        std::optional<QString> last;
        QString expected;
    };
    const Case cases[] = {
        { "first start, example there", true, std::nullopt, "EJEMPLO.QSL" },
        { "first start, no example", false, std::nullopt, "" },
        { "no project at the last quit", true, QString(), "" },
        { "last project", true, faro, "FARO.QSL" },
        { "last project outside the projects folder", true, outside, outside },
        { "last project gone", true, home.folder().projectsFolder() + "/IDO.QSL", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.exampleThere)
            WriteBytes(example, "Imagen=/x.jpg\r\n");
        else
            QFile::remove(example);
        Settings settings;
        settings.lastProject = c.last;
        EXPECT_EQ(StartingProject(home.folder(), settings), c.expected);
    }
}

TEST(Startup, ReportsAProgramFolderThatCannotHoldItsFolders)
{
    TempProgramFolder home;
    // A file named like the root folder blocks every sub-folder.
    WriteBytes(home.path("archivo"), "x");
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

// Only an existing ".QSL" file opens the window with it; every other text stays a request.
TEST(Startup, CommandLineOpensAProjectFileOnlyWhenOneIsNamed)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path() + u'/';
    for (const char* name : { "Mi Tarjeta.QSL", "b.qsl", "c.Qsl", "notas.txt",
             "DEZEV$de=N0CALL$para=EA1XYZ$nota=ver.QSL" })
        WriteBytes(root + QString::fromUtf8(name), "x");
    ASSERT_TRUE(QDir(root).mkdir(QStringLiteral("carpeta.QSL")));
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(root));

    using Kind = CommandLine::Kind;
    struct Case {
        QStringList arguments;
        Kind kind;
    };
    const Case cases[] = {
        { { "zavazo" }, Kind::Window },
        { { "zavazo", root + "Mi Tarjeta.QSL" }, Kind::OpenProject },
        // Unquoted, a path with a blank comes in two arguments; joined it names the file.
        { { "zavazo", root + "Mi", "Tarjeta.QSL" }, Kind::OpenProject },
        { { "zavazo", root + "b.qsl" }, Kind::OpenProject },
        { { "zavazo", "c.Qsl" }, Kind::OpenProject },
        { { "zavazo", root + "falta.QSL" }, Kind::Request },
        { { "zavazo", root + "carpeta.QSL" }, Kind::Request },
        { { "zavazo", root + "notas.txt" }, Kind::Request },
        { { "zavazo", "DEZEV$de=N0CALL$para=EA1XYZ$nota=ver.QSL" }, Kind::Request },
        { { "zavazo", "DEZEV$de=N0CALL$para=EA1XYZ" }, Kind::Request },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(u'|').toStdString());
        const CommandLine line = ReadCommandLine(c.arguments);
        EXPECT_EQ(line.kind, c.kind);
        EXPECT_EQ(line.text, RequestTextFromArguments(c.arguments));
    }
    QDir::setCurrent(previous);
}

// A run killed while it saved leaves hidden files beside the settings, a project, a fitted
// picture or a card; the next start removes them wherever the program writes. What another
// program keeps there, and the hidden file of a save that is still running, stay.
TEST(Startup, RemovesLeftoversOfKilledSavesWhereverItWrites)
{
    TempProgramFolder home;
    const ProgramFolder& folder = home.folder();
    ASSERT_TRUE(folder.ensureFolders());
    // No process has this id (it is above the largest one Linux hands out).
    const QString dead = ".zavazo.4194305.abc";
    const QString running = ".zavazo." + QString::number(::getpid()) + ".abc";
    QStringList leftovers;
    QStringList kept;
    for (const QString& written : { folder.root(), folder.projectsFolder(),
             folder.backgroundsFolder(), folder.outputFolder() }) {
        leftovers << written + '/' + dead;
        kept << written + '/' + running << written + "/.oculto";
    }
    for (const QString& path : leftovers + kept)
        WriteBytes(path, "SuCall=N0CALL\r\n");

    StartUp(folder);

    for (const QString& path : leftovers)
        EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
    for (const QString& path : kept)
        EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
}
