#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPainter>

#include "TestSupport.h"
#include "design/ProjectFile.h"
#include "editor/BackgroundPicture.h"
#include "editor/DesignDocument.h"
#include "files/TextFile.h"
#include "platform/ScriptedPlatform.h"

using namespace zavazo;
using namespace zavazo::test;

namespace {

// A one-colour GIF of any size. Qt reads GIF but cannot write it: every pixel is a literal
// code, with a clear code after each pair so the codes stay 3 bits wide.
QByteArray PlainGif(int width, int height)
{
    QByteArray gif("GIF89a");
    const auto word = [&gif](int value) {
        gif.append(char(value & 0xFF));
        gif.append(char((value >> 8) & 0xFF));
    };
    word(width);
    word(height);
    gif.append(char(0x81)); // global colour table of 4 entries
    gif.append('\0');
    gif.append('\0');
    gif.append(QByteArray("\x30\x60\x90\xFF\xFF\xFF\0\0\0\0\0\0", 12));
    gif.append(',');
    word(0);
    word(0);
    word(width);
    word(height);
    gif.append('\0');
    gif.append(char(2)); // LZW minimum code size

    QByteArray data;
    quint32 bits = 0;
    int count = 0;
    const auto code = [&](int value) {
        bits |= quint32(value) << count;
        count += 3;
        while (count >= 8) {
            data.append(char(bits & 0xFF));
            bits >>= 8;
            count -= 8;
        }
    };
    const qint64 pixels = qint64(width) * height;
    for (qint64 i = 0; i < pixels; i += 2) {
        code(4);
        code(0);
        if (i + 1 < pixels)
            code(0);
    }
    code(5);
    if (count > 0)
        data.append(char(bits & 0xFF));
    for (qsizetype at = 0; at < data.size(); at += 255) {
        const QByteArray block = data.mid(at, 255);
        gif.append(char(block.size()));
        gif.append(block);
    }
    gif.append('\0');
    gif.append(';');
    return gif;
}

void WritePicture(const QString& path, int width, int height)
{
    if (path.endsWith(".gif", Qt::CaseInsensitive)) {
        WriteBytes(path, PlainGif(width, height));
        return;
    }
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(40, 90, 160));
    const char* format = path.endsWith(".bmp", Qt::CaseInsensitive) ? "BMP" : "JPEG";
    ASSERT_TRUE(image.save(path, format, 50)) << path.toStdString();
}

class Background : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        QDir().mkpath(m_home.path("fotos"));
        m_oldPicture = m_home.path("Fondos/viejo.jpg");
        WritePicture(m_oldPicture, 1600, 1000);
        QslDesign design;
        design.setImagePath(m_oldPicture);
        design.item(ItemKind::Call).text = "EA4ZZZ";
        m_document.load(design, "FARO.QSL");
        m_lastImageFolder = m_home.path("fotos");
    }

    bool choose(const QString& path)
    {
        m_platform.queueFile({ true, path, QFileInfo(path).fileName() });
        return ChooseBackground(m_document, m_platform, m_home.folder(), m_lastImageFolder);
    }

    QString projectText() const
    {
        return DecodeText(ReadBytes(ProjectFilePath(m_home.folder(), "FARO.QSL")));
    }

    TempProgramFolder m_home;
    ScriptedPlatform m_platform;
    DesignDocument m_document;
    QString m_oldPicture;
    QString m_lastImageFolder;
};

} // namespace

TEST(BackgroundCheck, WidthProportionAndFormatsDecide)
{
    TempProgramFolder home;
    const struct {
        const char* name;
        int width, height;
        bool accepted;
        const char* message;
    } cases[] = {
        { "a.jpg", 1600, 1000, true, "" },
        { "b.jpg", 1600, 1100, false, "La imagen b.jpg tiene\r\nrelación ancho/alto: 1,45\r\n" },
        { "c.jpg", 1500, 1000, true, "" },
        { "d.jpg", 2001, 1300, false,
            "La imagen: d.jpg\r\nes demasiado grande: 2001x1300px\r\nMáximo admitido: 2000x1500px, "
            "¡intente reducir su definición!" },
        { "e.jpg", 2000, 1300, true, "" },
        { "f.jpg", 1000, 600, false,
            "La imagen: f.jpg\r\nes demasiado pequeña: 1000x600px\r\nMínimo admitido: 1000x700px" },
        { "g.jpg", 1001, 600, true, "" },
        { "h.jpg", 3000, 1000, false, "La imagen: h.jpg\r\nes demasiado grande: 3000x1000px" },
        { "i.bmp", 1600, 1000, true, "" },
        { "j.gif", 1001, 600, true, "" },
        { "k.gif", 900, 900, false, "La imagen k.gif tiene\r\nrelación ancho/alto: 1,00\r\n" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = home.path(c.name);
        WritePicture(path, c.width, c.height);
        ScriptedPlatform platform;
        const BackgroundVerdict verdict = ValidateBackground(path, platform);
        EXPECT_EQ(verdict, c.accepted ? BackgroundVerdict::Accepted : BackgroundVerdict::Rejected);
        QStringList shown = platform.messageTexts() + platform.aspectWarnings();
        if (c.accepted) {
            EXPECT_TRUE(shown.isEmpty()) << shown.join('|').toStdString();
        } else {
            ASSERT_EQ(shown.size(), 1);
            EXPECT_TRUE(shown[0].startsWith(QString::fromUtf8(c.message)))
                << shown[0].toStdString();
        }
    }
    // The aspect warning comes alone, with the full advice.
    ScriptedPlatform platform;
    ValidateBackground(home.path("b.jpg"), platform);
    ASSERT_EQ(platform.aspectWarnings().size(), 1);
    EXPECT_TRUE(platform.messages().empty());
    EXPECT_TRUE(platform.aspectWarnings()[0].endsWith(
        QString::fromUtf8("debe tener una relación aproximada de 1,55; si no, queda deformada al "
                          "llevarla a 14x9 que es el tamaño estandarizado para las QSLs")));
}

// A JPEG cut short passes the checks by its size; the check itself says nothing (the window
// tells of the damage when it draws the picture, once, over the window).
TEST(BackgroundCheck, AJpegCutShortPassesTheChecksSilently)
{
    TempProgramFolder home;
    const QString whole = home.path("entera.jpg");
    WritePicture(whole, 1600, 1000);
    const QByteArray jpeg = ReadBytes(whole);
    const QString cut = home.path("cortada.jpg");
    WriteBytes(cut, jpeg.left(jpeg.size() / 2));

    ScriptedPlatform platform;
    EXPECT_EQ(ValidateBackground(cut, platform), BackgroundVerdict::Accepted);
    EXPECT_TRUE(platform.messages().empty()) << platform.messageTexts().join(u'|').toStdString();
}

TEST(BackgroundCheck, RatioRoundsHalvesToEven)
{
    EXPECT_EQ(MeasureBackground({ 1500, 1000 }).ratio, 2);
    EXPECT_EQ(MeasureBackground({ 2500, 1000 }).ratio, 2);
    EXPECT_EQ(MeasureBackground({ 1400, 1000 }).ratio, 1);
    EXPECT_LT(MeasureBackground({ 1001, 600 }).fitFactor, 1.3);
}

TEST_F(Background, AnAcceptedPictureIsCopiedAndAdoptedAsOneUnsavedStep)
{
    const QString chosen = m_home.path("fotos/faro nuevo.jpg");
    WritePicture(chosen, 1800, 1100);
    ASSERT_TRUE(choose(chosen));

    ASSERT_EQ(m_platform.fileRequests().size(), 1u);
    EXPECT_EQ(m_platform.fileRequests()[0].initialFolder, m_home.path("fotos"));
    const QString copy = m_home.path("Fondos/faro nuevo.jpg");
    EXPECT_EQ(ReadBytes(copy), ReadBytes(chosen));
    EXPECT_EQ(m_document.design().imagePath(), copy);
    EXPECT_EQ(m_document.design().imageName(), "faro nuevo.jpg");
    EXPECT_EQ(m_lastImageFolder, chosen) << "the next dialog starts at the file itself";
    EXPECT_TRUE(m_platform.messages().empty());

    // An edit like the others: one step, not saved, the project file left to "Guardar QSL".
    EXPECT_FALSE(m_document.isSaved());
    EXPECT_EQ(m_document.undoStack().count(), 1);
    EXPECT_FALSE(QFileInfo::exists(ProjectFilePath(m_home.folder(), "FARO.QSL")));
    m_document.undo();
    EXPECT_EQ(m_document.design().imagePath(), m_oldPicture);
    EXPECT_TRUE(m_document.isSaved());
}

// Fondos holds the pictures of every project: a file there is never replaced by another one
// that happens to have its name.
TEST_F(Background, APictureInFondosIsUsedWhereItLiesAndNamesakesAreNeverReplaced)
{
    const QString inside = m_home.path("Fondos/dentro.jpg");
    WritePicture(inside, 1600, 1000);
    const QByteArray insideBytes = ReadBytes(inside);
    const auto fondos
        = [this] { return QDir(m_home.path("Fondos")).entryList(QDir::Files, QDir::Name); };

    // Picked inside "Fondos" itself: used there, nothing copied.
    ASSERT_TRUE(choose(inside));
    EXPECT_EQ(m_document.design().imagePath(), inside);
    EXPECT_EQ(fondos(), QStringList({ "dentro.jpg", "viejo.jpg" }));

    // The same bytes from elsewhere: the file there is used.
    const QString twin = m_home.path("fotos/dentro.jpg");
    WriteBytes(twin, insideBytes);
    ASSERT_TRUE(choose(twin));
    EXPECT_EQ(m_document.design().imagePath(), inside);
    EXPECT_EQ(fondos(), QStringList({ "dentro.jpg", "viejo.jpg" }));

    // Other bytes under the name, in any letter case: a free name, the namesake untouched.
    const QString other = m_home.path("fotos/DENTRO.JPG");
    WritePicture(other, 1700, 1000);
    ASSERT_TRUE(choose(other));
    EXPECT_EQ(ReadBytes(inside), insideBytes);
    EXPECT_EQ(m_document.design().imagePath(), m_home.path("Fondos/DENTRO_2.JPG"));
    EXPECT_EQ(ReadBytes(m_home.path("Fondos/DENTRO_2.JPG")), ReadBytes(other));

    // Chosen again, it is found under its free name rather than copied a third time.
    ASSERT_TRUE(choose(other));
    EXPECT_EQ(m_document.design().imagePath(), m_home.path("Fondos/DENTRO_2.JPG"));
    EXPECT_EQ(fondos(), QStringList({ "DENTRO_2.JPG", "dentro.jpg", "viejo.jpg" }));
    EXPECT_EQ(m_document.undoStack().count(), 2) << "the second choice changed nothing";
}

// The picture used to be copied over its namesake in "Fondos" before it was checked, so a
// rejected picture took the place of the background of every project using that name.
TEST_F(Background, ARejectedPictureChangesNothingAndLeavesFondosAlone)
{
    const QString namesake = m_home.path("Fondos/cuadrada.jpg");
    WritePicture(namesake, 1600, 1000);
    const QByteArray namesakeBytes = ReadBytes(namesake);
    const QString chosen = m_home.path("fotos/cuadrada.jpg");
    WritePicture(chosen, 1200, 1200);

    m_platform.queueAnswer(Answer::Cancel);
    ASSERT_TRUE(choose(chosen));
    ASSERT_EQ(m_platform.aspectWarnings().size(), 1);
    EXPECT_EQ(m_document.design().imagePath(), m_oldPicture);
    EXPECT_EQ(ReadBytes(namesake), namesakeBytes);
    EXPECT_EQ(QDir(m_home.path("Fondos")).entryList(QDir::Files).size(), 2);
    EXPECT_EQ(m_lastImageFolder, chosen);
    EXPECT_TRUE(m_document.isSaved());
    EXPECT_EQ(m_document.undoStack().count(), 0);
}

// A photo is a picture like any other: one too square or too large is offered a fitted
// copy, cut to the card's shape with the frame the user moved, or only scaled down.
TEST_F(Background, APhonePhotoBecomesAFittedCopyInFondos)
{
    const struct {
        const char* name;
        QSize size;
        bool needsFrame;
        QSize fitted;
    } cases[] = {
        { "cuadrada.jpg", { 4032, 3024 }, true, { 2000, 1286 } },
        { "ancha.jpg", { 4000, 2250 }, false, { 2000, 1125 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_platform = ScriptedPlatform();
        // Red where the frame is left at the top of the photo, blue in the last rows only.
        const QColor red(200, 30, 30);
        const QRect top(0, 0, c.size.width(), c.size.width() * 9 / 14);
        QImage photo(c.size, QImage::Format_RGB32);
        photo.fill(Qt::blue);
        QPainter(&photo).fillRect(top, red);
        const QString chosen = m_home.path(QStringLiteral("fotos/") + c.name);
        ASSERT_TRUE(photo.save(chosen, "JPEG", 90));
        const QByteArray original = ReadBytes(chosen);
        if (c.needsFrame)
            m_platform.queueFitFrame(top);

        ASSERT_TRUE(choose(chosen));
        const QString fitted = m_home.path(
            QStringLiteral("Fondos/") + QFileInfo(c.name).completeBaseName() + "_ajustada.jpg");
        EXPECT_EQ(m_document.design().imagePath(), fitted);
        EXPECT_EQ(ReadBytes(chosen), original) << "the photo itself is left as it was";
        EXPECT_FALSE(QFileInfo::exists(m_home.path(QStringLiteral("Fondos/") + c.name)));
        EXPECT_FALSE(m_document.isSaved());

        QImageReader reader(fitted);
        EXPECT_EQ(reader.format(), "jpeg");
        const QImage copy = reader.read();
        EXPECT_EQ(copy.size(), c.fitted);
        ScriptedPlatform check;
        EXPECT_EQ(ValidateBackground(fitted, check), BackgroundVerdict::Accepted);
        // The frame where the user left it: the blue rows are cut away.
        EXPECT_GT(qRed(copy.pixel(1000, copy.height() - 2)), 150);

        if (c.needsFrame) {
            ASSERT_EQ(m_platform.aspectWarnings().size(), 1);
            EXPECT_TRUE(m_platform.aspectWarnings()[0].contains("relación ancho/alto: 1,33\r\n"));
            EXPECT_TRUE(m_platform.aspectFitOffers()[0]);
            EXPECT_TRUE(m_platform.messages().empty());
            ASSERT_EQ(m_platform.fitRequests().size(), 1u);
            EXPECT_EQ(m_platform.fitRequests()[0].picture, c.size);
            EXPECT_EQ(m_platform.fitRequests()[0].frame, QRect(0, 216, 4032, 2592))
                << "the card's shape, as large as the photo allows, in the middle";
        } else {
            ASSERT_EQ(m_platform.messages().size(), 1u);
            EXPECT_TRUE(m_platform.messages()[0].text.contains("demasiado grande: 4000x2250px"));
            EXPECT_EQ(m_platform.messages()[0].buttons, MessageButtons::FitCancel);
            EXPECT_TRUE(m_platform.fitRequests().empty()) << "its shape needs no cut";
        }
    }
}

// A phone writes the sensor's pixels and an EXIF orientation: 6 for a photo held upright
// (a quarter turn clockwise to show it), 3 for one held upside down.
QByteArray WithExifOrientation(const QByteArray& jpeg, int orientation)
{
    QByteArray exif("\xFF\xE1\x00\x22"
                    "Exif\0\0"
                    "MM\x00\x2A\x00\x00\x00\x08"
                    "\x00\x01"
                    "\x01\x12\x00\x03\x00\x00\x00\x01\x00\x00\x00\x00"
                    "\x00\x00\x00\x00",
        36);
    exif[29] = char(orientation);
    return jpeg.left(2) + exif + jpeg.mid(2);
}

TEST_F(Background, APhotoTheCameraStoredTurnedIsTakenUpright)
{
    const struct {
        const char* name;
        int orientation;
        QSize stored;
        QRect redStored;
    } cases[] = {
        // Red on the left of what was stored is the top once turned a quarter clockwise.
        { "de pie.jpg", 6, { 1000, 1600 }, { 0, 0, 500, 1600 } },
        // Red at the bottom of what was stored is the top once turned half round.
        { "al reves.jpg", 3, { 1600, 1000 }, { 0, 500, 1600, 500 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_platform = ScriptedPlatform();
        QImage stored(c.stored, QImage::Format_RGB32);
        stored.fill(Qt::blue);
        QPainter(&stored).fillRect(c.redStored, Qt::red);
        QByteArray jpeg;
        {
            QBuffer buffer(&jpeg);
            buffer.open(QIODevice::WriteOnly);
            ASSERT_TRUE(stored.save(&buffer, "JPEG", 90));
        }
        const QString chosen = m_home.path(QStringLiteral("fotos/") + c.name);
        WriteBytes(chosen, WithExifOrientation(jpeg, c.orientation));

        ASSERT_TRUE(choose(chosen));
        EXPECT_TRUE(m_platform.aspectWarnings().empty()) << "upright, it has the card's shape";
        EXPECT_TRUE(m_platform.messages().empty());
        const QString upright = m_home.path(
            QStringLiteral("Fondos/") + QFileInfo(c.name).completeBaseName() + "_girada.jpg");
        EXPECT_EQ(m_document.design().imagePath(), upright);
        QImageReader reader(upright);
        reader.setAutoTransform(false);
        const QImage copy = reader.read();
        ASSERT_EQ(copy.size(), QSize(1600, 1000));
        EXPECT_GT(qRed(copy.pixel(800, 100)), 200);
        EXPECT_GT(qBlue(copy.pixel(800, 900)), 200);
        EXPECT_EQ(QImageReader(upright).transformation(), QImageIOHandler::TransformationNone)
            << "the copy is stored upright, with no turn left to make";
    }
}

TEST_F(Background, DecliningTheFitOrATooSmallPictureKeepsTheOldOne)
{
    const struct {
        const char* name;
        QSize size;
        std::vector<Answer> answers;
        QStringList messages; // their beginnings
        std::vector<bool> aspectOffers;
    } cases[] = {
        { "cancelar.jpg", { 4032, 3024 }, { Answer::Cancel }, {}, { true } },
        // "Ajustar", then "Cancelar" in the fit window.
        { "marco.jpg", { 4032, 3024 }, { Answer::Fit }, {}, { true } },
        { "grande.jpg", { 4000, 2250 }, { Answer::Cancel },
            { "La imagen: grande.jpg\r\nes demasiado grande" }, {} },
        // Too small to cut a card from: no "Ajustar", and the reason.
        { "chica.jpg", { 900, 900 }, {},
            { "La imagen: chica.jpg\r\nes demasiado pequeña: 900x900px" }, { false } },
        { "baja.jpg", { 1000, 600 }, {},
            { "La imagen: baja.jpg\r\nes demasiado pequeña: 1000x600px" }, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_platform = ScriptedPlatform();
        for (Answer answer : c.answers)
            m_platform.queueAnswer(answer);
        const QString chosen = m_home.path(QStringLiteral("fotos/") + c.name);
        WritePicture(chosen, c.size.width(), c.size.height());

        ASSERT_TRUE(choose(chosen));
        EXPECT_EQ(m_document.design().imagePath(), m_oldPicture);
        EXPECT_EQ(m_document.undoStack().count(), 0);
        EXPECT_EQ(QDir(m_home.path("Fondos")).entryList(QDir::Files), QStringList { "viejo.jpg" });
        EXPECT_EQ(m_platform.aspectFitOffers(), c.aspectOffers);
        const QStringList shown = m_platform.messageTexts();
        ASSERT_EQ(shown.size(), c.messages.size()) << shown.join('|').toStdString();
        for (qsizetype i = 0; i < shown.size(); ++i)
            EXPECT_TRUE(shown[i].startsWith(c.messages[i])) << shown[i].toStdString();
        for (const MessageBox& box : m_platform.messages())
            EXPECT_EQ(box.icon, MessageIcon::Exclamation);
    }
}

// A copy that fails or a picture that cannot be read used to end the operation without a
// word, with the name and the dialog's folder pointing at a picture the design did not use.
TEST_F(Background, FailuresSayWhyAndLeaveEverythingAsItWas)
{
    const QString project = ProjectFilePath(m_home.folder(), "FARO.QSL");
    const QslDesign before = m_document.design();

    const QString notAPicture = m_home.path("fotos/texto.jpg");
    WriteBytes(notAPicture, "esto no es una imagen");
    EXPECT_FALSE(choose(notAPicture));
    ASSERT_EQ(m_platform.messages().size(), 1u);
    EXPECT_TRUE(m_platform.messageTexts()[0].startsWith(
        QString::fromUtf8("No se puede leer la imagen texto.jpg: ")));
    EXPECT_EQ(m_platform.messages()[0].icon, MessageIcon::Critical);

    // "Fondos" cannot take the copy: a file stands where the folder should be.
    m_platform.clear();
    QDir(m_home.path("Fondos")).removeRecursively();
    WriteBytes(m_home.path("Fondos"), "no es una carpeta");
    const QString good = m_home.path("fotos/bueno.jpg");
    WritePicture(good, 1600, 1000);
    EXPECT_FALSE(choose(good));
    ASSERT_EQ(m_platform.messages().size(), 1u);
    EXPECT_TRUE(m_platform.messageTexts()[0].startsWith(
        QString::fromUtf8("No se pudo copiar la imagen ") + good));

    EXPECT_EQ(m_document.design(), before);
    EXPECT_EQ(m_document.undoStack().count(), 0);
    EXPECT_TRUE(m_document.isSaved());
    EXPECT_EQ(m_lastImageFolder, m_home.path("fotos"));
    EXPECT_FALSE(QFileInfo::exists(project)) << "nothing saved";
}

TEST_F(Background, ACancelledDialogChangesNothing)
{
    EXPECT_FALSE(ChooseBackground(m_document, m_platform, m_home.folder(), m_lastImageFolder));
    EXPECT_EQ(m_document.design().imagePath(), m_oldPicture);
    EXPECT_EQ(m_lastImageFolder, m_home.path("fotos"));
    EXPECT_TRUE(m_platform.messages().empty());
}
