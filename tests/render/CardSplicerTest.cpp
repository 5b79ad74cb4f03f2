#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "CardFixtures.h"
#include "render/CardSplicer.h"
#include "render/CardSurface.h"
#include "render/DesignRenderer.h"
#include "render/JpegEncoder.h"
#include "render/JpegOutput.h"

#include <turbojpeg.h>

#include <random>
#include <utility>
#include <vector>

using namespace zavazo;

namespace {

// A gradient with grain: every MCU row encodes to bytes of its own, so a row copied to the
// wrong place or a marker with the wrong number changes the file.
QImage GrainyCard(int width, int height, unsigned seed)
{
    QImage image = test::GradientBackground(width, height);
    std::mt19937 random(seed);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int grain = int(random() % 31) - 15;
            const QRgb p = line[x];
            line[x] = qRgb(std::clamp(qRed(p) + grain, 0, 255),
                std::clamp(qGreen(p) - grain, 0, 255), std::clamp(qBlue(p) + grain / 2, 0, 255));
        }
    }
    return image;
}

// Runs `check(splicer, random, twoCores)` with a splicer on a layer of `layer`'s pixels
// (`restarts` markers), on one core and then on two, with the colours of `seed` each time:
// on two cores the changed rows are encoded in two strips at once, into the same bytes.
template <typename Check>
void OnOneAndTwoCores(
    const QImage& layer, JpegEncoder::Restarts restarts, unsigned seed, const Check& check)
{
    for (const bool twoCores : { false, true }) {
        SCOPED_TRACE(twoCores ? "two cores" : "one core");
        CardSplicer splicer;
        splicer.setEncodeOnTwoCores(twoCores);
        ASSERT_TRUE(splicer.useLayer(layer, kCardJpegQuality, nullptr, restarts));
        std::mt19937 random(seed);
        check(splicer, random, twoCores);
    }
}

// `layer` with each of `areas` filled with a colour of `random`'s.
QImage Painted(const QImage& layer, const std::vector<QRect>& areas, std::mt19937& random)
{
    QImage card = layer.copy();
    QPainter painter(&card);
    for (const QRect& area : areas)
        painter.fillRect(area, QColor::fromRgb(random() | 0xFF000000u));
    return card;
}

QByteArray WholeEncode(const QImage& card, int quality = kCardJpegQuality,
    JpegEncoder::Restarts restarts = JpegEncoder::Restarts::Rows)
{
    JpegEncoder encoder;
    return encoder.encode(card, quality, nullptr, 0, -1, restarts).toByteArray();
}

// The numbers of the restart markers in the scan, in file order (parsed here on purpose,
// not with the splicer's own reader).
std::vector<int> RestartNumbers(const QByteArray& jpeg)
{
    std::vector<int> numbers;
    const qsizetype sos = jpeg.indexOf("\xFF\xDA");
    if (sos < 0)
        return numbers;
    const auto byte = [&jpeg](qsizetype at) { return static_cast<unsigned char>(jpeg.at(at)); };
    for (qsizetype at = sos + 2 + (byte(sos + 2) << 8 | byte(sos + 3)); at + 1 < jpeg.size();
         ++at) {
        if (byte(at) != 0xFF)
            continue;
        const unsigned char code = byte(++at);
        if (code >= 0xD0 && code <= 0xD7)
            numbers.push_back(code - 0xD0);
        else if (code == 0xD9)
            break;
    }
    return numbers;
}

std::vector<int> ExpectedRestartNumbers(int mcuRows)
{
    std::vector<int> numbers;
    for (int row = 0; row + 1 < mcuRows; ++row)
        numbers.push_back(row % 8);
    return numbers;
}

// 333 x 251: neither side a whole number of MCUs, 16 MCU rows, the last one 11 pixels high.
constexpr int kWidth = 333;
constexpr int kHeight = 251;
constexpr int kMcuRows = 16;

TEST(CardSplicer, ASplicedCardIsTheWholeEncodeOfTheSamePixels)
{
    using Rows = std::vector<std::pair<int, int>>; // first and last pixel row
    struct Case {
        const char* name;
        std::pair<int, int> drawn; // what the card says may differ
        Rows changed; // what really differs
        bool spliced;
        int encodedRows;
    };
    const Case cases[] = {
        { "first pixel row", { 0, 0 }, { { 0, 0 } }, true, 1 },
        { "last MCU row, partial", { 245, 250 }, { { 245, 250 } }, true, 1 },
        { "one pixel row inside", { 100, 100 }, { { 100, 100 } }, true, 1 },
        { "unaligned band", { 30, 70 }, { { 30, 70 } }, true, 4 },
        { "band on MCU rows exactly", { 32, 63 }, { { 32, 63 } }, true, 2 },
        { "band across RST7 to RST0", { 90, 215 }, { { 90, 215 } }, true, 9 },
        { "band down to the bottom", { 150, 250 }, { { 150, 250 } }, true, 7 },
        { "whole picture", { 0, 250 }, { { 0, 250 } }, false, kMcuRows },
        { "drawn everywhere, two MCU rows changed", { 0, 250 }, { { 120, 130 } }, true, 2 },
        { "three runs, one through the wrap", { 0, 250 },
            { { 10, 12 }, { 100, 120 }, { 200, 230 } }, true, 6 },
        { "changes in neighbouring MCU rows", { 16, 63 }, { { 20, 25 }, { 40, 45 } }, true, 2 },
        { "drawn, nothing changed", { 10, 20 }, {}, false, 0 },
    };
    const QImage layer = GrainyCard(kWidth, kHeight, 7);
    OnOneAndTwoCores(layer, JpegEncoder::Restarts::Rows, 11,
        [&](CardSplicer& splicer, std::mt19937& random, bool) {
            for (const Case& c : cases) {
                SCOPED_TRACE(c.name);
                std::vector<QRect> areas;
                for (const auto& [top, bottom] : c.changed)
                    areas.push_back(QRect(QPoint(40, top), QPoint(200, bottom)));
                const QImage card = Painted(layer, areas, random);
                const QRect drawn(QPoint(0, c.drawn.first), QPoint(kWidth - 1, c.drawn.second));
                const QByteArray spliced
                    = splicer.encode(card, kCardJpegQuality, drawn).toByteArray();
                EXPECT_EQ(splicer.lastSpliced(), c.spliced);
                EXPECT_EQ(splicer.lastEncodedRows(), c.encodedRows);
                ASSERT_EQ(spliced, WholeEncode(card));
                EXPECT_EQ(RestartNumbers(spliced), ExpectedRestartNumbers(kMcuRows));
                EXPECT_EQ(QImage::fromData(spliced).size(), QSize(kWidth, kHeight));
            }
        });
}

// With a marker at each MCU row only, a changed row has only the MCUs from its first changed
// one to the one after its last encoded anew, the others' bits taken from the layer: at
// either edge of a row, across a partial last MCU (whose right blocks an encoder pads with
// pixels or, when the picture's blocks end halfway through it, codes as bare DCs) and across
// strips of several rows, the card is still the whole encode; and so it is on two cores,
// where the changed rows are encoded whole.
TEST(CardSplicer, EncodesOnlyTheChangedMcusOfARow)
{
    struct Case {
        const char* name;
        std::vector<QRect> changed;
    };
    for (const int width : { 320, 333, 1000, 2000 }) {
        SCOPED_TRACE(width);
        const Case cases[] = {
            { "one pixel in the middle", { QRect(width / 2, 37, 1, 1) } },
            { "the first pixel of a row", { QRect(0, 48, 1, 1) } },
            { "the last pixel of a row", { QRect(width - 1, 80, 1, 1) } },
            { "both ends of a row", { QRect(0, 100, 3, 3), QRect(width - 3, 100, 3, 3) } },
            { "the last MCU, taller", { QRect(width - 20, 20, 20, 60) } },
            { "whole rows, more MCUs than a strip row holds", { QRect(0, 40, width, 150) } },
            { "scattered",
                { QRect(5, 2, 30, 4), QRect(width / 3, 60, 40, 50), QRect(width - 50, 150, 50, 10),
                    QRect(17, 230, 1, 1) } },
        };
        const QImage layer = GrainyCard(width, kHeight, 31);
        OnOneAndTwoCores(layer, JpegEncoder::Restarts::Rows, 41,
            [&](CardSplicer& splicer, std::mt19937& random, bool twoCores) {
                for (const Case& c : cases) {
                    SCOPED_TRACE(c.name);
                    const QImage card = Painted(layer, c.changed, random);
                    const QByteArray spliced
                        = splicer.encode(card, kCardJpegQuality, card.rect()).toByteArray();
                    EXPECT_TRUE(splicer.lastSpliced());
                    ASSERT_EQ(spliced, WholeEncode(card));
                    if (!twoCores && c.changed.size() == 1 && c.changed[0].x() == width / 2) {
                        // The pixel's MCU and the next, whose DC is coded against it.
                        EXPECT_EQ(splicer.lastEncodedMcus(), 2);
                    }
                }
            });
    }
}

// A width of whole MCUs has restart intervals of a few MCUs: a card encodes only the
// intervals it changed, gathered into one strip, and is still the whole encode byte for byte.
TEST(CardSplicer, SplicesIntervalsWithinTheRows)
{
    struct Width {
        int pixels;
        int intervalMcus;
    };
    const Width widths[] = {
        { 333, 21 }, // a partial MCU at the right edge: whole rows
        { 16, 1 }, { 112, 7 }, { 320, 5 }, { 1024, 8 }, { 1600, 5 }, { 2000, 5 },
        { 1616, 101 }, // 101 MCUs: no divisor near the target
    };
    for (const Width& w : widths) {
        SCOPED_TRACE(w.pixels);
        EXPECT_EQ(JpegEncoder::restartInterval(w.pixels, JpegEncoder::Restarts::Intervals),
            w.intervalMcus);
        // Cards of one contact keep a marker at each row, as they always had.
        EXPECT_EQ(JpegEncoder::restartInterval(w.pixels), (w.pixels + 15) / 16);
    }

    // 320 x 251: four intervals of 5 MCUs a row, the last MCU row 11 pixels high.
    constexpr int width = 320;
    constexpr int intervals = 16 * 4;
    struct Case {
        const char* name;
        std::vector<QRect> changed;
        int encodedMcus;
        int encodedRows;
    };
    const Case cases[] = {
        { "first pixel", { QRect(0, 0, 1, 1) }, 5, 1 },
        { "one pixel inside the second interval", { QRect(85, 100, 1, 1) }, 5, 1 },
        { "across the edge of two intervals", { QRect(150, 40, 20, 1) }, 10, 1 },
        { "the last interval of a row", { QRect(319, 31, 1, 1) }, 5, 1 },
        { "partial last row, two intervals", { QRect(10, 245, 90, 6) }, 10, 1 },
        { "strip and partial last row", { QRect(250, 0, 10, 10), QRect(100, 249, 200, 2) }, 20, 2 },
        { "scattered, markers through the wrap",
            { QRect(0, 20, 5, 5), QRect(200, 60, 70, 40), QRect(5, 130, 310, 3),
                QRect(300, 240, 20, 5) },
            70, 7 },
    };
    const QImage layer = GrainyCard(width, kHeight, 17);
    std::vector<int> markers;
    for (int i = 0; i + 1 < intervals; ++i)
        markers.push_back(i % 8);
    OnOneAndTwoCores(layer, JpegEncoder::Restarts::Intervals, 23,
        [&](CardSplicer& splicer, std::mt19937& random, bool) {
            for (const Case& c : cases) {
                SCOPED_TRACE(c.name);
                const QImage card = Painted(layer, c.changed, random);
                const QByteArray spliced
                    = splicer.encode(card, kCardJpegQuality, card.rect()).toByteArray();
                EXPECT_TRUE(splicer.lastSpliced());
                EXPECT_EQ(splicer.lastEncodedMcus(), c.encodedMcus);
                EXPECT_EQ(splicer.lastEncodedRows(), c.encodedRows);
                ASSERT_EQ(
                    spliced, WholeEncode(card, kCardJpegQuality, JpegEncoder::Restarts::Intervals));
                EXPECT_EQ(RestartNumbers(spliced), markers);
            }
        });
}

// The cards keep the encoding they always had (TurboJPEG's defaults: 4:2:0, fast DCT): the
// restart markers change how the bytes are laid out, not a single decoded pixel.
TEST(JpegEncoder, DecodesToThePixelsOfTheEarlierEncoder)
{
    // A marker after every MCU row, and after every 5 MCUs.
    struct Case {
        int width;
        JpegEncoder::Restarts restarts;
        int markers;
    };
    for (const Case c : { Case { kWidth, JpegEncoder::Restarts::Rows, kMcuRows - 1 },
             Case { 320, JpegEncoder::Restarts::Intervals, kMcuRows * 4 - 1 } }) {
        SCOPED_TRACE(c.width);
        const int width = c.width;
        const QImage card = GrainyCard(width, kHeight, 3);
        const QByteArray ours = WholeEncode(card, kCardJpegQuality, c.restarts);
        ASSERT_FALSE(ours.isEmpty());
        EXPECT_EQ(int(RestartNumbers(ours).size()), c.markers);

        tjhandle compressor = tjInitCompress();
        unsigned char* theirs = nullptr;
        unsigned long theirSize = 0;
        ASSERT_EQ(tjCompress2(compressor, card.constBits(), width, int(card.bytesPerLine()),
                      kHeight, TJPF_BGRX, &theirs, &theirSize, TJSAMP_420, kCardJpegQuality, 0),
            0);
        tjDestroy(compressor);
        const auto decode = [width](const unsigned char* jpeg, unsigned long size) {
            std::vector<unsigned char> pixels(std::size_t(width) * kHeight * 3);
            tjhandle decompressor = tjInitDecompress();
            const int status = tjDecompress2(
                decompressor, jpeg, size, pixels.data(), width, width * 3, kHeight, TJPF_RGB, 0);
            tjDestroy(decompressor);
            return status == 0 ? pixels : std::vector<unsigned char>();
        };
        const auto earlier = decode(theirs, theirSize);
        tjFree(theirs);
        const auto now = decode(reinterpret_cast<const unsigned char*>(ours.constData()),
            static_cast<unsigned long>(ours.size()));
        ASSERT_FALSE(earlier.empty());
        EXPECT_TRUE(now == earlier);
    }
}

// libjpeg's errors come back as a reason, not an exit, and the encoder works on afterwards.
TEST(JpegEncoder, RefusesWhatItCannotEncodeAndGoesOn)
{
    const QImage card = GrainyCard(40, 30, 9);
    struct Case {
        const char* name;
        QImage image;
        int firstRow;
        int rowCount;
    };
    const Case cases[] = {
        { "null image", QImage(), 0, -1 },
        { "rows below the picture", card, 20, 11 },
        { "no rows", card, 30, -1 },
        { "wider than JPEG allows", QImage(65501, 2, QImage::Format_RGB32), 0, -1 },
    };
    JpegEncoder encoder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        EXPECT_TRUE(encoder.encode(c.image, 80, &error, c.firstRow, c.rowCount).isEmpty());
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(encoder.encode(card, 80).toByteArray(), WholeEncode(card, 80));
    }
}

// Through the surface the splice happens only for a card that comes from the layer's own
// pixels at the layer's quality; anything else is encoded whole, never spliced wrongly.
TEST(CardSplicer, OnlyACardFromTheLayersPixelsIsSpliced)
{
    const QImage layer = GrainyCard(kWidth, kHeight, 5);
    const QImage other = GrainyCard(kWidth, kHeight, 6);
    CardSplicer splicer;
    ASSERT_TRUE(splicer.useLayer(layer, kCardJpegQuality));
    const auto layerBefore = splicer.layer();
    ASSERT_TRUE(splicer.useLayer(layer, kCardJpegQuality));
    EXPECT_EQ(splicer.layer(), layerBefore) << "the same pixels keep their layer";

    struct Case {
        const char* name;
        QImage source;
        int quality;
        bool spliced;
    };
    const Case cases[] = {
        { "the layer's card", layer, kCardJpegQuality, true },
        { "another card of the same size", other, kCardJpegQuality, false },
        { "another quality", layer, 70, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CardSurface surface;
        surface.setCard(c.source);
        surface.fillRectangle(600, 1500, 2400, 1800, 0x0000FF);
        const QByteArray jpeg = splicer.encode(surface, c.quality).toByteArray();
        EXPECT_EQ(splicer.lastSpliced(), c.spliced);
        EXPECT_EQ(jpeg, WholeEncode(surface.image(), c.quality));
    }

    // Pixels changed in place get a layer of their own.
    QImage changing = layer;
    ASSERT_TRUE(splicer.useLayer(changing, kCardJpegQuality));
    const auto first = splicer.layer();
    changing.setPixel(3, 3, qRgb(1, 2, 3));
    ASSERT_TRUE(splicer.useLayer(changing, kCardJpegQuality));
    EXPECT_NE(splicer.layer(), first);
    EXPECT_EQ(splicer.layer()->jpeg(), WholeEncode(changing));
}

// The band comes from what the fill painted: for contacts whose texts reach past the box,
// the card's pixels outside the recorded area are the drawn design's, and the spliced card
// is the whole encode.
TEST(CardSplicer, TheFillsCardsAreSplicedExactly)
{
    QslDesign design;
    design.item(ItemKind::Call).text = "N0CALL";
    design.setBox(BoxScheme::Celeste);
    design.setImagePath(QStringLiteral("fondo"));

    const QsoRecord records[] = {
        { "EA1XYZ/P", "05/03/2024", "09:07", "SSB", "20m", "59", "AO-91", "Gracias" },
        { "ÅÉÍÑ", "31/12/2023", "23:59", "FT8", "6m", "-12", "",
            QStringLiteral("nota larga ").repeated(30) },
        { "K1JT", "", "", "", "", "", "", "" },
        // Descenders, brackets and marks above capitals: ink below and above the cell.
        { "Ŵ1AW/Ç", "01/01/2025", "00:00", "JT65", "160m", "+05", "QO-100",
            QStringLiteral("¡Qué ñ Ŵ gjpqy_|[]{}!") },
    };
    // Whole MCU rows as intervals (a partial MCU at the right edge), and intervals of 5 MCUs.
    for (const QSize size : { QSize(1000, 700), QSize(1600, 1000) }) {
        SCOPED_TRACE(size.width());
        DesignRenderer renderer;
        ASSERT_TRUE(
            renderer.RedrawDesign(design, test::GradientBackground(size.width(), size.height()))
                .ok());
        const QImage base = renderer.surface().image();
        CardSplicer splicer;
        ASSERT_TRUE(splicer.useLayer(base, kCardJpegQuality));
        // One card a run: its changed rows encoded on two cores, the card handed over in
        // pieces (mostly the layer's own bytes).
        CardSplicer alone;
        alone.setEncodeOnTwoCores(true);
        alone.useLayer(splicer.layer());
        const int mcuRows = (base.height() + 15) / 16;
        for (const QsoRecord& record : records) {
            SCOPED_TRACE(record.CallSign.toStdString());
            renderer.surface().restoreCard(base);
            renderer.FillQsoData(record);
            const QImage& card = renderer.surface().image();
            const std::optional<QRegion> drawn = renderer.surface().drawnSince(base);
            ASSERT_TRUE(drawn);
            for (int y = 0; y < card.height(); ++y) {
                for (int x = 0; x < card.width(); ++x) {
                    if (!drawn->contains(QPoint(x, y)) && card.pixel(x, y) != base.pixel(x, y))
                        FAIL() << "painted outside the recorded area at " << x << "," << y;
                }
            }
            const QByteArray jpeg
                = splicer.encode(renderer.surface(), kCardJpegQuality).toByteArray();
            EXPECT_TRUE(splicer.lastSpliced());
            EXPECT_LT(splicer.lastEncodedRows(), mcuRows / 2);
            EXPECT_EQ(jpeg, EncodeJpeg(card, kCardJpegQuality));
            QByteArray pieces;
            for (const QByteArrayView piece :
                alone.encodePieces(renderer.surface(), kCardJpegQuality))
                pieces += piece;
            EXPECT_TRUE(alone.lastSpliced());
            EXPECT_EQ(pieces, jpeg);
        }
    }
}

} // namespace
