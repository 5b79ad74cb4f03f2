/*
 * Tests the settings file as written by WriteSettings and read by ReadSettings. A write produces
 * CRLF lines for the ADIF and Cabrillo folders, the last project and the view flag, and never the
 * picture folder. A read still accepts a MemImagen line and changes only the fields whose keys it
 * finds. Marked fills the three folder fields with short markers, so each test can tell which
 * fields a read changed. Other tests cover key matching, both text encodings, a missing file and a
 * write that cannot be done.
 */
#include <gtest/gtest.h>

#include <QDir>

#include "TestSupport.h"
#include "app/Settings.h"

using namespace zavazo;
using namespace zavazo::test;

namespace {

// The markers differ from the home-folder defaults, so a field left untouched by a read is still
// recognizable.
Settings Marked()
{
    Settings settings;
    settings.lastAdifFolder = "adif";
    settings.lastCabrilloFolder = "cabrillo";
    settings.lastImageFolder = "imagen";
    return settings;
}

} // namespace

TEST(Settings, StartAtHome)
{
    const Settings settings;
    EXPECT_EQ(settings.lastAdifFolder, QDir::homePath());
    EXPECT_EQ(settings.lastCabrilloFolder, QDir::homePath());
    EXPECT_EQ(settings.lastImageFolder, QDir::homePath());
}

TEST(Settings, WritesItsLinesButNeverThePictureFolder)
{
    TempProgramFolder home;
    const QString path = home.folder().settingsFile();
    // The old file's MemImagen line must not survive: the expected bytes below show the whole file
    // replaced.
    WriteBytes(path, "MemImagen=/home/ham/Fondos/viejo.jpg\r\nMemADIF=x\r\n");
    Settings settings;
    settings.lastAdifFolder = "/home/ham/logs";
    settings.lastCabrilloFolder = "C:\\Concursos";
    settings.lastImageFolder = "/home/ham/Fondos/nuevo.jpg";
    settings.lastProject = "/home/ham/MisQSLs/FARO.QSL";
    settings.fitWholeCard = false;

    QString error;
    ASSERT_TRUE(WriteSettings(path, settings, &error)) << error.toStdString();
    // fitWholeCard false is written as "VerQSLEntera=0", and lastImageFolder appears nowhere.
    EXPECT_EQ(ReadBytes(path),
        QByteArray("MemADIF=/home/ham/logs\r\nMemCabrillo=C:\\Concursos\r\n"
                   "MemProyecto=/home/ham/MisQSLs/FARO.QSL\r\nVerQSLEntera=0\r\n"));

    // Read into markers: lastImageFolder keeps "imagen" because the written file has no MemImagen
    // line.
    Settings again = Marked();
    ReadSettings(path, again);
    EXPECT_EQ(again.lastAdifFolder, "/home/ham/logs");
    EXPECT_EQ(again.lastCabrilloFolder, "C:\\Concursos");
    EXPECT_EQ(again.lastImageFolder, "imagen");
    EXPECT_EQ(again.lastProject, settings.lastProject);
    EXPECT_FALSE(again.fitWholeCard);
}

// The project of the last quit is unknown until a quit has written it ("" is none); the view
// takes only "0" and "1".
TEST(Settings, LastProjectAndViewAreReadAsWritten)
{
    // lastProject stays nullopt without a MemProyecto line, and becomes an empty QString when the
    // line has no value. A view value other than "0" or "1", such as "no", keeps the default true.
    struct Case {
        const char* file;
        std::optional<QString> project;
        bool fit;
    };
    const Case cases[] = {
        { "MemADIF=/a\r\nMemCabrillo=/b\r\n", std::nullopt, true },
        { "MemProyecto=\r\nVerQSLEntera=1\r\n", QString(), true },
        { "MemProyecto=/p/FARO.QSL\r\nVerQSLEntera=0\r\n", QString("/p/FARO.QSL"), false },
        { "VerQSLEntera=no\r\n", std::nullopt, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TempProgramFolder home;
        WriteBytes(home.folder().settingsFile(), c.file);
        Settings settings;
        ReadSettings(home.folder().settingsFile(), settings);
        EXPECT_EQ(settings.lastProject, c.project);
        EXPECT_EQ(settings.fitWholeCard, c.fit);
    }
}

TEST(Settings, ReaderFindsKeysAnywhereAndTheLastLineWins)
{
    struct Case {
        const char* name;
        QByteArray file;
        Settings expected;
    };
    auto with = [](QString adif, QString cabrillo, QString imagen) {
        Settings settings;
        settings.lastAdifFolder = adif;
        settings.lastCabrilloFolder = cabrillo;
        settings.lastImageFolder = imagen;
        return settings;
    };
    // Keys match case-sensitively, so "memadif" is ignored. Each copy of a key is cut from a line
    // and the rest kept: "xMemADIF=/a" gives "x/a". One line can feed two keys:
    // "MemADIF=MemCabrillo=/c" gives ADIF "MemCabrillo=/c" and Cabrillo "MemADIF=/c".
    const Case cases[] = {
        { "both written lines", "MemADIF=C:\\\r\nMemCabrillo=C:\\\r\n",
            with("C:\\", "C:\\", "imagen") },
        { "picture line read", "MemImagen=/fotos/fondo.jpg\r\n",
            with("adif", "cabrillo", "/fotos/fondo.jpg") },
        { "empty value", "MemADIF=\r\n", with("", "cabrillo", "imagen") },
        { "no keys", "hola\r\n\r\nmemadif=/x\r\n", Marked() },
        { "last line wins", "MemADIF=/a\r\nMemADIF=/b\r\n", with("/b", "cabrillo", "imagen") },
        { "key inside the line", "xMemADIF=/a", with("x/a", "cabrillo", "imagen") },
        { "every copy removed", "MemADIF=/a/MemADIF=b", with("/a/b", "cabrillo", "imagen") },
        { "independent tests", "MemADIF=MemCabrillo=/c",
            with("MemCabrillo=/c", "MemADIF=/c", "imagen") },
        { "LF and CR line ends", "MemADIF=/a\nMemCabrillo=/b\rMemImagen=/c",
            with("/a", "/b", "/c") },
        { "blanks kept", "MemADIF= /con blanco \r\n", with(" /con blanco ", "cabrillo", "imagen") },
        { "Windows-1252", "MemADIF=C:\\Se\xF1\x61les\r\n",
            with(QString::fromUtf8("C:\\Señales"), "cabrillo", "imagen") },
        { "UTF-8", "MemADIF=/home/\xD0\x9C\xD0\xB8\xD1\x80\r\n",
            with(QString::fromUtf8("/home/Мир"), "cabrillo", "imagen") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempProgramFolder home;
        WriteBytes(home.folder().settingsFile(), c.file);
        // Each case starts from the markers, so the expected values show which fields the file
        // changed.
        Settings settings = Marked();
        ReadSettings(home.folder().settingsFile(), settings);
        EXPECT_EQ(settings.lastAdifFolder, c.expected.lastAdifFolder);
        EXPECT_EQ(settings.lastCabrilloFolder, c.expected.lastCabrilloFolder);
        EXPECT_EQ(settings.lastImageFolder, c.expected.lastImageFolder);
    }
}

TEST(Settings, MissingFileChangesNothing)
{
    TempProgramFolder home;
    Settings settings = Marked();
    ReadSettings(home.folder().settingsFile(), settings);
    // No file is not an error: every field keeps its value.
    EXPECT_EQ(settings, Marked());
}

// Folder names that Windows-1252 holds are written one byte a character, as the earlier
// program wrote them; any other name makes the whole file UTF-8 with a byte order mark, as
// does a name whose Windows-1252 bytes would read back as UTF-8 ("Ã±" is C3 B1, "ñ").
// Each reads back whole.
TEST(Settings, CharactersSurviveEitherEncoding)
{
    struct Case {
        const char* folder;
        QByteArray line;
    };
    const Case cases[] = {
        { "/home/ham/Señales €", "MemADIF=/home/ham/Se\xF1\x61les \x80\r\n" },
        { "/home/ham/Связь 📻",
            "\xEF\xBB\xBFMemADIF=/home/ham/\xD0\xA1\xD0\xB2\xD1\x8F\xD0\xB7\xD1\x8C "
            "\xF0\x9F\x93\xBB\r\n" },
        { "/home/ham/Ã±", "\xEF\xBB\xBFMemADIF=/home/ham/\xC3\x83\xC2\xB1\r\n" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        TempProgramFolder home;
        const QString path = home.folder().settingsFile();
        Settings settings;
        settings.lastAdifFolder = QString::fromUtf8(c.folder);
        settings.lastCabrilloFolder = "/c";
        ASSERT_TRUE(WriteSettings(path, settings));
        // No MemProyecto line is written when lastProject was never set. Only the second and third
        // expected lines begin with the byte order mark, so the choice of encoding is made per
        // file.
        EXPECT_EQ(ReadBytes(path), c.line + "MemCabrillo=/c\r\nVerQSLEntera=1\r\n");
        Settings back = Marked();
        ReadSettings(path, back);
        EXPECT_EQ(back.lastAdifFolder, settings.lastAdifFolder);
    }
}

TEST(Settings, FailedWriteIsReportedAndLeavesNoFile)
{
    TempProgramFolder home;
    QString error;
    // The parent folder "falta" does not exist. The write fails, reports why, and creates no
    // folder on the way.
    EXPECT_FALSE(WriteSettings(home.path("falta/miConfig.ini"), Settings(), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(home.path("falta")));

    // A folder standing where the file should go is left as it is.
    error.clear();
    // The target path is the existing Salida folder, which must still be a folder after the failed
    // write.
    EXPECT_FALSE(WriteSettings(home.folder().outputFolder(), Settings(), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(QFileInfo(home.folder().outputFolder()).isDir());
}
