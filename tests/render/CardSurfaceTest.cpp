#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include "CardFixtures.h"
#include "TestSupport.h"
#include "render/CardSurface.h"
#include "render/Twips.h"

#include <turbojpeg.h>

using namespace zavazo;
using namespace zavazo::test;

namespace {

CardSurface WhiteSurface(int width, int height)
{
    QImage white(width, height, QImage::Format_RGB32);
    white.fill(Qt::white);
    CardSurface surface;
    surface.setPicture(white);
    return surface;
}

// A JPEG whose EXIF block says "rotate 90 degrees clockwise to show".
QByteArray JpegWithExifOrientation(const QImage& image, quint16 orientation)
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "jpeg").write(image);
    QByteArray tiff("II*\0\x08\0\0\0", 8);
    tiff += QByteArray("\x01\x00", 2); // one entry
    tiff += QByteArray("\x12\x01\x03\x00\x01\x00\x00\x00", 8); // orientation, SHORT, 1
    tiff += char(orientation & 0xFF);
    tiff += char(orientation >> 8);
    tiff += QByteArray("\0\0\0\0\0\0", 6); // padding, no next IFD
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    const int length = payload.size() + 2;
    QByteArray app1("\xFF\xE1", 2);
    app1 += char(length >> 8);
    app1 += char(length & 0xFF);
    app1 += payload;
    return jpeg.left(2) + app1 + jpeg.mid(2);
}

// Qt reads GIF but does not write it: a GIF89a whose LZW stream only ever holds literal
// codes (a clear code every 250 codes keeps them 9 bits wide), which any reader decodes.
QByteArray GifOf(const QImage& image)
{
    const QImage indexed = image.convertToFormat(QImage::Format_Indexed8);
    QByteArray gif("GIF89a");
    const auto word = [&gif](int value) {
        gif += char(value & 0xFF);
        gif += char((value >> 8) & 0xFF);
    };
    word(indexed.width());
    word(indexed.height());
    gif += char(0xF7); // global colour table of 256 entries, 8 bits per channel
    gif += char(0);
    gif += char(0);
    const QList<QRgb> table = indexed.colorTable();
    for (int i = 0; i < 256; ++i) {
        const QRgb rgb = i < table.size() ? table[i] : 0;
        gif += char(qRed(rgb));
        gif += char(qGreen(rgb));
        gif += char(qBlue(rgb));
    }
    gif += ',';
    word(0);
    word(0);
    word(indexed.width());
    word(indexed.height());
    gif += char(0);
    gif += char(8); // LZW minimum code size

    QByteArray stream;
    quint32 bits = 0;
    int count = 0;
    const auto code = [&](int value) {
        bits |= quint32(value) << count;
        count += 9;
        while (count >= 8) {
            stream += char(bits & 0xFF);
            bits >>= 8;
            count -= 8;
        }
    };
    int sinceClear = 250;
    for (int y = 0; y < indexed.height(); ++y) {
        for (int x = 0; x < indexed.width(); ++x) {
            if (sinceClear == 250) {
                code(256);
                sinceClear = 0;
            }
            code(indexed.pixelIndex(x, y));
            ++sinceClear;
        }
    }
    code(257);
    if (count > 0)
        stream += char(bits & 0xFF);
    for (qsizetype at = 0; at < stream.size(); at += 255) {
        const QByteArray block = stream.mid(at, 255);
        gif += char(block.size());
        gif += block;
    }
    gif += char(0);
    gif += ';';
    return gif;
}

// A progressive JPEG whose scans are played again `repeats` times: each repetition makes
// the decoder warn and go on, and thousands of them kept a decoder busy for many seconds.
QByteArray RepeatedScanJpeg(int repeats)
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(true);
    if (!writer.write(GradientBackground(64, 48)))
        return {};
    const qsizetype firstScan = jpeg.indexOf("\xFF\xDA");
    const qsizetype end = jpeg.lastIndexOf("\xFF\xD9");
    if (firstScan < 0 || end < firstScan)
        return {};
    const QByteArray scans = jpeg.mid(firstScan, end - firstScan);
    return jpeg.left(end) + scans.repeated(repeats) + "\xFF\xD9";
}

QByteArray CmykJpeg(int width, int height)
{
    std::vector<unsigned char> cmyk(static_cast<std::size_t>(width) * height * 4);
    for (std::size_t i = 0; i < cmyk.size(); i += 4) {
        cmyk[i] = 30;
        cmyk[i + 1] = 120;
        cmyk[i + 2] = 200;
        cmyk[i + 3] = 10;
    }
    tjhandle handle = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    const int status = tjCompress2(
        handle, cmyk.data(), width, width * 4, height, TJPF_CMYK, &out, &size, TJSAMP_444, 90, 0);
    QByteArray bytes;
    if (status == 0)
        bytes = QByteArray(reinterpret_cast<const char*>(out), static_cast<qsizetype>(size));
    tjFree(out);
    tjDestroy(handle);
    return bytes;
}

} // namespace

TEST(Twips, RoundToTheNearestPixelHalvesUpwards)
{
    const struct {
        double twips;
        int pixel;
    } cases[] = {
        { 0, 0 },
        { 7, 0 },
        { 7.5, 1 },
        { 15, 1 },
        { -7.5, 0 },
        { -8, -1 },
        { 13896, 926 },
        { 13104, 874 },
        { -700, -47 },
        { 19440, 1296 },
        { 1e30, 1000000000 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.twips);
        EXPECT_EQ(TwipsToPixel(c.twips), c.pixel);
    }
}

TEST(CardSurface, ReadPixelIsMinusOneOutsideAndAColourReferenceInside)
{
    QImage picture(4, 3, QImage::Format_RGB32);
    picture.fill(qRgb(0x11, 0x22, 0x33));
    CardSurface surface;
    surface.setPicture(picture);

    EXPECT_EQ(surface.readPixel(15, 15), 0x332211);
    EXPECT_EQ(surface.readPixel(3 * TPP, 2 * TPP), 0x332211);
    for (auto [x, y] :
        { std::pair { -15.0, 0.0 }, { 0.0, -15.0 }, { 4.0 * TPP, 0.0 }, { 0.0, 3.0 * TPP } }) {
        SCOPED_TRACE(QStringLiteral("%1,%2").arg(x).arg(y).toStdString());
        EXPECT_EQ(surface.readPixel(x, y), -1);
    }
}

TEST(CardSurface, SetPixelPaintsOnTheCardAndMovesTheTextPositionAnywhere)
{
    CardSurface surface = WhiteSurface(10, 10);
    surface.setDrawColor(0x0000FF);
    surface.setPixel(45, 60);
    EXPECT_EQ(RefAt(surface.image(), 3, 4), 0x0000FF);
    EXPECT_EQ(surface.currentX(), 45);
    EXPECT_EQ(surface.currentY(), 60);

    const QImage before = surface.image();
    surface.setPixel(-300, -700);
    EXPECT_EQ(surface.image(), before);
    EXPECT_EQ(surface.currentX(), -300);
    EXPECT_EQ(surface.currentY(), -700);
}

TEST(CardSurface, RectanglesIncludeBothCornersAndWideLinesGrowOutwardsFirst)
{
    const auto px = [](int pixel) { return pixel * double(TPP); };
    CardSurface surface = WhiteSurface(14, 14);
    // Corners given in reverse order on purpose.
    surface.fillRectangle(px(5), px(6), px(2), px(3), 0x0000FF);
    const QRect filled = BoundsOfColor(surface.image(), 0x0000FF);
    EXPECT_EQ(filled, QRect(QPoint(2, 3), QPoint(5, 6)));
    EXPECT_EQ(CountColor(surface.image(), 0x0000FF, surface.image().rect()), 16);

    const struct {
        int width;
        QRect outer;
        QRect inner;
    } cases[] = {
        { 1, QRect(QPoint(3, 3), QPoint(10, 10)), QRect(QPoint(4, 4), QPoint(9, 9)) },
        { 2, QRect(QPoint(2, 2), QPoint(10, 10)), QRect(QPoint(4, 4), QPoint(8, 8)) },
        { 3, QRect(QPoint(2, 2), QPoint(11, 11)), QRect(QPoint(5, 5), QPoint(8, 8)) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        CardSurface card = WhiteSurface(14, 14);
        card.setLineWidth(c.width);
        card.outlineRectangle(px(3), px(3), px(10), px(10), 0x00FF00);
        const QImage& image = card.image();
        EXPECT_EQ(BoundsOfColor(image, 0x00FF00), c.outer);
        EXPECT_EQ(CountColor(image, 0x00FF00, c.inner), 0);
        const int ring = c.outer.width() * c.outer.height()
            - (c.outer.width() - 2 * c.width) * (c.outer.height() - 2 * c.width);
        EXPECT_EQ(CountColor(image, 0x00FF00, image.rect()), ring);
    }
}

TEST(CardSurface, PrintTextPutsTheCellCornerAtThePositionAndMovesToTheNextLine)
{
    CardSurface surface = WhiteSurface(300, 200);
    QImage grey(300, 200, QImage::Format_RGB32);
    grey.fill(qRgb(0x80, 0x80, 0x80));
    surface.setPicture(grey);
    surface.setFontFace("Tahoma");
    surface.setFontSize(30);
    surface.setFontBold(true);
    surface.setDrawColor(0x000000);
    surface.setPixel(20 * TPP, 10 * TPP);
    surface.setDrawColor(0x000000);
    surface.printText("H");

    const double lineHeight = surface.textHeight("H");
    EXPECT_EQ(surface.currentX(), 0);
    EXPECT_EQ(surface.currentY(), 10 * TPP + lineHeight);
    // 30 points at 96 dpi: a 40-pixel em, so the line is a little over 40 pixels high.
    EXPECT_GE(lineHeight / TPP, 40);
    EXPECT_LE(lineHeight / TPP, 56);

    const QRect ink = BoundsOfColor(surface.image(), 0x000000, QRect(0, 0, 300, 200));
    ASSERT_FALSE(ink.isNull());
    EXPECT_GE(ink.left(), 20);
    EXPECT_LE(ink.left(), 25);
    // The H's top is at most a little under the cell's top (the ascent above the capitals).
    EXPECT_GE(ink.top(), 10);
    EXPECT_LE(ink.top(), 18);
    EXPECT_LT(ink.bottom(), 10 + lineHeight / TPP);
    EXPECT_NEAR(ink.width(), surface.textWidth("H") / TPP, 8);
    // Transparent background: the cell around the glyph keeps the picture.
    EXPECT_EQ(RefAt(surface.image(), 21, 11), 0x808080);
    EXPECT_EQ(RefAt(surface.image(), ink.center().x(), ink.top() - 1), 0x808080);

    const QImage before = surface.image();
    const double y = surface.currentY();
    surface.printText(QString());
    EXPECT_EQ(surface.image(), before);
    EXPECT_EQ(surface.currentY(), y + lineHeight);
}

// Darkness of the black ink in an area of a white card, in whole black pixels.
double InkIn(const QImage& card, const QRect& area)
{
    double ink = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            ink += (255 - qGray(card.pixel(x, y))) / 255.0;
    }
    return ink;
}

// Bold is drawn bold whatever the font files make of it: Wine's Tahoma Bold has bold advances
// but regular strokes, and Fixedsys and a light family have no bold at all. A real bold (the box's
// Open Sans, the DejaVu a user may pick) is drawn as it is, not thickened once more.
TEST(CardSurface, BoldIsDarkerThanRegularAndKeepsItsAdvances)
{
    const struct {
        const char* face;
        float size;
        bool italic;
    } cases[] = {
        { "Tahoma", 50, false },
        { "Tahoma", 30, true },
        { "Fixedsys", 12, false },
        { "Trebuchet MS", 40, false },
        { "DejaVu Sans", 40, false },
        // One weight only: Qt makes its bold, but by itself only below 64 pixels, and a
        // call on a card is larger.
        { "Open Sans Condensed Light", 60, false },
    };
    const QString line = QStringLiteral("Operador de Ejemplo");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.face);
        CardSurface surface = WhiteSurface(900, 300);
        surface.setFontFace(QString::fromUtf8(c.face));
        surface.setFontSize(c.size);
        surface.setFontItalic(c.italic);
        surface.setDrawColor(0x000000);
        surface.setPixel(10 * TPP, 10 * TPP);
        surface.printText(line);
        const double regularWidth = surface.textWidth(line) / TPP;
        surface.setFontBold(true);
        const int boldTop = TwipsToPixel(surface.currentY()) + 10;
        surface.setPixel(10 * TPP, boldTop * TPP);
        surface.printText(line);
        const double boldWidth = surface.textWidth(line) / TPP;

        const QRect regularRows(0, 0, 900, boldTop);
        const QRect boldRows(0, boldTop, 900, 300 - boldTop);
        const double regularInk = InkIn(surface.image(), regularRows);
        const double boldInk = InkIn(surface.image(), boldRows);
        // A real bold is some two thirds darker than its regular; thin strokes are as dark.
        EXPECT_GT(boldInk, 1.3 * regularInk);
        EXPECT_LT(boldInk, 2.1 * regularInk);

        // The line is as wide as the bold advances say: the ink ends near the last advance.
        const QRect ink = BoundsOfColor(surface.image(), 0x000000, boldRows);
        ASSERT_FALSE(ink.isNull());
        EXPECT_LE(ink.right(), 10 + boldWidth + 2);
        const double em = c.size * 4 / 3;
        EXPECT_GE(ink.right(), 10 + boldWidth - std::max(5.0, 0.08 * em));
        EXPECT_GE(boldWidth, regularWidth);
    }
}

TEST(CardSurface, PaintPictureStretchesIntoTheRectangle)
{
    QImage quarters(2, 2, QImage::Format_RGB32);
    quarters.setPixel(0, 0, qRgb(255, 0, 0));
    quarters.setPixel(1, 0, qRgb(0, 255, 0));
    quarters.setPixel(0, 1, qRgb(0, 0, 255));
    quarters.setPixel(1, 1, qRgb(255, 255, 0));
    CardSurface surface = WhiteSurface(60, 40);
    surface.paintPicture(quarters, 10 * TPP, 10 * TPP, 40 * TPP, 20 * TPP);
    const QImage& card = surface.image();
    EXPECT_EQ(RefAt(card, 10, 10), 0x0000FF);
    EXPECT_EQ(RefAt(card, 49, 10), 0x00FF00);
    EXPECT_EQ(RefAt(card, 10, 29), 0xFF0000);
    EXPECT_EQ(RefAt(card, 49, 29), 0x00FFFF);
    EXPECT_EQ(RefAt(card, 9, 9), 0xFFFFFF);
    EXPECT_EQ(RefAt(card, 50, 30), 0xFFFFFF);
}

TEST(CardSurface, EveryPictureFormatBecomesTheSameKindOfCard)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QImage colour = GradientBackground(120, 80);
    QImage withAlpha = colour.convertToFormat(QImage::Format_ARGB32);
    withAlpha.setPixel(0, 0, qRgba(0, 0, 0, 0));

    const struct {
        const char* name;
        QImage image;
        const char* format;
    } files[] = {
        { "colour.jpg", colour, "jpeg" },
        { "grey.jpg", colour.convertToFormat(QImage::Format_Grayscale8), "jpeg" },
        { "colour.bmp", colour, "bmp" },
        { "palette.bmp", colour.convertToFormat(QImage::Format_Indexed8), "bmp" },
        { "alpha.png", withAlpha, "png" },
        // Named as a JPEG, stored as a PNG: the content decides.
        { "disguised.jpg", colour, "png" },
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        const QString path = dir.filePath(file.name);
        if (!QImageWriter::supportedImageFormats().contains(file.format)) {
            ADD_FAILURE() << "no writer for " << file.format;
            continue;
        }
        ASSERT_TRUE(WritePicture(file.image, path, file.format));
        QString error;
        const QImage card = CardSurface::readPicture(path, &error);
        ASSERT_FALSE(card.isNull()) << error.toStdString();
        EXPECT_EQ(card.size(), QSize(120, 80));
        EXPECT_EQ(card.format(), QImage::Format_RGB32);
        EXPECT_EQ(card.dotsPerMeterX(), kDotsPerMeter96);
        // JPEGs take a faster road than the image plugin; the pixels must not differ.
        if (file.format == QByteArray("jpeg")) {
            EXPECT_EQ(
                Differences(card, QImage(path).convertToFormat(QImage::Format_RGB32)), QString());
        }
    }

    const QString progressivePath = dir.filePath("progressive.jpg");
    QImageWriter progressive(progressivePath, "jpeg");
    progressive.setProgressiveScanWrite(true);
    ASSERT_TRUE(progressive.write(colour));
    EXPECT_EQ(Differences(CardSurface::readPicture(progressivePath),
                  QImage(progressivePath).convertToFormat(QImage::Format_RGB32)),
        QString());
    const QString gifPath = dir.filePath("palette.gif");
    WriteBytes(gifPath, GifOf(colour));
    ASSERT_EQ(QImageReader(gifPath).read().size(), QSize(120, 80)) << "the GIF fixture is no GIF";
    const QImage gifCard = CardSurface::readPicture(gifPath);
    EXPECT_EQ(gifCard.size(), QSize(120, 80));
    EXPECT_EQ(gifCard.format(), QImage::Format_RGB32);

    const QImage transparentCorner = CardSurface::readPicture(dir.filePath("alpha.png"));
    EXPECT_EQ(RefAt(transparentCorner, 0, 0), 0xFFFFFF);

    const QString cmykPath = dir.filePath("cmyk.jpg");
    WriteBytes(cmykPath, CmykJpeg(64, 48));
    ASSERT_EQ(QImageReader(cmykPath).read().size(), QSize(64, 48)) << "the CMYK fixture is no JPEG";
    const QImage cmykCard = CardSurface::readPicture(cmykPath);
    EXPECT_EQ(cmykCard.size(), QSize(64, 48));
    EXPECT_EQ(cmykCard.format(), QImage::Format_RGB32);
}

TEST(CardSurface, KeepsThePictureAsStoredWhateverItsExifOrientation)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("turned.jpg");
    WriteBytes(path, JpegWithExifOrientation(GradientBackground(60, 20), 6));
    QImageReader turning(path);
    turning.setAutoTransform(true);
    ASSERT_EQ(turning.read().size(), QSize(20, 60)) << "the fixture's orientation is not read";

    EXPECT_EQ(CardSurface::readPicture(path).size(), QSize(60, 20));
}

TEST(CardSurface, ReportsAMissingFileAndAFileThatIsNoPicture)
{
    QTemporaryDir dir;
    const QString notAPicture = dir.filePath("notes.jpg");
    WriteBytes(notAPicture, "this is text, not a picture");
    // A small JPEG whose frame header claims 30000 x 30000 pixels (3.6 GB of card).
    const QString huge = dir.filePath("huge.jpg");
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "jpeg").write(GradientBackground(16, 16));
    const qsizetype frame = jpeg.indexOf("\xFF\xC0");
    ASSERT_GT(frame, 0);
    jpeg[frame + 5] = char(0x75);
    jpeg[frame + 6] = char(0x30);
    jpeg[frame + 7] = char(0x75);
    jpeg[frame + 8] = char(0x30);
    WriteBytes(huge, jpeg);
    const struct {
        QString path;
        int number;
    } cases[] = { { dir.filePath("gone.jpg"), 53 }, { notAPicture, 481 }, { dir.path(), 53 },
        { huge, 481 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        CardSurface surface = WhiteSurface(5, 5);
        QString error;
        int number = 0;
        EXPECT_FALSE(surface.loadPicture(c.path, &error, &number));
        EXPECT_EQ(number, c.number);
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(surface.image().size(), QSize(5, 5));
    }
}

// A surface reports what it painted since it took a card, and puts back only that; a card it
// did not come from (same size, other pixels, or pixels changed since) is taken whole, so a
// restore from the wrong card cannot leave the old card's pixels behind.
TEST(CardSurface, RestoreAndDrawnAreaKnowWhichCardTheSurfaceCameFrom)
{
    const QImage base = GradientBackground(60, 40);
    CardSurface surface;
    surface.setCard(base);
    EXPECT_EQ(surface.drawnSince(base), QRegion());
    surface.fillRectangle(150, 150, 300, 225, 0x0000FF); // pixels (10, 10)-(20, 15)
    surface.setDrawColor(0x00FF00);
    surface.setPixel(45 * 15, 30 * 15);
    surface.fillRectangle(-300, -300, -150, -150, 0); // off the card: nothing painted
    // Only what was painted, not the rectangle around both.
    EXPECT_EQ(surface.drawnSince(base),
        QRegion(QRect(QPoint(10, 10), QPoint(20, 15))) + QRect(45, 30, 1, 1));
    surface.restoreCard(base);
    EXPECT_EQ(surface.image(), base);
    EXPECT_EQ(surface.drawnSince(base), QRegion());

    QImage other = GradientBackground(60, 40);
    other.setPixel(0, 39, qRgb(255, 0, 0)); // a row the surface never drew on
    EXPECT_FALSE(surface.drawnSince(other));
    surface.fillRectangle(150, 150, 300, 225, 0x0000FF);
    surface.restoreCard(other);
    EXPECT_EQ(surface.image(), other);

    QImage changed = other;
    surface.setCard(changed);
    changed.setPixel(0, 0, qRgb(0, 0, 255));
    EXPECT_FALSE(surface.drawnSince(changed)) << "pixels changed since the surface took them";
    surface.restoreCard(changed);
    EXPECT_EQ(surface.image(), changed);
}

// A card from a kept drawing (restored from its first kept row) copies that drawing's rows
// an MCU row at a time, when something is drawn on one: the drawn rows the splicer reads are
// whole, rows nothing drew on cost no memory (a pixel read there comes from the drawing
// itself), and the whole image is the drawing's from the first kept row down.
TEST(CardSurface, AKeptDrawingsRowsAreCopiedWhereTheCardIsDrawnOn)
{
    const QImage base = GradientBackground(60, 96); // six MCU rows, the first two not kept
    const auto rgb = [](QRgb pixel) { return pixel & 0xFFFFFF; };
    CardSurface surface;
    surface.restoreCard(base, 32);
    surface.fillRectangle(15 * 15, 50 * 15, 20 * 15, 52 * 15, 0x0000FF); // in MCU row 3
    EXPECT_EQ(surface.readPixel(0, 70 * 15), // in MCU row 4
        qRed(base.pixel(0, 70)) | qGreen(base.pixel(0, 70)) << 8 | qBlue(base.pixel(0, 70)) << 16);
    EXPECT_EQ(surface.drawnSince(base), QRegion(QRect(QPoint(15, 50), QPoint(20, 52))));

    const QImage& drawn = surface.drawnImage();
    for (int y = 0; y < base.height(); ++y) {
        SCOPED_TRACE(y);
        EXPECT_EQ(rgb(drawn.pixel(0, y)), y >= 48 && y < 64 ? rgb(base.pixel(0, y)) : 0u);
    }
    const QImage whole = surface.image();
    for (int y = 0; y < base.height(); ++y) {
        SCOPED_TRACE(y);
        EXPECT_EQ(rgb(whole.pixel(59, y)), y >= 32 ? rgb(base.pixel(59, y)) : 0u);
    }
    EXPECT_EQ(rgb(whole.pixel(17, 51)), 0xFF0000u);

    // The next card of the same drawing starts from the drawing's rows again.
    surface.restoreCard(base, 32);
    EXPECT_EQ(surface.drawnSince(base), QRegion());
    EXPECT_EQ(rgb(surface.image().pixel(17, 51)), rgb(base.pixel(17, 51)));
}

// A JPEG with far more scans than any real one is refused before either decoder spends its
// time on it; one with a few scans too many is read once, by one decoder.
TEST(CardSurface, AJpegIsDecodedOnceAndOneWithThousandsOfScansIsRefused)
{
    QTemporaryDir dir;
    const struct {
        const char* name;
        int repeats;
        bool accepted;
    } cases[] = { { "pocos.jpg", 2, true }, { "miles.jpg", 300, false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(c.name);
        const QByteArray jpeg = RepeatedScanJpeg(c.repeats);
        ASSERT_FALSE(jpeg.isEmpty());
        WriteBytes(path, jpeg);
        const int before = CardSurface::pictureDecodes();
        QString error;
        int number = 0;
        QString warning;
        const QImage card = CardSurface::readPicture(path, &error, &number, &warning);
        EXPECT_LE(CardSurface::pictureDecodes() - before, 1);
        EXPECT_EQ(card.isNull(), !c.accepted);
        const QString& said = c.accepted ? warning : error;
        EXPECT_TRUE(said.contains(c.name)) << said.toStdString();
        if (!c.accepted) {
            EXPECT_EQ(number, 481);
        }
    }
}

// A JPEG cut short is still a picture (the decoder greys what is missing), but never taken
// in silence: the warning names the file.
TEST(CardSurface, AJpegCutShortIsReadOnceWithAWarning)
{
    QTemporaryDir dir;
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(QImageWriter(&buffer, "jpeg").write(GradientBackground(120, 80)));
    const QString whole = dir.filePath("entera.jpg");
    const QString cut = dir.filePath("cortada.jpg");
    WriteBytes(whole, jpeg);
    WriteBytes(cut, jpeg.left(jpeg.size() * 2 / 3));

    QString warning;
    EXPECT_FALSE(CardSurface::readPicture(whole, nullptr, nullptr, &warning).isNull());
    EXPECT_TRUE(warning.isEmpty()) << warning.toStdString();
    const int before = CardSurface::pictureDecodes();
    const QImage card = CardSurface::readPicture(cut, nullptr, nullptr, &warning);
    EXPECT_EQ(CardSurface::pictureDecodes() - before, 1);
    EXPECT_EQ(card.size(), QSize(120, 80));
    EXPECT_TRUE(warning.contains("cortada.jpg")) << warning.toStdString();
}

// What is not a regular file, or is larger than any picture, is refused before a byte is
// read: a pipe nobody writes to would hold the reading forever, a device or a sparse file
// of gigabytes would fill the memory.
// A damaged PNG chunk whose length claims gigabytes made the PNG decoder take 1.8 GB for a
// file of 300 bytes; such a file is refused before it is decoded, a whole one still reads.
TEST(CardSurface, APngWhosePartsRunPastTheEndIsRefusedUndecoded)
{
    QTemporaryDir dir;
    QImage small(16, 12, QImage::Format_RGB32);
    small.fill(Qt::darkCyan);
    QByteArray png;
    QBuffer buffer(&png);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && small.save(&buffer, "PNG"));
    const QString whole = dir.filePath("entera.png");
    test::WriteBytes(whole, png);
    EXPECT_EQ(CardSurface::readPicture(whole).size(), small.size());

    // A text chunk of 1 852 244 005 bytes, cut after a few, where the end chunk was.
    QByteArray damaged = png.left(png.size() - 12);
    damaged += QByteArray::fromHex("6e676d25") + "tEXtcomment";
    const QString path = dir.filePath("danada.png");
    test::WriteBytes(path, damaged);
    QString error;
    int number = 0;
    const int before = CardSurface::pictureDecodes();
    EXPECT_TRUE(CardSurface::readPicture(path, &error, &number).isNull());
    EXPECT_EQ(number, 481);
    EXPECT_TRUE(error.contains("danada.png: es una PNG dañada")) << error.toStdString();
    EXPECT_EQ(CardSurface::pictureDecodes(), before);
}

TEST(CardSurface, APictureThatIsNoRegularFileOrFarTooLargeIsRefusedUnread)
{
    QTemporaryDir dir;
    const auto [pipe, device, big]
        = test::MakeHostileInputs(dir.path(), "tubo.jpg", "cero.jpg", "enorme.jpg");
    ASSERT_FALSE(pipe.isEmpty() || device.isEmpty() || big.isEmpty());

    const struct {
        QString path;
        const char* says;
    } cases[] = { { pipe, "tubo.jpg: es una tubería" }, { device, "cero.jpg: es un dispositivo" },
        { big, "enorme.jpg: mide 3 GB y el máximo es 256 MB" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        QString error;
        int number = 0;
        const int before = CardSurface::pictureDecodes();
        EXPECT_TRUE(CardSurface::readPicture(c.path, &error, &number).isNull());
        EXPECT_EQ(number, 481);
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.says))) << error.toStdString();
        EXPECT_EQ(CardSurface::pictureDecodes(), before);
    }
}
