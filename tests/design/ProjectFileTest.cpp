/*
 * Tests saving and loading of project files. Designs are written with SaveProject or
 * WriteSkeletonProject into a TempProgramFolder and compared with exact expected bytes, or files
 * are read back with LoadProject, ReadProjectFile or ReadProjectStationCall. A ScriptedPlatform
 * records the messages and busy pointer, and a callback counts how often the loaded design is
 * handed back. Reading happens in place over an existing design, so most cases load over a chosen
 * start design and check which fields change. The cases cover how the picture line gates the load,
 * how keys are matched inside lines, and how encodings, bad values and unreadable paths are
 * handled.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "TestSupport.h"
#include "design/ProjectFile.h"
#include "files/TextFile.h"
#include "platform/ScriptedPlatform.h"

using namespace zavazo;
using namespace zavazo::test;

namespace {

// The example design of the file format, written as the earlier program wrote it.
QslDesign ExampleDesign()
{
    // Only the picture, three texts and the box are set here; the positions, fonts, sizes and
    // colours in kExampleFile come from QslDesign's defaults, since saving this design must give
    // those bytes.
    QslDesign design;
    design.setImagePath("C:\\Programa\\Fondos\\fondo1.jpg");
    design.item(ItemKind::Call).text = "N0CALL";
    design.item(ItemKind::Nombres).text = "Nombre Apellido";
    design.item(ItemKind::Domicilio).text = "Calle 1, Ciudad";
    design.setBox(BoxScheme::Verde);
    return design;
}

// A picture line comes first, then eight lines per item with an empty line between groups, 36
// lines in all, and the box line last, each ending in CR LF. "CursivaCall= 0" keeps its blank
// before the value, so the writer must produce it exactly like that.
const QByteArray kExampleFile = "Imagen=C:\\Programa\\Fondos\\fondo1.jpg\r\n"
                                "SuCall=N0CALL\r\n"
                                "CallX=0\r\n"
                                "CallY=-700\r\n"
                                "FuenteCall=Tahoma\r\n"
                                "SizeCall=150\r\n"
                                "ColorCall=255\r\n"
                                "NegritaCall=1\r\n"
                                "CursivaCall= 0\r\n"
                                "\r\n"
                                "SuNombre=Nombre Apellido\r\n"
                                "NombresX=2000\r\n"
                                "NombresY=2500\r\n"
                                "FuenteNombre=Tahoma\r\n"
                                "SizeNombre=50\r\n"
                                "ColorNombre=14737632\r\n"
                                "NegritaNombre=1\r\n"
                                "CursivaNombre=0\r\n"
                                "\r\n"
                                "SuDomi=Calle 1, Ciudad\r\n"
                                "DomiX=3000\r\n"
                                "DomiY=3500\r\n"
                                "FuenteDomi=Tahoma\r\n"
                                "SizeDomi=30\r\n"
                                "ColorDomi=14737632\r\n"
                                "NegritaDomi=1\r\n"
                                "CursivaDomi=0\r\n"
                                "\r\n"
                                "SuOtro=\r\n"
                                "OtroX=0\r\n"
                                "OtroY=0\r\n"
                                "FuenteOtro=Tahoma\r\n"
                                "SizeOtro=50\r\n"
                                "ColorOtro=65280\r\n"
                                "NegritaOtro=1\r\n"
                                "CursivaOtro=0\r\n"
                                "Caja=Verde\r\n";

// The skeleton has an empty picture and empty texts, no position lines, sizes of 100 for the call
// and 10 for the rest, and no box line. Its empty picture line is what stops a load of it.
const QByteArray kSkeletonFile = "Imagen=\r\n"
                                 "SuCall=\r\n"
                                 "FuenteCall=Tahoma\r\n"
                                 "SizeCall=100\r\n"
                                 "ColorCall=255\r\n"
                                 "NegritaCall=1\r\n"
                                 "CursivaCall=0\r\n"
                                 "\r\n"
                                 "SuNombre=\r\n"
                                 "FuenteNombre=Tahoma\r\n"
                                 "SizeNombre=10\r\n"
                                 "ColorNombre=14737632\r\n"
                                 "NegritaNombre=1\r\n"
                                 "CursivaNombre=0\r\n"
                                 "\r\n"
                                 "SuDomi=\r\n"
                                 "FuenteDomi=Tahoma\r\n"
                                 "SizeDomi=10\r\n"
                                 "ColorDomi=14737632\r\n"
                                 "NegritaDomi=1\r\n"
                                 "CursivaDomi=0\r\n"
                                 "\r\n"
                                 "SuOtro=\r\n"
                                 "FuenteOtro=Tahoma\r\n"
                                 "SizeOtro=10\r\n"
                                 "ColorOtro=65280\r\n"
                                 "NegritaOtro=1\r\n"
                                 "CursivaOtro=0\r\n";

// A design that differs from the defaults in every field, so a field the reader skips shows.
QslDesign UnusualDesign()
{
    QslDesign design;
    design.setImagePath("/home/ham/Fondos/faro de noche.jpg");
    // Positions and sizes are kept as text, so values such as "1562.5", "-1e3" or an empty size
    // must come back unparsed. The colours include the largest int32, and the texts hold "=", ",",
    // ";" and edge blanks that a key=value reader could mangle.
    const std::array<TextItem, 4> items = { {
        { "EA1ABC/P", "1562.5", "-700.25", "DejaVu Sans", "148.5", -16777216, 0, 1 },
        { "José = Peña", "-33", "0.001", "Arial Black", "7", 0, 1, 1 },
        { "Calle 1, Ciudad; CP 28001", "12345.678", "-0.5", "Courier", "30.25", 16777215, 0, 0 },
        { "  espacios  ", "", "-1e3", "", "", 2147483647, 1, 0 },
    } };
    // Rows are picked by the kind's integer value; the round-trip checks show that Call takes the
    // first row and Otro the last.
    for (ItemKind kind : kItemKinds)
        design.item(kind) = items[static_cast<int>(kind)];
    design.setBox(BoxScheme::Celeste);
    return design;
}

// Holds everything one load produces, so a helper can fill it and a test can inspect the result,
// design, recorded messages and redraw count together.
struct Loaded {
    LoadResult result;
    QslDesign design;
    ScriptedPlatform platform;
    int redraws = 0;
};

// Loads `bytes` as a project over `start`.
void Load(Loaded& out, const TempProgramFolder& home, const QByteArray& bytes,
    const QslDesign& start = QslDesign())
{
    // Every call uses the name PRUEBA.qsl, so successive loads in one TempProgramFolder overwrite
    // the previous file.
    const QString path = ProjectFilePath(home.folder(), "PRUEBA.qsl");
    WriteBytes(path, bytes);
    out.design = start;
    // The design is loaded in place over the copy of start, and each redraw the loader asks for is
    // counted.
    out.result = LoadProject(
        out.design, path, home.folder(), out.platform, [&out](QslDesign&) { ++out.redraws; });
}

} // namespace

TEST(ProjectFile, WritesTheExampleByteForByte)
{
    TempProgramFolder home;
    ScriptedPlatform platform;
    const QString path = ProjectFilePath(home.folder(), "N0CALL.qsl");
    // ProjectFilePath joins the projects folder and the name with a slash.
    EXPECT_EQ(path, home.folder().projectsFolder() + "/N0CALL.qsl");

    const QslDesign design = ExampleDesign();
    ASSERT_TRUE(SaveProject(design, path, platform));
    EXPECT_EQ(ReadBytes(path), kExampleFile);
    // A successful save shows no message.
    EXPECT_TRUE(platform.messages().empty());

    // Without a scheme there is no box line; the 36 lines stay as they are.
    QslDesign noBox = design;
    noBox.setBox(BoxScheme::None);
    ASSERT_TRUE(SaveProject(noBox, path, platform));
    EXPECT_EQ(ReadBytes(path),
        kExampleFile.left(kExampleFile.size() - QByteArray("Caja=Verde\r\n").size()));
}

TEST(ProjectFile, WritesTheSkeleton)
{
    TempProgramFolder home;
    ScriptedPlatform platform;
    const QString path = ProjectFilePath(home.folder(), "NUEVA.qsl");
    // Content longer than nothing is written first, so the expected bytes prove the skeleton
    // truncates the file rather than writing over its start.
    WriteBytes(path, "contenido anterior que es mas largo que nada\r\n");
    ASSERT_TRUE(WriteSkeletonProject(path, platform));
    EXPECT_EQ(ReadBytes(path), kSkeletonFile);
}

TEST(ProjectFile, RoundTripKeepsEveryFieldAsText)
{
    // None is included so that a design without a box also round-trips.
    for (BoxScheme scheme : { BoxScheme::None, BoxScheme::Verde, BoxScheme::Azul,
             BoxScheme::Amarillo, BoxScheme::Celeste, BoxScheme::Rojo, BoxScheme::Negro }) {
        SCOPED_TRACE(BoxSchemeWord(scheme).toStdString());
        TempProgramFolder home;
        ScriptedPlatform platform;
        QslDesign saved = UnusualDesign();
        saved.setBox(scheme);
        const QString path = ProjectFilePath(home.folder(), "RONDA.qsl");
        ASSERT_TRUE(SaveProject(saved, path, platform));

        // Loaded over the defaults; a design without a box keeps the scheme it had.
        QslDesign loaded;
        // With a box, the start is Negro, so the saved scheme must replace it. With None, the
        // start is None too, because a file without a box line would leave Negro in place.
        loaded.setBox(scheme == BoxScheme::None ? BoxScheme::None : BoxScheme::Negro);
        int redraws = 0;
        ASSERT_EQ(
            LoadProject(loaded, path, home.folder(), platform, [&](QslDesign&) { ++redraws; }),
            LoadResult::Loaded);
        // Equality covers every field, so a field the reader skips or turns into a number fails
        // here.
        EXPECT_EQ(loaded, saved);
        EXPECT_EQ(loaded.item(ItemKind::Call).x, "1562.5");
        EXPECT_EQ(loaded.item(ItemKind::Call).y, "-700.25");
        EXPECT_EQ(loaded.item(ItemKind::Otro).text, "  espacios  ");
        // imageName is the last path component, blanks included.
        EXPECT_EQ(loaded.imageName(), "faro de noche.jpg");
        // A full load asks for exactly one redraw.
        EXPECT_EQ(redraws, 1);
        EXPECT_TRUE(platform.messages().empty());
    }
}

// The box options go after the older keys, only where they differ from the defaults, and
// are read wherever they stand; a project that names none gets the defaults back, whatever
// the project open before used.
TEST(ProjectFile, BoxOptionsRoundTripAfterTheOlderKeys)
{
    TempProgramFolder home;
    ScriptedPlatform platform;
    const QString path = ProjectFilePath(home.folder(), "OPCIONES.qsl");
    const BoxOptions options = EveryBoxOption();
    QslDesign saved = ExampleDesign();
    saved.setBoxOptions(options);
    ASSERT_TRUE(SaveProject(saved, path, platform));
    // Every option differs from the defaults, so all five keys are appended, in this order, after
    // the 37 older lines.
    EXPECT_EQ(ReadBytes(path),
        kExampleFile
            + "QSOsPorQSL=6\r\nPseTnx=1\r\nBandaFrecuencia=Ambas\r\nCeroTachado=1\r\n"
              "CodigoQR=1\r\n");
    {
        Loaded loaded;
        Load(loaded, home, ReadBytes(path));
        ASSERT_EQ(loaded.result, LoadResult::Loaded);
        EXPECT_EQ(loaded.design, saved);
    }
    struct Case {
        const char* name;
        QByteArray file;
        BoxOptions expected;
    };
    // Loading over saved, which carries every option, still gives only the options a file names.
    // This shows the options return to BoxOptions defaults before reading instead of keeping the
    // start's.
    BoxOptions frequencyOnly;
    frequencyOnly.bandShown = BandShown::Frequency;
    frequencyOnly.contactsPerCard = 3;
    const Case cases[] = {
        // Written by hand in the middle of the older keys.
        { "anywhere",
            kExampleFile.left(kExampleFile.indexOf("\r\n") + 2)
                + "BandaFrecuencia=Frecuencia\r\nQSOsPorQSL=3\r\n"
                + kExampleFile.mid(kExampleFile.indexOf("\r\n") + 2),
            frequencyOnly },
        // A project saved before the options existed.
        { "older project", kExampleFile, BoxOptions() },
        // Out of range or not a number: kept within 1 to 6, or left alone.
        { "bad values", kExampleFile + "QSOsPorQSL=40\r\nQSOsPorQSL=x\r\nBandaFrecuencia=MHz\r\n",
            [] {
                // Both QSOsPorQSL lines are read: 40 is clamped to 6 and the later "x" leaves 6,
                // while the unknown word MHz leaves the band at its default.
                BoxOptions o;
                o.contactsPerCard = 6;
                return o;
            }() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Loaded loaded;
        Load(loaded, home, c.file, saved);
        ASSERT_EQ(loaded.result, LoadResult::Loaded);
        EXPECT_EQ(loaded.design.boxOptions(), c.expected);
        // The call text shows the rest of the file still loads around the option lines.
        EXPECT_EQ(loaded.design.item(ItemKind::Call).text, "N0CALL");
    }
}

// Files of the earlier program are Windows-1252; a name that code page cannot hold makes the
// whole file UTF-8. Either reads back whole.
TEST(ProjectFile, WindowsAndUtf8FilesBothWays)
{
    struct Case {
        const char* name;
        QString text;
        QByteArray line;
        QByteArray start; // a UTF-8 file starts with the byte order mark
    };
    // The first text fits the single-byte code page, so the file is written in it without a mark.
    // The second holds letters outside it, so the whole file becomes UTF-8 with the mark. Each
    // expected line is given as exact bytes.
    const Case cases[] = {
        { "Windows-1252", QString::fromUtf8("José Peña – €"),
            "SuNombre=Jos\xE9 Pe\xF1\x61 \x96 \x80\r\n", "" },
        { "UTF-8", QString::fromUtf8("Иван Peña 📻"),
            "SuNombre=\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD Pe\xC3\xB1\x61 \xF0\x9F\x93\xBB\r\n",
            "\xEF\xBB\xBF" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempProgramFolder home;
        ScriptedPlatform platform;
        QslDesign design = ExampleDesign();
        design.item(ItemKind::Nombres).text = c.text;
        const QString path = ProjectFilePath(home.folder(), "ENC.qsl");
        ASSERT_TRUE(SaveProject(design, path, platform));
        const QByteArray bytes = ReadBytes(path);
        EXPECT_TRUE(bytes.contains(c.line)) << bytes.toStdString();
        // The mark, when present, is the only thing before the picture line, which is the same
        // bytes in both encodings.
        EXPECT_TRUE(bytes.startsWith(c.start + "Imagen=C:\\Programa\\Fondos\\fondo1.jpg\r\n"));

        Loaded loaded;
        Load(loaded, home, bytes);
        ASSERT_EQ(loaded.result, LoadResult::Loaded);
        EXPECT_EQ(loaded.design.item(ItemKind::Nombres).text, c.text);
    }
}

TEST(ProjectFile, KeysAreFoundAnywhereAndEveryCopyIsRemoved)
{
    TempProgramFolder home;
    Loaded loaded;
    // A key is found as "key=" anywhere in a line, and every copy of it is removed to give the
    // value. So "SuOtro=CallX=5" sets the Otro text to "CallX=5" and CallX to "SuOtro=5",
    // "SuNombre=SuNombre=x" gives "x", and "xxSuDomi=abc" keeps the "xx".
    Load(loaded, home,
        "Imagen=/fondos/a.jpg\r\n"
        "SuOtro=CallX=5\r\n"
        "SuNombre=SuNombre=x\r\n"
        "xxSuDomi=abc\r\n"
        "ImagenSuCall=EA1ABC\r\n");
    ASSERT_EQ(loaded.result, LoadResult::Loaded);
    EXPECT_EQ(loaded.design.item(ItemKind::Otro).text, "CallX=5");
    EXPECT_EQ(loaded.design.item(ItemKind::Call).x, "SuOtro=5");
    EXPECT_EQ(loaded.design.item(ItemKind::Nombres).text, "x");
    EXPECT_EQ(loaded.design.item(ItemKind::Domicilio).text, "xxabc");
    // "Imagen" without "=" is no key; the line sets the call only.
    EXPECT_EQ(loaded.design.item(ItemKind::Call).text, "ImagenEA1ABC");
    EXPECT_EQ(loaded.design.imagePath(), "/fondos/a.jpg");

    // A text holding the picture key also sets the picture.
    Loaded both;
    Load(both, home, "Imagen=/fondos/a.jpg\r\nSuOtro=Imagen=/b.jpg\r\n");
    // The second line holds both "Imagen=" and "SuOtro=", so each field gets the whole line with
    // only its own key removed.
    EXPECT_EQ(both.design.imagePath(), "SuOtro=/b.jpg");
    EXPECT_EQ(both.design.item(ItemKind::Otro).text, "Imagen=/b.jpg");
}

TEST(ProjectFile, FieldsNoLineNamesKeepTheirValues)
{
    TempProgramFolder home;
    QslDesign start = UnusualDesign();
    Loaded loaded;
    // Lines may end in LF or a lone CR, and empty, blank and unknown lines are ignored, so only
    // the picture, the call's size and Otro's colour change.
    Load(loaded, home, "Imagen=/otro/b.jpg\nSizeCall=99\rColorOtro=12\n\n   \nbasura\n", start);
    ASSERT_EQ(loaded.result, LoadResult::Loaded);
    QslDesign expected = start;
    expected.setImagePath("/otro/b.jpg");
    expected.item(ItemKind::Call).fontSize = "99";
    expected.item(ItemKind::Otro).color = 12;
    EXPECT_EQ(loaded.design, expected);
    EXPECT_EQ(loaded.redraws, 1);
}

TEST(ProjectFile, SkeletonStopsAtItsFirstLine)
{
    TempProgramFolder home;
    QslDesign start = UnusualDesign();
    start.setImagePath("/fondos/anterior.jpg");
    Loaded loaded;
    // The busy pointer is on before loading, so the test can check that a stopped load turns it
    // off.
    loaded.platform.setBusyPointer(true);
    // The appended lines would set the call and the box if they were read. They are not, because
    // the skeleton's empty first picture line stops the load.
    Load(loaded, home, kSkeletonFile + "SuCall=NO\r\nCaja=Rojo\r\n", start);

    EXPECT_EQ(loaded.result, LoadResult::NoPicture);
    const QString path = ProjectFilePath(home.folder(), "PRUEBA.qsl");
    ASSERT_EQ(loaded.platform.messages().size(), 1u);
    EXPECT_EQ(loaded.platform.messages()[0].text,
        QString::fromUtf8("No se encuentra la imagen del proyecto ") + path);
    EXPECT_EQ(loaded.platform.messages()[0].icon, MessageIcon::Critical);
    EXPECT_EQ(loaded.platform.messages()[0].buttons, MessageButtons::Ok);
    EXPECT_FALSE(loaded.platform.busy());
    // A stopped load asks for no redraw.
    EXPECT_EQ(loaded.redraws, 0);
    // Only the picture was read; the other fields, the skeleton's sizes included, are as before.
    QslDesign expected = start;
    // The empty picture line still empties the image path before the load stops.
    expected.setImagePath(QString());
    EXPECT_EQ(loaded.design, expected);
}

TEST(ProjectFile, FileWithoutPictureLineReadsOverThePictureItHad)
{
    const QByteArray file = "SuCall=EA1ABC\r\nCaja=Azul\r\n";
    TempProgramFolder home;

    QslDesign withPicture;
    withPicture.setImagePath("/fondos/a.jpg");
    Loaded over;
    // With a picture already in the design, a file without a picture line is read whole and the
    // earlier picture stays.
    Load(over, home, file, withPicture);
    ASSERT_EQ(over.result, LoadResult::Loaded);
    EXPECT_EQ(over.design.imagePath(), "/fondos/a.jpg");
    EXPECT_EQ(over.design.item(ItemKind::Call).text, "EA1ABC");
    EXPECT_EQ(over.design.box(), BoxScheme::Azul);

    Loaded none;
    // Over a default design there is no picture, so nothing is read: the call stays empty and the
    // box stays None.
    Load(none, home, file);
    EXPECT_EQ(none.result, LoadResult::NoPicture);
    EXPECT_EQ(none.design.item(ItemKind::Call).text, "");
    EXPECT_EQ(none.design.box(), BoxScheme::None);

    // A picture line that is not first comes too late for a design without a picture.
    Loaded late;
    Load(late, home, "SuCall=EA1ABC\r\nImagen=/fondos/a.jpg\r\n");
    EXPECT_EQ(late.result, LoadResult::NoPicture);
    EXPECT_EQ(late.design.item(ItemKind::Call).text, "");
}

TEST(ProjectFile, BoxLineCountsOnlyForOneOfTheSixWords)
{
    struct Case {
        const char* line;
        BoxScheme box;
    };
    // The box word is what remains after every "Caja=" is removed, and it must match one of the
    // six words exactly, including case and trailing blanks; "Caja=VerCaja=de" becomes "Verde".
    // Anything else, such as "xAzul" left from "xCaja=Azul", an empty value or a lowercase key,
    // leaves the start scheme Rojo.
    const Case cases[] = {
        { "Caja=Verde", BoxScheme::Verde },
        { "Caja=Azul", BoxScheme::Azul },
        { "Caja=Amarillo", BoxScheme::Amarillo },
        { "Caja=Celeste", BoxScheme::Celeste },
        { "Caja=Negro", BoxScheme::Negro },
        { "Caja=Caja=Azul", BoxScheme::Azul },
        { "Caja=VerCaja=de", BoxScheme::Verde },
        { "Caja=verde", BoxScheme::Rojo },
        { "Caja=Verde ", BoxScheme::Rojo },
        { "Caja=", BoxScheme::Rojo },
        { "xCaja=Azul", BoxScheme::Rojo },
        { "Caja=Azul Verde", BoxScheme::Rojo },
        { "Caja=None", BoxScheme::Rojo },
        { "caja=Azul", BoxScheme::Rojo },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        TempProgramFolder home;
        QslDesign start;
        start.setBox(BoxScheme::Rojo);
        Loaded loaded;
        Load(loaded, home, QByteArray("Imagen=/a.jpg\r\n") + c.line + "\r\n", start);
        ASSERT_EQ(loaded.result, LoadResult::Loaded);
        EXPECT_EQ(loaded.design.box(), c.box);
    }
}

TEST(ProjectFile, BoldAndItalicAreOnOnlyForTheNumberOne)
{
    struct Case {
        const char* value;
        int flag;
    };
    // The value is read as a number from its start, and only exactly 1 turns a flag on. "1abc" and
    // "1,5" read as 1 because reading stops at the letter or comma, while "1.5", "11" and "-1" are
    // other numbers and "x1" reads as 0.
    const Case cases[] = {
        { "1", 1 },
        { " 1", 1 },
        { "1.0", 1 },
        { "01", 1 },
        { "+1", 1 },
        { "1abc", 1 },
        { "1,5", 1 },
        { "0", 0 },
        { "2", 0 },
        { "", 0 },
        { "-1", 0 },
        { "1.5", 0 },
        { "x1", 0 },
        { "0.999", 0 },
        { "11", 0 },
        { "true", 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        TempProgramFolder home;
        QslDesign start;
        for (ItemKind kind : kItemKinds) {
            // The start holds the opposite flag, so a value that were ignored would fail the
            // check.
            start.item(kind).bold = 1 - c.flag;
            start.item(kind).italic = 1 - c.flag;
        }
        const QByteArray value(c.value);
        Loaded loaded;
        Load(loaded, home,
            "Imagen=/a.jpg\r\nNegritaCall=" + value + "\r\nCursivaCall=" + value
                + "\r\nNegritaNombre=" + value + "\r\nCursivaNombre=" + value
                + "\r\nNegritaDomi=" + value + "\r\nCursivaDomi=" + value
                + "\r\nNegritaOtro=" + value + "\r\nCursivaOtro=" + value + "\r\n",
            start);
        for (ItemKind kind : kItemKinds) {
            SCOPED_TRACE(static_cast<int>(kind));
            EXPECT_EQ(loaded.design.item(kind).bold, c.flag);
            EXPECT_EQ(loaded.design.item(kind).italic, c.flag);
        }
    }
}

// Only a hand-edited file holds a colour that is not an integer; it keeps the colour the
// design had instead of turning the text black.
TEST(ProjectFile, ColourThatIsNotAnIntegerKeepsTheCurrentColour)
{
    struct Case {
        const char* value;
        std::int32_t color;
    };
    // Only a whole decimal int32, with blanks around it and a sign allowed, replaces the colour;
    // trailing text, fractions, values past the int32 range and hex forms keep 4242. The smallest
    // value is written as -2147483647 - 1 because the literal 2147483648 does not fit an int.
    const Case cases[] = {
        { "255", 255 },
        { "-16777216", -16777216 },
        { " 12 ", 12 },
        { "+7", 7 },
        { "2147483647", 2147483647 },
        { "-2147483648", -2147483647 - 1 },
        { "", 4242 },
        { "rojo", 4242 },
        { "12abc", 4242 },
        { "1.5", 4242 },
        { "2147483648", 4242 },
        { "&HFF", 4242 },
        { "0x10", 4242 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        TempProgramFolder home;
        QslDesign start;
        start.item(ItemKind::Domicilio).color = 4242;
        Loaded loaded;
        Load(loaded, home, QByteArray("Imagen=/a.jpg\r\nColorDomi=") + c.value + "\r\n", start);
        EXPECT_EQ(loaded.design.item(ItemKind::Domicilio).color, c.color);
    }
}

TEST(ProjectFile, AKeyWithoutValueEmptiesTextsAndClearsFlags)
{
    TempProgramFolder home;
    Loaded loaded;
    Load(loaded, home,
        "Imagen=/a.jpg\r\nSuCall=\r\nCallX=\r\nFuenteCall=\r\nNegritaCall=\r\nCursivaCall=\r\n",
        UnusualDesign());
    const TextItem& call = loaded.design.item(ItemKind::Call);
    EXPECT_EQ(call.text, "");
    EXPECT_EQ(call.x, "");
    EXPECT_EQ(call.fontName, "");
    EXPECT_EQ(call.bold, 0);
    EXPECT_EQ(call.italic, 0);
    EXPECT_EQ(call.y, "-700.25");
}

// Projects copied from a Windows computer name their picture by a path that does not exist
// here; a picture of the same name in "Fondos" is used instead.
TEST(ProjectFile, MissingPictureIsLookedUpInFondos)
{
    TempProgramFolder home;
    const QString local = home.folder().backgroundsFolder() + "/fondo1.jpg";
    WriteBytes(local, "jpeg");
    const QString elsewhere = home.path("otra/fondo2.jpg");
    QDir().mkpath(home.path("otra"));
    WriteBytes(elsewhere, "jpeg");
    WriteBytes(home.folder().backgroundsFolder() + "/fondo2.jpg", "jpeg");

    struct Case {
        QString line;
        QString path;
    };
    // Fondos holds fondo1.jpg and fondo2.jpg, and fondo2.jpg also exists elsewhere, so an existing
    // path is kept even when Fondos has the same name. A path whose file is absent from Fondos, or
    // that ends in a separator with no file name, is kept as written and the load still succeeds.
    const Case cases[] = {
        { "C:\\Programa\\Fondos\\fondo1.jpg", local },
        { "/home/otro/QSL/Fondos/fondo1.jpg", local },
        { elsewhere, elsewhere },
        { "C:\\Programa\\Fondos\\falta.jpg", "C:\\Programa\\Fondos\\falta.jpg" },
        { "C:\\Programa\\Fondos\\", "C:\\Programa\\Fondos\\" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        Loaded loaded;
        Load(loaded, home, EncodeText(QString("Imagen=" + c.line + "\r\n")));
        ASSERT_EQ(loaded.result, LoadResult::Loaded);
        EXPECT_EQ(loaded.design.imagePath(), c.path);
    }
}

// Also what is not a regular file (a pipe nobody writes to would hold the reading forever,
// a device would fill the memory) or is far too large to be a project: refused unread, with
// the reason naming the file.
TEST(ProjectFile, UnreadableFileChangesNothingAndShowsNothing)
{
    TempProgramFolder home;
    const auto [pipe, device, big]
        = MakeHostileInputs(home.folder().projectsFolder(), "TUBO.QSL", "CERO.QSL", "GRANDE.QSL");
    ASSERT_FALSE(pipe.isEmpty() || device.isEmpty() || big.isEmpty());

    ScriptedPlatform platform;
    const QslDesign start = UnusualDesign();
    // Besides the three made inputs, a missing file and the projects folder itself are tried, five
    // paths in all.
    for (const QString& path : { ProjectFilePath(home.folder(), "FALTA.qsl"),
             home.folder().projectsFolder(), pipe, device, big }) {
        SCOPED_TRACE(path.toStdString());
        const QString name = QFileInfo(path).fileName();
        QslDesign design = start;
        QString error;
        int redraws = 0;
        // Each reader must refuse, name the file in its error and leave the design as it was, and
        // none of them may show a message.
        EXPECT_EQ(
            LoadProject(
                design, path, home.folder(), platform, [&](QslDesign&) { ++redraws; }, &error),
            LoadResult::Unreadable);
        EXPECT_TRUE(error.contains(name)) << error.toStdString();
        EXPECT_EQ(design, start);
        EXPECT_EQ(redraws, 0);
        error.clear();
        EXPECT_EQ(ReadProjectFile(design, path, home.folder(), platform, {}, &error),
            LoadResult::Unreadable);
        EXPECT_TRUE(error.contains(name)) << error.toStdString();
        std::optional<QString> call;
        EXPECT_FALSE(ReadProjectStationCall(path, &call, &error));
        EXPECT_EQ(design, start);
    }
    EXPECT_TRUE(platform.messages().empty());
}

// The request reads a project only as far as its station call; the call must come out as
// reading the whole file gives it, whatever the encoding and wherever the line lies.
TEST(ProjectFile, StationCallFromTheFileIsTheOneOfTheWholeFile)
{
    // The filler is 18 + 4075 + 2 = 4095 bytes, so the key of a SuCall line right after it spans
    // bytes 4095 to 4101 and crosses the 4096-byte mark.
    const QByteArray filler = QByteArray("Imagen=fondo.jpg\r\n") + QByteArray(4075, 'x') + "\r\n";
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        { "first lines", kExampleFile },
        { "key across the first read", filler + "SuCall=EA1AA\r\nCallX=1\r\n" },
        { "last line without line end", filler + filler + "SuCall=EA1AA" },
        { "no such line", filler },
        { "Windows-1252 value", "SuCall=EA1\xD1O\r\nSuNombre=x\r\n" },
        { "UTF-8 value, Windows-1252 further on",
            "SuCall=EA1\xC3\x91O\r\n" + filler + "SuNombre=Jos\xE9\r\n" },
        { "ASCII value, UTF-8 further on", "SuCall=EA1AA\r\n" + filler + "SuNombre=\xC3\x91\r\n" },
    };
    TempProgramFolder home;
    const QString path = home.path("MisQSLs/P.QSL");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(path, c.bytes);
        std::optional<QString> call;
        QString error;
        ASSERT_TRUE(ReadProjectStationCall(path, &call, &error)) << error.toStdString();
        // ProjectStationCall over the whole bytes is the reference. The partial read must decode
        // the call as the whole file would, even when the bytes that decide the encoding come
        // after the call.
        EXPECT_EQ(call, ProjectStationCall(c.bytes));
    }
}

TEST(ProjectFile, FailedSaveIsShownAndReported)
{
    TempProgramFolder home;
    ScriptedPlatform platform;
    // The folders on this path do not exist, so the save fails.
    const QString path = home.path("no/existe/X.qsl");
    QString error;
    EXPECT_FALSE(SaveProject(ExampleDesign(), path, platform, &error));
    EXPECT_FALSE(error.isEmpty());
    ASSERT_EQ(platform.messages().size(), 1u);
    // The message joins the path and the same error text the caller receives.
    EXPECT_EQ(platform.messages()[0].text, "No se pudo guardar el proyecto " + path + ": " + error);
    EXPECT_EQ(platform.messages()[0].icon, MessageIcon::Critical);

    // After a cancelled New there is no project name: the path is the projects folder itself.
    platform.clear();
    EXPECT_FALSE(SaveProject(ExampleDesign(), ProjectFilePath(home.folder(), ""), platform));
    EXPECT_EQ(platform.messages().size(), 1u);
    // The failed save leaves the projects folder a folder.
    EXPECT_TRUE(QFileInfo(home.folder().projectsFolder()).isDir());

    // A folder in the file's place stays a folder.
    platform.clear();
    EXPECT_FALSE(WriteSkeletonProject(home.folder().outputFolder(), platform, &error));
    ASSERT_EQ(platform.messages().size(), 1u);
    EXPECT_TRUE(platform.messages()[0].text.startsWith("No se pudo crear el proyecto "));
    EXPECT_TRUE(QFileInfo(home.folder().outputFolder()).isDir());
}

// A line break inside a text would start a line of its own in the file, which the reader
// would take as another field (an empty "Imagen=" line would even stop the load); it is
// written as a blank.
TEST(ProjectFile, LineBreaksInsideValuesCannotAddLines)
{
    TempProgramFolder home;
    ScriptedPlatform platform;
    QslDesign design = ExampleDesign();
    // Each CR and each LF becomes one blank, so CR LF becomes two blanks.
    design.item(ItemKind::Otro).text = "uno\r\nImagen=\ndos\rtres";
    design.item(ItemKind::Call).fontName = "Ta\nhoma";
    const QString path = ProjectFilePath(home.folder(), "SALTO.qsl");
    ASSERT_TRUE(SaveProject(design, path, platform));
    const QStringList lines = SplitLines(DecodeText(ReadBytes(path)));
    // 37 lines show no line was added; in the layout of kExampleFile, index 4 is FuenteCall and 28
    // is SuOtro.
    ASSERT_EQ(lines.size(), 37);
    EXPECT_EQ(lines[4], "FuenteCall=Ta homa");
    EXPECT_EQ(lines[28], "SuOtro=uno  Imagen= dos tres");
    EXPECT_EQ(lines[36], "Caja=Verde");
}

// Open checks only the picture the file ends with: a project that names pictures on
// thousands of lines is read at once, not checked (and warned about) line by line.
TEST(ProjectFile, OpenChecksOnlyTheFinalPictureOnce)
{
    TempProgramFolder home;
    ScriptedPlatform platform;
    const QString path = ProjectFilePath(home.folder(), "ABRIR.qsl");
    QByteArray repeated;
    for (int i = 0; i < 20000; ++i)
        repeated += i % 2 ? "Imagen=/b.jpg\r\nSuCall=X\r\n" : "Imagen=/a.jpg\r\n";
    WriteBytes(path, repeated + "Imagen=/c.jpg\r\nSuNombre=Y\r\n");
    QStringList checked;
    // The first member is the name the messages use, as the final check shows. The second is
    // handed the design after reading and records its picture and Nombres text.
    const ProjectReadOptions options { "ABRIR.qsl",
        [&](QslDesign& d) { checked << d.imagePath() + '|' + d.item(ItemKind::Nombres).text; } };
    QslDesign design;
    EXPECT_EQ(ReadProjectFile(design, path, home.folder(), platform, options), LoadResult::Loaded);
    // A single entry with the final picture and name shows the check ran once, after the whole
    // file.
    EXPECT_EQ(checked, QStringList({ "/c.jpg|Y" }));
    EXPECT_TRUE(platform.messages().empty());

    // A file that ends up without a picture stops with its message and checks nothing.
    WriteBytes(path, "Imagen=/a.jpg\r\nSuCall=X\r\nImagen=/b.jpg\r\nSuNombre=Y\r\nImagen=\r\n");
    checked.clear();
    EXPECT_EQ(
        ReadProjectFile(design, path, home.folder(), platform, options), LoadResult::NoPicture);
    EXPECT_TRUE(checked.isEmpty());
    // The Nombres line before the final empty picture line was still read, so the design had a
    // picture while reading and the empty one counts only at the end.
    EXPECT_EQ(design.item(ItemKind::Nombres).text, "Y");
    ASSERT_EQ(platform.messages().size(), 1u);
    EXPECT_EQ(platform.messages()[0].text,
        QString::fromUtf8("No se encuentra la imagen del proyecto ABRIR.qsl"));
}
