/*
 * Checks DesignRenderer by drawing cards over lossless gradient backgrounds and comparing pixels,
 * ink bounds and printed box texts with the expected geometry, colours and sizes. Most tests go
 * through the RendererTest fixture, which writes each background size once into a temporary
 * directory and keeps the image for comparison. A card is made by calling RedrawDesign first and
 * FillQsoData afterwards, on one renderer or on a copy of the redrawn surface. Positions are given
 * either in pixels or in twips, at 15 twips per pixel, and the box grid is measured in column and
 * row units taken from the renderer.
 */
#include <gtest/gtest.h>

#include <QImageReader>
#include <QTemporaryDir>

#include "CardFixtures.h"
#include "TestSupport.h"
#include "platform/ScriptedPlatform.h"
#include "render/DesignRenderer.h"
#include "render/Twips.h"

#include <cmath>
#include <thread>

using namespace zavazo;
using namespace zavazo::test;

namespace {

// Colour values in the form RefAt returns, so they can be compared with it directly.
constexpr std::int32_t kWhite = 0xFFFFFF;
constexpr std::int32_t kBlack = 0x000000;
constexpr std::int32_t kGrey = 0xC0C0C0;
constexpr std::int32_t kRed = 0x0000FF;

// Fixture that keeps one temporary directory per test, and the background pictures written to it,
// keyed by their file path.
class RendererTest : public ::testing::Test {
protected:
    // Every background path comes from m_dir, so nothing below can work without a valid temporary
    // directory.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // A lossless background of the given size, so that untouched pixels can be compared.
    QString background(int width, int height)
    {
        // The size is part of the file name, so a second request for the same size reuses the file
        // already written.
        const QString path = m_dir.filePath(QStringLiteral("bg_%1x%2.png").arg(width).arg(height));
        // The image is stored only when the file is first written; later calls return the same
        // path and leave the stored image alone.
        if (!QFileInfo::exists(path)) {
            m_backgrounds[path] = GradientBackground(width, height);
            WritePicture(m_backgrounds[path], path, "png");
        }
        return path;
    }
    // Uses operator[], so a path that background() never wrote gives an empty image.
    const QImage& backgroundImage(const QString& path) { return m_backgrounds[path]; }

    // Draws a design on a fresh renderer and, when a record is given, fills its contact data
    // afterwards; swl is passed on to RedrawDesign.
    QImage redraw(const QslDesign& design, const QsoRecord* record = nullptr, bool swl = false)
    {
        DesignRenderer renderer;
        // EXPECT rather than ASSERT, so a failed redraw is reported and the test still compares
        // whatever image the surface holds.
        EXPECT_TRUE(renderer.RedrawDesign(design, swl).ok());
        if (record)
            renderer.FillQsoData(*record);
        return renderer.surface().image();
    }

    QTemporaryDir m_dir;
    ScriptedPlatform m_platform;
    QHash<QString, QImage> m_backgrounds;
};

// One contact used by several tests; the call carries a portable suffix so the slash is printed.
QsoRecord SampleRecord()
{
    return { "LU1ABC/P", "1/5/24", "12:34", "SSB", "20m", "59", "AO-91", "Tnx QSO 73" };
}

// Measures the line height of a font on a fresh surface, for tests that work out where a following
// line must land.
double LineHeight(const QString& face, float size, bool bold)
{
    CardSurface surface;
    surface.setFontFace(face);
    surface.setFontSize(size);
    surface.setFontBold(bold);
    return surface.textHeight();
}

} // namespace

// For each card size the expected units and frame edges match the grid: on 1600 x 1000 the column
// unit of 1200 twips is 80 pixels, so the left edge is 3 u = 240 and the right edge 16 u = 1280;
// the row unit of 720 twips is 48 pixels, so the top is 15 v = 720 and the bottom is 19.3 v ≈ 926.
// On 1050 x 700 the same grid gives 3 × 52.5 ≈ 158, 840, 15 × 33 = 495 and ≈ 637.
TEST_F(RendererTest, BoxGeometryFollowsTheGridOnBothWorkedExamples)
{
    const struct {
        int width, height;
        double u, v;
        int left, right, top, bottom, badgeX, badgeY;
    } cases[] = {
        { 1600, 1000, 1200, 720, 240, 1280, 720, 926, 1296, 874 },
        { 1050, 700, 787.5, 495, 158, 840, 495, 637, 851, 601 },
    };
    // The badge scaled to the size it takes on the card, so one of its interior pixels can be
    // compared with the drawn one.
    const QImage badge = DesignRenderer::badgePicture().scaled(
        113, 41, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        const QString path = background(c.width, c.height);
        const QImage& bg = backgroundImage(path);
        QslDesign design = BlankDesign(path, BoxScheme::Azul);
        DesignRenderer renderer;
        ASSERT_TRUE(renderer.RedrawDesign(design).ok());
        // The units are exact doubles, so EXPECT_DOUBLE_EQ is used, including for the fractional
        // 787.5.
        EXPECT_DOUBLE_EQ(renderer.ColumnUnit(), c.u);
        EXPECT_DOUBLE_EQ(renderer.RowUnit(), c.v);
        const QImage& card = renderer.surface().image();
        // The card keeps the background's pixel size; every pixel check below relies on that.
        ASSERT_EQ(card.size(), QSize(c.width, c.height));
        const std::int32_t blue = 0xC00000;
        // The vertical sides are sampled 20 pixels below the box's mid-height, and the horizontal
        // sides at its mid-width.
        const int midY = (c.top + c.bottom) / 2 + 20;
        const int midX = (c.left + c.right) / 2;

        // The frame is two pixels wide, the second pixel outwards.
        for (QPoint on : { QPoint(c.left, midY), QPoint(c.left - 1, midY), QPoint(c.right, midY),
                 QPoint(c.right - 1, midY), QPoint(midX, c.top), QPoint(midX, c.top - 1),
                 QPoint(midX, c.bottom), QPoint(midX, c.bottom - 1) }) {
            SCOPED_TRACE(QStringLiteral("frame %1,%2").arg(on.x()).arg(on.y()).toStdString());
            // At each of the four sides, the edge pixel and its neighbour at one offset must both
            // be in the box colour.
            EXPECT_EQ(RefAt(card, on.x(), on.y()), blue);
        }
        // The next pixel out at each side must be the background's own, so the frame is exactly
        // two pixels wide.
        for (QPoint off : { QPoint(c.left - 2, midY), QPoint(c.right + 1, midY),
                 QPoint(midX, c.top - 2), QPoint(midX, c.bottom + 1) }) {
            SCOPED_TRACE(QStringLiteral("outside %1,%2").arg(off.x()).arg(off.y()).toStdString());
            EXPECT_EQ(card.pixel(off), bg.pixel(off));
        }

        // Badge: outlined in the box colour, its picture inside, all of it on the card.
        const int badgeRight = c.badgeX + 113;
        const int badgeBottom = c.badgeY + 41;
        // The badge must end above the card's bottom edge, so the whole of it is visible.
        EXPECT_LT(badgeBottom, c.height);
        // The badge outline is checked at its top-left pixel, one pixel up and left of it, and at
        // its bottom-right corner.
        EXPECT_EQ(RefAt(card, c.badgeX, c.badgeY), blue);
        EXPECT_EQ(RefAt(card, c.badgeX - 1, c.badgeY - 1), blue);
        EXPECT_EQ(RefAt(card, badgeRight, badgeBottom), blue);
        EXPECT_EQ(card.pixel(c.badgeX - 2, c.badgeY + 20), bg.pixel(c.badgeX - 2, c.badgeY + 20));
        EXPECT_EQ(
            card.pixel(badgeRight + 1, c.badgeY + 20), bg.pixel(badgeRight + 1, c.badgeY + 20));
        // A pixel inside the badge must equal the scaled picture's pixel at the same offset.
        EXPECT_EQ(card.pixel(c.badgeX + 30, c.badgeY + 20), badge.pixel(30, 20));
    }
}

// For each scheme, the title and header cells and the notes strip take the box colour and the
// letters their own colour; data cells stay white with black outlines, and header outlines are
// grey.
TEST_F(RendererTest, CellsTakeEachSchemesColours)
{
    const struct {
        BoxScheme scheme;
        std::int32_t box;
        std::int32_t letter;
    } cases[] = {
        { BoxScheme::Verde, 0x004000, kWhite },
        { BoxScheme::Azul, 0xC00000, kWhite },
        { BoxScheme::Amarillo, 0x80FFFF, kBlack },
        { BoxScheme::Celeste, 0xFFFFC0, 0xC00000 },
        { BoxScheme::Rojo, 0x0000FF, kWhite },
        { BoxScheme::Negro, kBlack, kWhite },
        { BoxScheme::None, kBlack, kBlack },
    };
    const QString path = background(1600, 1000);
    // On a 1600 x 1000 card the units are 80 and 48 pixels, so the lambda turns grid coordinates
    // into rounded pixel positions.
    const double u = 80;
    const double v = 48;
    const auto at = [&](const QImage& card, double a, double b) {
        return RefAt(card, int(std::lround(a * u)), int(std::lround(b * v)));
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(BoxSchemeWord(c.scheme).toStdString());
        const QImage card = redraw(BlankDesign(path, c.scheme));
        // The title cell runs from 3 u to 9 u on the row between 15 v and 16 v, so the rest of
        // that row at 12 u stays white.
        EXPECT_EQ(at(card, 3.5, 15.5), c.box) << "title cell";
        EXPECT_EQ(at(card, 12, 15.5), kWhite) << "rest of the title row";
        EXPECT_EQ(at(card, 3.5, 16.25), c.box) << "header cell";
        EXPECT_EQ(at(card, 3.5, 16), kGrey) << "header outline";
        EXPECT_EQ(at(card, 6.75, 16), kGrey) << "header outline";
        EXPECT_EQ(at(card, 3.5, 17), kWhite) << "data cell";
        EXPECT_EQ(at(card, 14.5, 17), kWhite) << "data cell";
        EXPECT_EQ(at(card, 3.5, 16.5), kBlack) << "data outline";
        EXPECT_EQ(at(card, 10, 17.75), c.box) << "notes strip";
        EXPECT_EQ(at(card, 10, 18.8), kWhite) << "notes band";

        // The title cell inset by one pixel: 3 u + 1 = 241 to 9 u − 1 = 719, and 15 v + 1 = 721 to
        // 16 v − 1 = 767.
        const QRect titleCell(QPoint(241, 721), QPoint(719, 767));
        // The letters are only counted where they differ from the box colour; with BoxScheme::None
        // both are black.
        if (c.letter != c.box) {
            EXPECT_GT(CountColor(card, c.letter, titleCell), 300) << "title lettering";
            EXPECT_GT(CountColor(card, c.letter, QRect(QPoint(241, 770), QPoint(1270, 790))), 300)
                << "header lettering";
        } else {
            // When letters and box share one colour, every pixel of the inset title cell must be
            // that colour.
            EXPECT_EQ(CountColor(card, c.box, titleCell), titleCell.width() * titleCell.height())
                << "black on black";
        }
    }
}

// Drawing the same design with swl on must change some pixels, and only inside the title row
// between 3 u and 16 u.
TEST_F(RendererTest, SwlChangesOnlyTheTitle)
{
    const QString path = background(1600, 1000);
    QslDesign design = BlankDesign(path, BoxScheme::Celeste);
    const QImage qso = redraw(design);
    const QImage swl = redraw(design, nullptr, true);

    // The changed pixels are gathered into one bounding rectangle; a null result means the two
    // drawings were identical.
    QRect changed;
    for (int y = 0; y < qso.height(); ++y) {
        for (int x = 0; x < qso.width(); ++x) {
            if (qso.pixel(x, y) != swl.pixel(x, y))
                changed |= QRect(x, y, 1, 1);
        }
    }
    ASSERT_FALSE(changed.isNull());
    // 240 to 1280 and 720 to 768 are 3 u to 16 u and 15 v to 16 v on this card.
    EXPECT_TRUE(QRect(QPoint(240, 720), QPoint(1280, 768)).contains(changed))
        << changed.x() << "," << changed.y() << " " << changed.width() << "x" << changed.height();
}

// The default call stands 700 twips above the card, but what is above the edge is the
// cell's internal leading: the letters of a typed call show whole, just under the edge.
TEST_F(RendererTest, ANewProjectsCallShowsWholeAtTheTopOfTheCard)
{
    for (const char* call : { "EA4ZZZ", "LU9DX/P" }) {
        SCOPED_TRACE(call);
        QslDesign design = BlankDesign(background(1600, 1000));
        // ResetDesign gives the new-project defaults, and it runs before the picture path is set,
        // so the path is set again afterwards.
        ResetDesign(design);
        design.setImagePath(background(1600, 1000));
        design.item(ItemKind::Call).text = QString::fromUtf8(call);
        const QImage card = redraw(design);

        // Only the top 400 rows are searched, where the call is drawn at its default place.
        const QRect ink = BoundsOfColor(card, kRed, QRect(0, 0, 1600, 400));
        ASSERT_FALSE(ink.isNull());
        // The ink starts below row 0 but within the first 20 rows, and the top row carries no red
        // at all.
        EXPECT_GT(ink.top(), 0) << "the top edge cuts the letters";
        EXPECT_LT(ink.top(), 20) << "the letters are not in the top rows";
        EXPECT_EQ(CountColor(card, kRed, QRect(0, 0, 1600, 1)), 0);
    }
}

TEST_F(RendererTest, CallAboveTheTopEdgeIsCutByIt)
{
    const QString path = background(1600, 1000);
    QslDesign design = BlankDesign(path);
    // An accented capital makes the letters reach higher than plain capitals would.
    design.item(ItemKind::Call).text = QStringLiteral("ÉA4Z");
    // Far enough up for the letters themselves to reach past the edge (at the default -700
    // only the cell's internal leading does).
    design.item(ItemKind::Call).y = QStringLiteral("-1500");
    const QImage cut = redraw(design);
    design.item(ItemKind::Call).y = QStringLiteral("0");
    const QImage whole = redraw(design);

    // Both drawings are searched in the same top 600 rows; each must hold some red ink.
    const QRect wholeInk = BoundsOfColor(whole, kRed, QRect(0, 0, 1600, 600));
    ASSERT_FALSE(wholeInk.isNull());
    const QRect cutInk = BoundsOfColor(cut, kRed, QRect(0, 0, 1600, 600));
    ASSERT_FALSE(cutInk.isNull());
    EXPECT_EQ(cutInk.top(), 0) << "the top of the text is off the card";
    // -1500 twips is 100 pixels up: every red pixel left is the whole text's, 100 rows lower.
    const int shift = 100;
    // The cut text must end exactly 100 rows above where the whole text ends.
    EXPECT_EQ(cutInk.bottom(), wholeInk.bottom() - shift);
    // Each row of the cut drawing is compared with the row 100 lower in the whole one, for red or
    // not red, across the full width.
    for (int y = 0; y + shift < 600; ++y) {
        for (int x = 0; x < 1600; ++x) {
            const bool redCut = RefAt(cut, x, y) == kRed;
            const bool redWhole = RefAt(whole, x, y + shift) == kRed;
            if (redCut != redWhole)
                FAIL() << "differs at " << x << "," << y;
        }
    }
}

// A Nombres or Domicilio placed above the card is drawn at the left edge, just under the line
// before it; the result must match the same texts placed there by hand.
TEST_F(RendererTest, TextsOffTheCardFollowThePreviousLineAtTheLeftEdge)
{
    const QString path = background(1600, 1000);
    // Line heights are measured in the same units as the item y values, so they can be added to
    // the call's default y of −700.
    const double callLine = LineHeight("Tahoma", 150, true);
    const double nombresLine = LineHeight("Tahoma", 50, true);
    // In each case Nombres lands one call line below −700, and Domicilio one Nombres line below
    // that, even when the Call or Nombres text is empty.
    const struct {
        const char* name;
        const char* call;
        const char* nombres;
        const char* domicilio;
        double expectedNombresY;
        double expectedDomicilioY;
    } cases[] = {
        { "under Call", "EA4ZZZ", "Juan", "Calle", -700 + callLine, -700 + callLine + nombresLine },
        { "under an empty Call", "", "Juan", "Calle", -700 + callLine,
            -700 + callLine + nombresLine },
        { "under an empty Nombres", "EA4ZZZ", "", "Calle", -700 + callLine,
            -700 + callLine + nombresLine },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QslDesign design = BlankDesign(path);
        design.item(ItemKind::Call).text = QString::fromUtf8(c.call);
        design.item(ItemKind::Nombres).text = QString::fromUtf8(c.nombres);
        design.item(ItemKind::Domicilio).text = QString::fromUtf8(c.domicilio);
        // A y of −100 is above the card, which makes both items follow the previous line instead
        // of using their own position.
        design.item(ItemKind::Nombres).y = QStringLiteral("-100");
        design.item(ItemKind::Domicilio).y = QStringLiteral("-100");
        const QImage followed = redraw(design);

        // The same texts are then placed explicitly at x = 0 and at the y values the following
        // rule should give.
        design.item(ItemKind::Nombres).x = QStringLiteral("0");
        design.item(ItemKind::Nombres).y = QString::number(c.expectedNombresY);
        design.item(ItemKind::Domicilio).x = QStringLiteral("0");
        design.item(ItemKind::Domicilio).y = QString::number(c.expectedDomicilioY);
        const QImage placed = redraw(design);

        // Some pixels in this colour must appear, or the comparison could pass on two drawings
        // that print nothing.
        EXPECT_GT(CountColor(followed, 0xE0E0E0, followed.rect()), 100) << "nothing printed";
        // Differences returns an empty string only when the two images match.
        EXPECT_EQ(Differences(followed, placed), QString());
    }
}

// FitFontSize must return the size a plain search gives and leave the surface font at that size
// with the requested face, weight and slant.
TEST(FitFontSize, AnswersWhatTheLoopAnswersAndLeavesTheFontAtIt)
{
    QImage picture(200, 100, QImage::Format_RGB32);
    picture.fill(Qt::white);
    const struct {
        const char* face;
        bool bold;
        bool italic;
    } fonts[]
        = { { "Trebuchet MS", true, false }, { "Tahoma", false, false }, { "Tahoma", true, true } };
    for (const auto& font : fonts) {
        CardSurface reference;
        reference.setFontFace(font.face);
        reference.setFontBold(font.bold);
        reference.setFontItalic(font.italic);
        // The smallest size from 1 to 500 whose "Hola" is at least target high; 501 when none of
        // them is.
        const auto loop = [&reference](double target) {
            for (int size = 1; size <= 500; ++size) {
                reference.setFontSize(float(size));
                if (reference.textHeight("Hola") >= target)
                    return size;
            }
            return 501;
        };
        // 0 is met by size 1 and 1e9 by none, so it gives 501; 720 and 312 come again afterwards,
        // to show an earlier call leaves nothing behind.
        for (double target : { 0.0, 1.0, 312.0, 468.0, 720.0, 1e9, 720.0, 312.0 }) {
            SCOPED_TRACE(QStringLiteral("%1 %2 %3 %4")
                             .arg(font.face)
                             .arg(font.bold)
                             .arg(font.italic)
                             .arg(target)
                             .toStdString());
            // A new renderer for each target, with a picture set on its surface before measuring.
            DesignRenderer renderer;
            renderer.surface().setPicture(picture);
            const int size = renderer.FitFontSize(target, font.face, font.bold, font.italic);
            EXPECT_EQ(size, loop(target));
            EXPECT_EQ(renderer.surface().fontSize(), float(size));
            EXPECT_EQ(renderer.surface().fontFace(), font.face);
            EXPECT_EQ(renderer.surface().fontBold(), font.bold);
            EXPECT_EQ(renderer.surface().fontItalic(), font.italic);
            if (target == 0.0) {
                EXPECT_EQ(size, 1);
            }
            if (target == 1e9) {
                EXPECT_EQ(size, 501);
            }
        }
    }
}

// Each bad design must fail with its exact message, CRLF included, without changing the design or
// posting any platform message.
TEST_F(RendererTest, FailuresComeBackWithTheirMessageAndLeaveTheDesign)
{
    const QString path = background(300, 200);
    // A file with a picture's extension but text inside, for the case of an unreadable picture.
    const QString notAPicture = m_dir.filePath("texto.jpg");
    WriteBytes(notAPicture, "no picture here");

    // field is a member pointer into TextItem, so one table can corrupt the text, size or y of any
    // item.
    const struct {
        const char* name;
        QString imagePath;
        ItemKind item;
        QString TextItem::*field;
        const char* value;
        QString message;
        bool boxDrawn;
    } cases[] = {
        { "missing picture", m_dir.filePath("borrado.jpg"), ItemKind::Call, &TextItem::text, "",
            "No se encontró el archivo. Error:53\r\n", false },
        { "not a picture", notAPicture, ItemKind::Call, &TextItem::text, "",
            "Imagen no válida. Error:481\r\n", false },
        { "size not a number", path, ItemKind::Nombres, &TextItem::fontSize, "grande",
            "No coinciden los tipos. Error:13\r\n", true },
        { "position not a number", path, ItemKind::Otro, &TextItem::y, "arriba",
            "No coinciden los tipos. Error:13\r\n", true },
        { "size out of range", path, ItemKind::Domicilio, &TextItem::fontSize, "-3",
            "Valor de propiedad no válido. Error:380\r\n", true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The platform's message log is cleared first, so the check below sees only what this case
        // posted.
        m_platform.clear();
        QslDesign design = BlankDesign(c.imagePath, BoxScheme::Rojo);
        design.item(ItemKind::Call).text = QStringLiteral("EA4ZZZ");
        design.item(ItemKind::Otro).x = QStringLiteral("55");
        // Only the field named by the case receives the bad value; the rest of the design stays
        // valid.
        design.item(c.item).*c.field = QString::fromUtf8(c.value);

        DesignRenderer renderer;
        QImage previous(10, 10, QImage::Format_RGB32);
        previous.fill(Qt::white);
        renderer.surface().setPicture(previous);
        // A copy taken before drawing, so the comparison below shows RedrawDesign left the design
        // alone.
        const QslDesign before = design;
        const DesignRenderer::Result drawn = renderer.RedrawDesign(design);

        EXPECT_FALSE(drawn.ok());
        ASSERT_TRUE(drawn.failure);
        EXPECT_EQ(drawn.failure->message(), c.message);
        EXPECT_EQ(design, before) << "the renderer only draws";
        EXPECT_TRUE(m_platform.messages().empty());

        const QImage& card = renderer.surface().image();
        // A picture that fails to load leaves the 10 x 10 surface; a text that fails leaves the
        // background with the box already drawn on it.
        if (c.boxDrawn) {
            EXPECT_EQ(card.size(), QSize(300, 200)) << "the partly drawn card stays";
            // The notes strip at (10 u, 17.75 v) on a 300 x 200 card (u = 15 px, v = 8 px).
            EXPECT_EQ(RefAt(card, 150, 142), 0x0000FF) << "box drawn before the failure";
        } else {
            EXPECT_EQ(card.size(), QSize(10, 10)) << "nothing loaded, nothing drawn";
        }
    }
}

// With no picture path, RedrawDesign reports success, leaves the previous surface and posts no
// message.
TEST_F(RendererTest, AnEmptyPicturePathDrawsNothingAndSaysNothing)
{
    QslDesign design;
    design.item(ItemKind::Call).text = QStringLiteral("EA4ZZZ");
    DesignRenderer renderer;
    QImage previous(10, 10, QImage::Format_RGB32);
    previous.fill(Qt::white);
    renderer.surface().setPicture(previous);

    EXPECT_TRUE(renderer.RedrawDesign(design).ok());
    // Even with a decoded background passed in, an empty picture path still leaves the surface as
    // it was.
    EXPECT_TRUE(renderer.RedrawDesign(design, GradientBackground(50, 50)).ok());
    EXPECT_TRUE(m_platform.messages().empty());
    EXPECT_EQ(renderer.surface().image(), previous);
    EXPECT_EQ(design.item(ItemKind::Call).text, "EA4ZZZ");
}

// The call's ink must be the same whether the picture is JPEG or PNG and whatever density it
// declares; 11811 dots per metre is about 300 dpi and 2835 about 72 dpi.
TEST_F(RendererTest, TextsAreSizedAt96DpiWhateverThePictureDeclares)
{
    const QImage picture = GradientBackground(1200, 800);
    QList<QRect> inks;
    for (const char* format : { "jpeg", "png" }) {
        for (int dotsPerMeter : { 11811, 2835 }) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(format).arg(dotsPerMeter).toStdString());
            QImage declared = picture;
            declared.setDotsPerMeterX(dotsPerMeter);
            declared.setDotsPerMeterY(dotsPerMeter);
            const QString path
                = m_dir.filePath(QStringLiteral("dpm%1.%2").arg(dotsPerMeter).arg(format));
            ASSERT_TRUE(WritePicture(declared, path, format, 95));
            // Reading the file back must give the density that was set, within 2 dots per metre,
            // or the test would not cover a declared density.
            ASSERT_NEAR(QImageReader(path).read().dotsPerMeterX(), dotsPerMeter, 2)
                << "the fixture does not declare its resolution";

            QslDesign design = BlankDesign(path);
            design.item(ItemKind::Call).text = QStringLiteral("EA4ZZZ");
            design.item(ItemKind::Call).y = QStringLiteral("300");
            inks << BoundsOfColor(redraw(design), kRed, QRect(0, 0, 1200, 500));
        }
    }
    ASSERT_FALSE(inks[0].isNull());
    // All four drawings must give the ink rectangle of the first.
    for (const QRect& ink : inks)
        EXPECT_EQ(ink, inks[0]);
    // 150 points at 96 dpi is a 200-pixel em: capitals about 145 pixels high, not three times that.
    EXPECT_GT(inks[0].height(), 120);
    EXPECT_LT(inks[0].height(), 170);
}

// Drawing other designs first, with other sizes and faces, must not change the pixels of the
// target card.
TEST_F(RendererTest, ACardDoesNotDependOnWhatWasDrawnBefore)
{
    const QsoRecord record = SampleRecord();
    // Builds a design with three texts at the given sizes, and the same face on every item.
    const auto design = [this](int call, int nombres, int domicilio, const char* face) {
        QslDesign d = BlankDesign(background(1600, 1000));
        d.item(ItemKind::Call).text = QStringLiteral("EA4ZZZ");
        d.item(ItemKind::Nombres).text = QStringLiteral("Juan Pérez");
        d.item(ItemKind::Domicilio).text = QStringLiteral("Calle Mayor 1");
        d.item(ItemKind::Call).fontSize = QString::number(call);
        d.item(ItemKind::Nombres).fontSize = QString::number(nombres);
        d.item(ItemKind::Domicilio).fontSize = QString::number(domicilio);
        for (ItemKind kind : kItemKinds)
            d.item(kind).fontName = QString::fromUtf8(face);
        return d;
    };
    // Sizes no other test uses, so that the first card meets fresh font engines.
    const QslDesign target = design(137, 53, 31, "Tahoma");
    // The target is drawn once before and once after the others; the two images must match.
    const QImage first = redraw(target, &record);
    // These drawings are made only for their side effects on font state, and their images are
    // thrown away.
    for (const QslDesign& other : { design(61, 137, 53, "Tahoma"), design(31, 67, 137, "Tahoma"),
             design(89, 41, 23, "Trebuchet MS"), design(151, 71, 33, "Tahoma") })
        redraw(other, &record);
    EXPECT_EQ(Differences(redraw(target, &record), first), QString());
}

// Redrawing and filling twice on one renderer, and once on a new one, must all give the same
// pixels.
TEST_F(RendererTest, RedrawingWithOneRecordGivesIdenticalPixels)
{
    QslDesign design = BlankDesign(background(1600, 1000), BoxScheme::Amarillo);
    design.item(ItemKind::Call).text = QStringLiteral("EA4ZZZ");
    design.item(ItemKind::Nombres).text = QStringLiteral("Juan Pérez");
    const QsoRecord record = SampleRecord();

    DesignRenderer renderer;
    ASSERT_TRUE(renderer.RedrawDesign(design).ok());
    renderer.FillQsoData(record);
    const QImage first = renderer.surface().image();
    // The second pass reuses the renderer that already holds a filled card.
    ASSERT_TRUE(renderer.RedrawDesign(design).ok());
    renderer.FillQsoData(record);
    EXPECT_EQ(Differences(renderer.surface().image(), first), QString());
    EXPECT_EQ(Differences(redraw(design, &record), first), QString());
}

// Two threads each copy one redrawn card and fill a different record on it; each result must equal
// a full redraw and fill of that record.
TEST_F(RendererTest, WorkersFillingCopiesMatchFullRedrawsOnOtherThreads)
{
    QslDesign design = BlankDesign(background(1600, 1000), BoxScheme::Verde);
    design.item(ItemKind::Call).text = QStringLiteral("EA4ZZZ");
    design.item(ItemKind::Otro).text = QStringLiteral("Locator IN80");
    const QsoRecord records[]
        = { SampleRecord(), { "EA8XYZ", "31/12/23", "23:59", "FT8", "6m", "-12", "", "cq" } };

    DesignRenderer main;
    ASSERT_TRUE(main.RedrawDesign(design).ok());
    const QImage redrawn = main.surface().image();
    // The expected cards are drawn here, on the main thread, before the workers start.
    QImage expected[2];
    for (int i = 0; i < 2; ++i)
        expected[i] = redraw(design, &records[i]);
    // The two records must produce different cards, or matching each worker's result would prove
    // nothing.
    ASSERT_NE(expected[0], expected[1]);

    QImage filled[2];
    std::thread workers[2];
    for (int i = 0; i < 2; ++i) {
        // Each worker owns its renderer and writes only its own slot of filled, so the threads
        // share nothing but read-only inputs.
        workers[i] = std::thread([&, i] {
            DesignRenderer worker;
            // setCard hands the worker the redrawn image, so the fill works without a redraw of
            // its own.
            worker.surface().setCard(redrawn);
            worker.FillQsoData(records[i]);
            filled[i] = worker.surface().image();
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Differences(filled[i], expected[i]), QString());
    }
    // The main renderer's surface must still hold the plain redrawn card after both fills.
    EXPECT_EQ(main.surface().image(), redrawn) << "the workers drew on copies";
}

TEST_F(RendererTest, DecodedBackgroundDrawsTheSameAsThePictureFile)
{
    const QString path = background(1050, 700);
    QslDesign design = BlankDesign(path, BoxScheme::Negro);
    design.item(ItemKind::Call).text = QStringLiteral("EA4ZZZ");
    const QImage fromFile = redraw(design);
    DesignRenderer renderer;
    // The picture decoded with readPicture is passed to the overload taking an image, and must
    // draw the same as giving the file path.
    ASSERT_TRUE(renderer.RedrawDesign(design, CardSurface::readPicture(path)).ok());
    EXPECT_EQ(Differences(renderer.surface().image(), fromFile), QString());
}

// Each data value is placed at its own fixed position, so empty Date and Band cells do not shift
// the cells beside them; the correspondent and a long note are checked as well.
TEST_F(RendererTest, DataValuesArePlacedByTheirOwnConstants)
{
    const QString path = background(1600, 1000);
    const QsoRecord full = SampleRecord();
    // Date and Band are emptied, the call loses its suffix, and the notes become 120 wide letters.
    QsoRecord gaps = full;
    gaps.Date.clear();
    gaps.Band.clear();
    gaps.CallSign = QStringLiteral("LU1ABC");
    gaps.Notes = QString(120, u'W');
    QslDesign design = BlankDesign(path, BoxScheme::Verde);
    const QImage withAll = redraw(design, &full);
    const QImage withGaps = redraw(design, &gaps);
    const QImage empty = redraw(design);

    // Time, Mode, Report and Satellite cells do not move when Date and Band are empty.
    const auto cell = [](double from, double to) {
        // A data cell from column from to column to, between rows 16 v and 17.5 v and inset 2
        // pixels; for 6.0 to 7.5 that is x 482 to 598 and y 770 to 838.
        return QRect(
            QPoint(int(from * 80) + 2, 16 * 48 + 2), QPoint(int(to * 80) - 2, 17.5 * 48 - 2));
    };
    for (auto [from, to] :
        { std::pair { 6.0, 7.5 }, { 9.5, 11.5 }, { 11.5, 13.0 }, { 13.0, 16.0 } }) {
        SCOPED_TRACE(from);
        const QRect area = cell(from, to);
        EXPECT_EQ(Differences(withGaps.copy(area), withAll.copy(area)), QString());
        EXPECT_NE(withAll.copy(area), empty.copy(area)) << "value not printed";
    }
    // Neighbours spill a little into these cells; their middles stay empty.
    for (auto [from, to] : { std::pair { 3.0, 6.0 }, { 7.5, 9.5 } }) {
        // For the emptied Date and Band cells, only the middle is compared: 0.3 u in from each
        // side and from row 17 v down.
        const QRect dataRow(
            QPoint(int((from + 0.3) * 80), 17 * 48), QPoint(int((to - 0.3) * 80), 17.5 * 48 - 2));
        EXPECT_EQ(Differences(withGaps.copy(dataRow), empty.copy(dataRow)), QString())
            << "an empty value prints nothing";
    }

    // The correspondent: red, centred on 12 u, four points above the data row's size.
    DesignRenderer sizes;
    sizes.surface().setPicture(GradientBackground(1600, 1000));
    // The data row's size is the one that fits a 48-pixel row, given to FitFontSize in twips.
    const int dataSize = sizes.FitFontSize(48 * TPP, "Trebuchet MS", true, false);
    sizes.surface().setFontSize(float(dataSize + 4));
    // textWidth is measured in twips, so dividing by TPP gives the call's width in pixels.
    const double callWidth = sizes.surface().textWidth("LU1ABC") / TPP;
    const QRect call = BoundsOfColor(withGaps, kRed, QRect(0, 600, 1600, 200));
    ASSERT_FALSE(call.isNull());
    // The ink's centre must be within 4 pixels of 960, which is 12 u on this card.
    EXPECT_NEAR((call.left() + call.right() + 1) / 2.0, 960, 4);
    EXPECT_NEAR(call.width(), callWidth, 12) << "the ink is the advance less the side bearings";

    // A long note is not clipped by the box: it runs on to the card's edge.
    EXPECT_GT(CountColor(withGaps, kBlack, QRect(QPoint(1420, 870), QPoint(1599, 925))), 50);
    EXPECT_GT(CountColor(withGaps, kBlack, QRect(QPoint(1590, 870), QPoint(1599, 925))), 0);
}

namespace {

// Builds count contacts that differ only in a few fields, so the box test can predict which texts
// each number of rows prints.
std::vector<CardQso> SampleContacts(int count)
{
    std::vector<CardQso> contacts;
    for (int i = 0; i < count; ++i) {
        CardQso contact;
        contact.record = { "EA0ABC", QStringLiteral("0%1/03/2024").arg(i + 1), "09:30", "FT8",
            "20m", "-10", i == 1 ? "AO-91" : "", QStringLiteral("NOTA %1").arg(i) };
        // Frequency is set only on odd contacts, the QSL is missing only on the third, and only
        // the fourth has a manager.
        contact.extras.Frequency = i % 2 ? "14.074000" : "";
        contact.extras.QslReceived = i != 2;
        contact.extras.QslVia = i == 3 ? "EA1MGR" : "";
        contacts.push_back(contact);
    }
    return contacts;
}

} // namespace

// A box of one to six rows, on the widest and the lowest card the program takes and with
// every option on: it stays on the card (a box that would pass the bottom edge moves up),
// and every text the fill prints stays in its cell.
TEST_F(RendererTest, BoxOfSeveralRowsStaysOnTheCardAndTextsInTheirCells)
{
    // For each card size the background image is kept, so the card's bottom row can be compared
    // with it.
    for (const QSize size : { QSize(1050, 700), QSize(1600, 1000) }) {
        const QString path = background(size.width(), size.height());
        const QImage& bg = backgroundImage(path);
        for (const int rows : { 1, 2, 6 }) {
            SCOPED_TRACE(QStringLiteral("%1x%2, %3 rows")
                             .arg(size.width())
                             .arg(size.height())
                             .arg(rows)
                             .toStdString());
            QslDesign design = BlankDesign(path, BoxScheme::Verde);
            design.item(ItemKind::Call).text = "EA4ZZZ";
            // Every box option is on, so the fill prints the extra texts the assertions below
            // count.
            const BoxOptions options = test::EveryBoxOption();
            design.setBoxOptions(options);
            DesignRenderer renderer;
            // The row count is given to both the redraw and the fill, with the box for that many
            // rows.
            ASSERT_TRUE(renderer.RedrawDesign(design, false, rows).ok());
            renderer.FillQsoData(SampleContacts(rows), CardBoxFor(design, rows));

            // boxRect is in twips, so the card's rectangle is converted to twips before testing
            // that it contains the box.
            const QRectF card(0, 0, PixelsToTwips(size.width()), PixelsToTwips(size.height()));
            const QRectF box = renderer.boxRect();
            EXPECT_TRUE(card.contains(box)) << box.top() << " " << box.bottom();
            const double v = renderer.RowUnit();
            // The rows go down from the header row, and up from the bottom edge when needed.
            EXPECT_GE(box.height(), (rows - 1 + 19.3 - 14.9) * v - 1);
            if (rows == 1) {
                EXPECT_NEAR(box.top(), 14.9 * v, 1);
            }
            // The bottom rows of the card are the background's.
            for (int x = 0; x < size.width(); x += 7)
                ASSERT_EQ(renderer.surface().image().pixel(x, size.height() - 1),
                    bg.pixel(x, size.height() - 1));

            // Each text's rectangle may pass its cell by one pixel on either side, but its centre
            // must lie inside the cell.
            const auto& texts = renderer.boxTexts();
            QStringList printed;
            for (const auto& text : texts) {
                printed << text.text;
                SCOPED_TRACE(text.text.toStdString());
                EXPECT_GE(text.rect.left(), text.cell.left() - 1);
                EXPECT_LE(text.rect.right(), text.cell.right() + 1);
                EXPECT_TRUE(text.cell.contains(text.rect.center()));
            }
            // The worked call with "Ø" and its manager (from the fourth contact on), the
            // thanks of each row, and the band with the frequency where the log gave one.
            EXPECT_TRUE(printed.contains("EAØABC"));
            // The manager only exists from the fourth contact, the frequency from the second, and
            // the third contact's missing QSL turns one TNX into a PSE and drops the TNX QSL.
            EXPECT_EQ(printed.contains("via EA1MGR"), rows >= 4);
            EXPECT_EQ(printed.count("TNX"), rows >= 3 ? rows - 1 : rows);
            EXPECT_EQ(printed.count("PSE"), rows >= 3 ? 1 : 0);
            EXPECT_EQ(printed.contains("TNX QSL"), rows < 3);
            EXPECT_EQ(printed.contains("20m 14.074000"), rows >= 2);
            // The notes of every contact joined, as far as they fit.
            const QString notes = printed.filter(QStringLiteral("NOTA")).value(0);
            // With several rows the notes are joined with " / " in contact order, and may be cut
            // short to fit.
            if (rows == 1)
                EXPECT_EQ(notes, "NOTA 0");
            else
                EXPECT_TRUE(notes.startsWith("NOTA 0 / NOTA 1")) << notes.toStdString();
        }
    }
}

// With the options off, a card of one contact is the one the program always made, and a
// frequency or a manager the contact has changes nothing on it.
TEST_F(RendererTest, DefaultOptionsGiveTheCardOfOneRecord)
{
    // Uses a 1100 x 700 card and the Rojo scheme, unlike the other tests.
    const QslDesign design = BlankDesign(background(1100, 700), BoxScheme::Rojo);
    const QsoRecord record = SampleRecord();
    const QImage plain = redraw(design, &record);
    DesignRenderer renderer;
    ASSERT_TRUE(renderer.RedrawDesign(design, false, 1).ok());
    // The contact has a frequency, yet with default options the card must still match one filled
    // from the bare record.
    CardQso contact { record, {} };
    contact.extras.Frequency = "14.200";
    renderer.FillQsoData({ contact }, CardBoxFor(design));
    // Compared with operator== rather than Differences: the two images must be identical.
    EXPECT_EQ(renderer.surface().image(), plain);
}
