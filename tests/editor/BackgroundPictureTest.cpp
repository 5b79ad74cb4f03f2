#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>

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
QByteArray plainGif(int width, int height)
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

void writePicture(const QString& path, int width, int height)
{
    if (path.endsWith(".gif", Qt::CaseInsensitive)) {
        writeBytes(path, plainGif(width, height));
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
        writePicture(m_oldPicture, 1600, 1000);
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
        return decodeText(readBytes(projectFilePath(m_home.folder(), "FARO.QSL")));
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
        { "b.jpg", 1600, 1100, false, "La imágen b.jpg tiene\r\nrelación ancho/alto: 1\r\n" },
        { "c.jpg", 1500, 1000, true, "" },
        { "d.jpg", 2001, 1300, false,
            "La imágen: d.jpg\r\nes demasiado grande: 2001x1300px\r\nMáximo admitido: 2000x1500px, "
            "intente reducir su definición!" },
        { "e.jpg", 2000, 1300, true, "" },
        { "f.jpg", 1000, 600, false,
            "La imágen: f.jpg\r\nes demasiado pequeña: 1000x600px\r\nMínimo admitido: 1000x700px" },
        { "g.jpg", 1001, 600, true, "" },
        { "h.jpg", 3000, 1000, false, "La imágen: h.jpg\r\nes demasiado grande: 3000x1000px" },
        { "i.bmp", 1600, 1000, true, "" },
        { "j.gif", 1001, 600, true, "" },
        { "k.gif", 900, 900, false, "La imágen k.gif tiene\r\nrelación ancho/alto: 1\r\n" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = home.path(c.name);
        writePicture(path, c.width, c.height);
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
        QString::fromUtf8("debe tener una relación aproximada de 1.55, sino queda deformada al "
                          "llevarla a 14x9 que es el tamaño estandatizado para las QSLs")));
}

// A JPEG cut short passes the checks by its size, but the user is told before it goes on
// every card.
TEST(BackgroundCheck, AJpegCutShortIsWarnedAbout)
{
    TempProgramFolder home;
    const QString whole = home.path("entera.jpg");
    writePicture(whole, 1600, 1000);
    const QByteArray jpeg = readBytes(whole);
    const QString cut = home.path("cortada.jpg");
    writeBytes(cut, jpeg.left(jpeg.size() / 2));

    ScriptedPlatform platform;
    EXPECT_EQ(ValidateBackground(cut, platform), BackgroundVerdict::Accepted);
    ASSERT_EQ(platform.messages().size(), 1u);
    EXPECT_EQ(platform.messages()[0].icon, MessageIcon::Exclamation);
    EXPECT_TRUE(platform.messages()[0].text.contains("cortada.jpg"))
        << platform.messages()[0].text.toStdString();
    EXPECT_TRUE(platform.messages()[0].text.contains(QString::fromUtf8("dañada o incompleta")));
}

TEST(BackgroundCheck, RatioRoundsHalvesToEven)
{
    EXPECT_EQ(MeasureBackground({ 1500, 1000 }).ratio, 2);
    EXPECT_EQ(MeasureBackground({ 2500, 1000 }).ratio, 2);
    EXPECT_EQ(MeasureBackground({ 1400, 1000 }).ratio, 1);
    EXPECT_LT(MeasureBackground({ 1001, 600 }).fitFactor, 1.3);
}

TEST_F(Background, AnAcceptedPictureIsCopiedAdoptedAndSaved)
{
    const QString chosen = m_home.path("fotos/faro nuevo.jpg");
    writePicture(chosen, 1800, 1100);
    ASSERT_TRUE(choose(chosen));

    ASSERT_EQ(m_platform.fileRequests().size(), 1u);
    EXPECT_EQ(m_platform.fileRequests()[0].initialFolder, m_home.path("fotos"));
    EXPECT_EQ(m_platform.fileRequests()[0].filter,
        QString::fromUtf8("Imágenes (*.jpg, *.bmp, *.gif)|*.jpg;*.bmp;*.gif"));
    const QString copy = m_home.path("Fondos/faro nuevo.jpg");
    EXPECT_EQ(readBytes(copy), readBytes(chosen));
    EXPECT_EQ(m_document.design().imagePath(), copy);
    EXPECT_EQ(m_document.design().imageName(), "faro nuevo.jpg");
    EXPECT_EQ(m_lastImageFolder, chosen) << "the next dialog starts at the file itself";
    EXPECT_TRUE(projectText().contains("Imagen=" + copy));
    EXPECT_TRUE(m_document.isSaved());
    EXPECT_TRUE(m_platform.messages().empty());

    // One step: undo brings the old picture back, and the file on disk now differs.
    m_document.undo();
    EXPECT_EQ(m_document.design().imagePath(), m_oldPicture);
    EXPECT_FALSE(m_document.isSaved());
}

TEST_F(Background, APictureInFondosIsNotCopiedAndANamesakeIsReplaced)
{
    // Picked inside "Fondos" itself: nothing copied.
    const QString inside = m_home.path("Fondos/dentro.jpg");
    writePicture(inside, 1600, 1000);
    const QDateTime before = QFileInfo(inside).lastModified();
    ASSERT_TRUE(choose(inside));
    EXPECT_EQ(QFileInfo(inside).lastModified(), before);
    EXPECT_EQ(QDir(m_home.path("Fondos")).entryList(QDir::Files).size(), 2);
    EXPECT_EQ(m_document.design().imagePath(), inside);

    // Another picture of the same name replaces the one in "Fondos".
    const QString other = m_home.path("fotos/dentro.jpg");
    writePicture(other, 1700, 1000);
    ASSERT_TRUE(choose(other));
    EXPECT_EQ(readBytes(inside), readBytes(other));
}

TEST_F(Background, ARejectedPictureKeepsTheOldOneAndStillSaves)
{
    const QString chosen = m_home.path("fotos/cuadrada.jpg");
    writePicture(chosen, 1200, 1200);
    ASSERT_TRUE(choose(chosen));
    EXPECT_EQ(m_platform.aspectWarnings().size(), 1);
    EXPECT_EQ(m_document.design().imagePath(), m_oldPicture);
    EXPECT_TRUE(QFileInfo::exists(m_home.path("Fondos/cuadrada.jpg"))) << "the copy stays";
    EXPECT_EQ(m_lastImageFolder, chosen);
    EXPECT_TRUE(projectText().contains("Imagen=" + m_oldPicture));
    EXPECT_TRUE(m_document.isSaved());
    EXPECT_EQ(m_document.undoStack().count(), 0);
}

// A copy that fails or a picture that cannot be read used to end the operation without a
// word, with the name and the dialog's folder pointing at a picture the design did not use.
TEST_F(Background, FailuresSayWhyAndLeaveEverythingAsItWas)
{
    const QString project = projectFilePath(m_home.folder(), "FARO.QSL");
    const QslDesign before = m_document.design();

    const QString notAPicture = m_home.path("fotos/texto.jpg");
    writeBytes(notAPicture, "esto no es una imagen");
    EXPECT_FALSE(choose(notAPicture));
    ASSERT_EQ(m_platform.messages().size(), 1u);
    EXPECT_TRUE(m_platform.messageTexts()[0].startsWith(
        QString::fromUtf8("No se puede leer la imágen texto.jpg: ")));
    EXPECT_EQ(m_platform.messages()[0].icon, MessageIcon::Critical);

    // "Fondos" cannot take the copy: a file stands where the folder should be.
    m_platform.clear();
    QDir(m_home.path("Fondos")).removeRecursively();
    writeBytes(m_home.path("Fondos"), "no es una carpeta");
    const QString good = m_home.path("fotos/bueno.jpg");
    writePicture(good, 1600, 1000);
    EXPECT_FALSE(choose(good));
    ASSERT_EQ(m_platform.messages().size(), 1u);
    EXPECT_TRUE(m_platform.messageTexts()[0].startsWith(
        QString::fromUtf8("No se pudo copiar la imágen ") + good));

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
