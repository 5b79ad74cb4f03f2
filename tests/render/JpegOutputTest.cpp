/*
 * Tests the writing of card JPEGs and their thumbnails: the header the encoder produces, colour
 * channels across image formats, replacing an existing file, failure reports, file permissions,
 * the log line of SaveCard and the stretched thumbnail. ParseHeader walks the JPEG marker segments
 * up to the scan and collects quantisation tables, component sampling and pixel size. The first
 * test checks these against ScaledEntry applied to libjpeg's standard luminance table, read
 * through kZigzag. Each write test runs both CardWrite modes and uses FilesIn to prove no
 * temporary file stays in the folder.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include "CardFixtures.h"
#include "TestSupport.h"
#include "render/JpegOutput.h"

#include <array>

using namespace zavazo;
using namespace zavazo::test;

namespace {

// The first table of each kind in a JPEG: DQT tables by id, and the sampling factors of SOF0.
struct JpegHeader {
    // Entries are kept in the order the DQT stores them (zigzag), one byte each; a table with id 0
    // lands in luminance, any other id in chrominance.
    std::array<int, 64> luminance {};
    std::array<int, 64> chrominance {};
    QList<int> sampling;
    QSize size;
};

JpegHeader ParseHeader(const QByteArray& jpeg)
{
    JpegHeader header;
    // QByteArray::at returns char, which may be signed, so the cast is needed for comparisons such
    // as == 0xFF to hold.
    const auto byte = [&jpeg](qsizetype at) { return static_cast<unsigned char>(jpeg.at(at)); };
    // Starting at 2 skips the SOI marker; each segment is FF, a marker byte and a big-endian
    // length that counts its own two bytes but not the marker, hence the step of 2 + length at the
    // end.
    qsizetype at = 2;
    while (at + 4 <= jpeg.size() && byte(at) == 0xFF) {
        const int marker = byte(at + 1);
        const int length = byte(at + 2) << 8 | byte(at + 3);
        const qsizetype body = at + 4;
        if (marker == 0xDB) {
            // One DQT segment can carry several tables, each a precision/id byte plus 64 one-byte
            // entries, so 65 bytes apart; the low nibble of the first byte is the table id.
            for (qsizetype t = body; t < at + 2 + length; t += 65) {
                std::array<int, 64>& table
                    = (byte(t) & 0x0F) == 0 ? header.luminance : header.chrominance;
                for (int i = 0; i < 64; ++i)
                    table[i] = byte(t + 1 + i);
            }
        } else if (marker == 0xC0) {
            // The SOF0 body is a precision byte, then height and width as big-endian pairs, so
            // height is read from body+1 and width from body+3, swapped into QSize's width-first
            // order.
            header.size
                = QSize(byte(body + 3) << 8 | byte(body + 4), byte(body + 1) << 8 | byte(body + 2));
            // body+5 is the component count, and each component takes 3 bytes (id, sampling,
            // table), with sampling at offset 1 as horizontal << 4 | vertical.
            for (int c = 0; c < byte(body + 5); ++c)
                header.sampling << byte(body + 6 + 3 * c + 1);
        } else if (marker == 0xDA) {
            // SOS begins the entropy-coded data, where FF bytes no longer start segments.
            break;
        }
        at += 2 + length;
    }
    return header;
}

// libjpeg's standard tables in natural order, and the order DQT stores them in.
constexpr int kStandardLuminance[64]
    = { 16, 11, 10, 16, 24, 40, 51, 61, 12, 12, 14, 19, 26, 58, 60, 55, 14, 13, 16, 24, 40, 57, 69,
          56, 14, 17, 22, 29, 51, 87, 80, 62, 18, 22, 37, 56, 68, 109, 103, 77, 24, 35, 55, 64, 81,
          104, 113, 92, 49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99 };
constexpr int kZigzag[64] = { 0, 1, 8, 16, 9, 2, 3, 10, 17, 24, 32, 25, 18, 11, 4, 5, 12, 19, 26,
    33, 40, 48, 41, 34, 27, 20, 13, 6, 7, 14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15,
    23, 30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63 };

// libjpeg's quality scaling: 200 - 2q percent from quality 50 up, rounded, kept to 1..255.
int ScaledEntry(int basic, int quality)
{
    // Quality 80 gives scale 40, so an entry of 16 becomes (640 + 50) / 100 = 6; below 50 the
    // scale is 5000 / q, e.g. 200 for quality 25.
    const int scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
    return std::clamp((basic * scale + 50) / 100, 1, 255);
}

QStringList FilesIn(const QString& folder)
{
    // Hidden and System are included so a hidden temporary file left by a write would show up.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

} // namespace

TEST(SaveJpeg, WritesTheCardsPixelSizeAtQuality80With420Sampling)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("card.jpg");
    ASSERT_TRUE(SaveJpeg(GradientBackground(1600, 1000), path, kCardJpegQuality));

    const JpegHeader header = ParseHeader(ReadBytes(path));
    EXPECT_EQ(header.size, QSize(1600, 1000));
    EXPECT_EQ(QImageReader(path).size(), QSize(1600, 1000));
    // 0x22 samples luminance 2 × 2 and each chroma channel 1 × 1, that is 4:2:0.
    EXPECT_EQ(header.sampling, (QList<int> { 0x22, 0x11, 0x11 }));
    EXPECT_EQ(header.luminance[0], 6) << "16 * 40 / 100, rounded";
    EXPECT_EQ(header.chrominance[0], 7) << "17 * 40 / 100, rounded";
    for (int i = 0; i < 64; ++i) {
        SCOPED_TRACE(i);
        // kZigzag[i] gives the natural position of the i-th stored entry.
        EXPECT_EQ(header.luminance[i], ScaledEntry(kStandardLuminance[kZigzag[i]], 80));
    }
}

TEST(SaveJpeg, KeepsColoursInTheirChannelsWhateverTheImageFormat)
{
    // Red left half and blue right half; a swapped red/blue channel would show in either half.
    QImage card(64, 32, QImage::Format_RGB32);
    card.fill(qRgb(230, 20, 20));
    for (int y = 0; y < 32; ++y) {
        for (int x = 32; x < 64; ++x)
            card.setPixel(x, y, qRgb(20, 20, 230));
    }
    QTemporaryDir dir;
    for (QImage::Format format :
        { QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_RGB888 }) {
        SCOPED_TRACE(int(format));
        const QString path = dir.filePath(QStringLiteral("c%1.jpg").arg(int(format)));
        ASSERT_TRUE(SaveJpeg(card.convertToFormat(format), path, 80));
        const QImage back(path);
        ASSERT_EQ(back.size(), QSize(64, 32));
        // Samples at x 8 and 56 stay well away from the colour edge at x 32, where compression
        // blurs the halves together.
        EXPECT_GT(qRed(back.pixel(8, 16)), 200);
        EXPECT_LT(qBlue(back.pixel(8, 16)), 60);
        EXPECT_GT(qBlue(back.pixel(56, 16)), 200);
        EXPECT_LT(qRed(back.pixel(56, 16)), 60);
    }
}

// Both ways of writing: the single card that waits for the disk, and the batch card that
// leaves the wait to the end of the batch.
constexpr std::array<CardWrite, 2> kWriteModes = { CardWrite::Durable, CardWrite::Deferred };

TEST(SaveJpeg, ReplacesAnExistingCardOnlyWithAWholeOne)
{
    for (const CardWrite mode : kWriteModes) {
        SCOPED_TRACE(static_cast<int>(mode));
        QTemporaryDir dir;
        const QString path = dir.filePath("EA4ZZZ_20240501.jpg");
        WriteBytes(path, "an older card");

        QString error;
        // A null image must fail with a message, leave the old bytes and add no file.
        EXPECT_FALSE(SaveJpeg(QImage(), path, 80, mode, &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(ReadBytes(path), QByteArray("an older card"));
        EXPECT_EQ(FilesIn(dir.path()), QStringList { "EA4ZZZ_20240501.jpg" });

        EXPECT_TRUE(SaveJpeg(GradientBackground(40, 30), path, 80, mode, &error));
        EXPECT_EQ(QImageReader(path).size(), QSize(40, 30));
        EXPECT_EQ(FilesIn(dir.path()), QStringList { "EA4ZZZ_20240501.jpg" })
            << "no temporary file left";
    }
}

TEST(SaveJpeg, ReportsAFolderThatIsNotThereAndAPathThatIsAFolder)
{
    for (const CardWrite mode : kWriteModes) {
        QTemporaryDir dir;
        // A folder named like the card makes the target path a directory; FilesIn lists only
        // files, so it never appears in the expected lists.
        ASSERT_TRUE(QDir(dir.path()).mkdir("ocupado.jpg"));
        for (const QString& path :
            { dir.filePath("Salida/card.jpg"), dir.filePath("ocupado.jpg") }) {
            SCOPED_TRACE(path.toStdString());
            QString error;
            EXPECT_FALSE(SaveJpeg(GradientBackground(40, 30), path, 80, mode, &error));
            EXPECT_FALSE(error.isEmpty());
            // An empty file list means no temporary or partial file was left in either failure.
            EXPECT_EQ(FilesIn(dir.path()), QStringList());
        }
    }
}

TEST(SaveJpeg, CardsGetThePermissionsOfAnyNewFileAndReplacedOnesKeepTheirs)
{
    QTemporaryDir dir;
    WriteBytes(dir.filePath("referencia"), "x");
    // A plain new file shows the permissions the process gives any new file, which a new card must
    // match.
    const QFileDevice::Permissions fresh = QFile::permissions(dir.filePath("referencia"));
    const auto restricted = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
        | QFileDevice::WriteUser | QFileDevice::ReadGroup;
    for (const CardWrite mode : kWriteModes) {
        SCOPED_TRACE(static_cast<int>(mode));
        const QString name = QStringLiteral("nueva%1.jpg").arg(static_cast<int>(mode));
        ASSERT_TRUE(SaveJpeg(GradientBackground(40, 30), dir.filePath(name), 80, mode));
        EXPECT_EQ(QFile::permissions(dir.filePath(name)), fresh);

        // After this change, a replacement must keep the restricted set instead of falling back to
        // the fresh one.
        ASSERT_TRUE(QFile::setPermissions(dir.filePath(name), restricted));
        ASSERT_TRUE(SaveJpeg(GradientBackground(40, 30), dir.filePath(name), 80, mode));
        EXPECT_EQ(QFile::permissions(dir.filePath(name)), restricted);
    }
}

TEST(SaveCard, LogsSuccessOnlyWhenTheCardWasWritten)
{
    for (bool withOutputFolder : { true, false }) {
        SCOPED_TRACE(withOutputFolder);
        TempProgramFolder program;
        const ProgramFolder& folder = program.folder();
        if (!withOutputFolder) {
            // Without the output folder the save must fail, write nothing and still log exactly
            // one line, carrying the error.
            ASSERT_TRUE(QDir(folder.outputFolder()).removeRecursively());
        }
        const QString expectedPath = folder.root() + "/Salida/EA4ZZZ_20240501.jpg";

        QStringList log;
        QString error;
        const bool written = SaveCard(
            GradientBackground(160, 100), folder, "EA4ZZZ_20240501.jpg",
            [&log](const QString& line) { log << line; }, &error);

        EXPECT_EQ(written, withOutputFolder);
        EXPECT_EQ(QFileInfo::exists(expectedPath), withOutputFolder);
        ASSERT_EQ(log.size(), 1);
        if (withOutputFolder) {
            EXPECT_EQ(log[0], "QSL guardada en: " + expectedPath);
        } else {
            EXPECT_FALSE(error.isEmpty());
            EXPECT_EQ(log[0], "No se pudo guardar la QSL en: " + expectedPath + " (" + error + ")");
        }
    }
}

TEST(RefreshThumbnail, StretchesTheWholeCardIntoTheThumbnailBox)
{
    QImage card(1600, 1000, QImage::Format_RGB32);
    const QRgb corners[] = { qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 0) };
    for (int y = 0; y < 1000; ++y) {
        for (int x = 0; x < 1600; ++x)
            card.setPixel(x, y, corners[(y >= 500) * 2 + (x >= 800)]);
    }
    // At 15 twips per pixel, 4900 / 15 ≈ 326.7 and 3266 / 15 ≈ 217.7, the expected 327 × 218.
    const QImage thumbnail = RefreshThumbnail(card);
    // 4900 x 3266 twips.
    ASSERT_EQ(thumbnail.size(), QSize(327, 218));
    // Each check sits 2 pixels in from a corner, inside its quadrant, away from blended edges.
    EXPECT_EQ(thumbnail.pixel(2, 2), corners[0]);
    EXPECT_EQ(thumbnail.pixel(324, 2), corners[1]);
    EXPECT_EQ(thumbnail.pixel(2, 215), corners[2]);
    EXPECT_EQ(thumbnail.pixel(324, 215), corners[3]);
    // A null card yields a null thumbnail.
    EXPECT_TRUE(RefreshThumbnail(QImage()).isNull());

    // Every thin line of the box stays, whichever rows it falls between.
    QList<int> rows;
    // rows receives where each thin line was drawn; LostLines must find none missing after
    // scaling.
    const QImage lined = CardWithThinLines({ 1600, 1000 }, 600, 7, &rows);
    EXPECT_EQ(LostLines(RefreshThumbnail(lined), lined.size(), rows), QList<int>());
}
