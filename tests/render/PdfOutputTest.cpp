#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/stat.h>

#include "TestSupport.h"
#include "files/FullDisk.h"
#include "render/JpegOutput.h"
#include "render/PdfOutput.h"

using namespace zavazo;
using namespace zavazo::test;

namespace {

constexpr double kPointsPerMm = 72.0 / 25.4;
constexpr int kDpi = 300;
constexpr double kPixelsPerMm = kDpi / 25.4;

// Output of a poppler tool; the test is skipped when the tool is missing.
#define POPPLER(result, tool, ...)                                                                 \
    if (QStandardPaths::findExecutable(tool).isEmpty())                                            \
        GTEST_SKIP() << tool << " (poppler-utils) no está instalado";                              \
    const QString result = RunTool(tool, __VA_ARGS__)

QString RunTool(const QString& tool, const QStringList& args)
{
    QProcess process;
    process.start(tool, args);
    process.waitForFinished(120000);
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

QByteArray SolidCard(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return EncodeJpeg(image, kCardJpegQuality);
}

PdfCardSource FromMemory(const QList<QByteArray>& cards)
{
    return [cards](int index, QByteArray* jpeg, QString*) {
        *jpeg = cards[index];
        return true;
    };
}

// "Page N size: W x H pts" of every page.
QList<QSizeF> PageSizes(const QString& info)
{
    QList<QSizeF> sizes;
    static const QRegularExpression line(R"(Page\s+\d+ size:\s+([\d.]+) x ([\d.]+) pts)");
    for (auto match = line.globalMatch(info); match.hasNext();) {
        const auto m = match.next();
        sizes.append(QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()));
    }
    return sizes;
}

// The box, in millimetres, of the pixels of one page that `belongs` picks.
QRectF BoxOf(const QImage& page, const std::function<bool(QColor)>& belongs)
{
    int left = page.width(), top = page.height(), right = -1, bottom = -1;
    for (int y = 0; y < page.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(page.constScanLine(y));
        for (int x = 0; x < page.width(); ++x) {
            if (!belongs(QColor(row[x])))
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0)
        return {};
    return QRectF(left / kPixelsPerMm, top / kPixelsPerMm, (right + 1 - left) / kPixelsPerMm,
        (bottom + 1 - top) / kPixelsPerMm);
}

bool IsRed(QColor c)
{
    return c.red() > 180 && c.green() < 90 && c.blue() < 90;
}
bool IsGreen(QColor c)
{
    return c.green() > 100 && c.red() < 90 && c.blue() < 90;
}
bool IsBlue(QColor c)
{
    return c.blue() > 180 && c.red() < 90 && c.green() < 90;
}

void ExpectNear(const QRectF& actual, const QRectF& expected)
{
    SCOPED_TRACE(QStringLiteral("(%1, %2, %3 × %4) mm")
                     .arg(actual.x())
                     .arg(actual.y())
                     .arg(actual.width())
                     .arg(actual.height())
                     .toStdString());
    EXPECT_NEAR(actual.left(), expected.left(), 1.0);
    EXPECT_NEAR(actual.top(), expected.top(), 1.0);
    EXPECT_NEAR(actual.right(), expected.right(), 1.0);
    EXPECT_NEAR(actual.bottom(), expected.bottom(), 1.0);
}

QImage RenderPage(const QString& pdf, int page, const QString& folder)
{
    const QString prefix = folder + QStringLiteral("/pagina");
    RunTool("pdftoppm",
        { "-r", QString::number(kDpi), "-png", "-singlefile", "-f", QString::number(page), "-l",
            QString::number(page), pdf, prefix });
    return QImage(prefix + ".png").convertToFormat(QImage::Format_RGB32);
}

} // namespace

// The page size of every layout in points, and how many pages a number of cards fills:
// a card page is the card, with a bleed it grows by the bleed and the crop marks; an A4
// sheet takes three cards (two side by side would leave less than the 10 mm margin), a
// Letter sheet two.
TEST(PdfOutput, PageSizesAndPageCountsOfEachLayout)
{
    struct Case {
        PdfLayout layout;
        int cards;
        QSizeF pageMm;
        int pages;
    };
    const Case cases[] = {
        { { PdfSheet::Card, false }, 2, { 140, 90 }, 2 },
        { { PdfSheet::Card, true }, 1, { 160, 110 }, 1 },
        { { PdfSheet::A4, false }, 9, { 210, 297 }, 3 },
        { { PdfSheet::A4, false }, 10, { 210, 297 }, 4 },
        { { PdfSheet::Letter, false }, 5, { 215.9, 279.4 }, 3 },
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray jpeg = SolidCard({ 1400, 900 }, Qt::blue);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.layout.sheet)) + (c.layout.bleed ? " bleed " : " ")
            + std::to_string(c.cards) + " cards");
        const QString pdf = dir.filePath("qsls.pdf");
        QString error;
        ASSERT_TRUE(WriteCardsPdf(
            pdf, c.cards, FromMemory(QList<QByteArray>(c.cards, jpeg)), c.layout, &error))
            << error.toStdString();
        POPPLER(info, "pdfinfo", { "-f", "1", "-l", "99", pdf });
        const QList<QSizeF> sizes = PageSizes(info);
        ASSERT_EQ(sizes.size(), c.pages) << info.toStdString();
        for (const QSizeF& size : sizes) {
            EXPECT_NEAR(size.width(), c.pageMm.width() * kPointsPerMm, 0.1);
            EXPECT_NEAR(size.height(), c.pageMm.height() * kPointsPerMm, 0.1);
        }
    }
}

// One image per card, as JPEG, at the card's pixel size, holding the card file's very bytes,
// whether the cards share a sheet or each has a page (each card then read into the buffer
// of a card before it, larger or smaller).
TEST(PdfOutput, EmbedsEachCardsJpegBytesUnchanged)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QList<QByteArray> cards
        = { SolidCard({ 1400, 900 }, Qt::red), SolidCard({ 1600, 1000 }, Qt::green),
              SolidCard({ 800, 800 }, Qt::blue), SolidCard({ 1400, 900 }, Qt::red) };
    QStringList files;
    for (int i = 0; i < cards.size(); ++i) {
        files.append(dir.filePath(QStringLiteral("card%1.jpg").arg(i)));
        WriteBytes(files.last(), cards[i]);
    }
    for (const PdfSheet sheet : { PdfSheet::A4, PdfSheet::Card }) {
        SCOPED_TRACE(int(sheet));
        const QString name = sheet == PdfSheet::A4 ? QStringLiteral("a4") : QStringLiteral("card");
        const QString pdf = dir.filePath(name + ".pdf");
        QString error;
        ASSERT_TRUE(WriteCardsPdf(pdf, files, { sheet, false }, &error)) << error.toStdString();

        POPPLER(list, "pdfimages", { "-list", pdf });
        QStringList rows = list.split('\n', Qt::SkipEmptyParts).mid(2);
        ASSERT_EQ(rows.size(), cards.size()) << list.toStdString();
        const QSize sizes[] = { { 1400, 900 }, { 1600, 1000 }, { 800, 800 }, { 1400, 900 } };
        for (int i = 0; i < rows.size(); ++i) {
            const QStringList columns = rows[i].simplified().split(' ');
            ASSERT_GE(columns.size(), 9) << rows[i].toStdString();
            EXPECT_EQ(columns[3].toInt(), sizes[i].width()) << rows[i].toStdString();
            EXPECT_EQ(columns[4].toInt(), sizes[i].height()) << rows[i].toStdString();
            EXPECT_EQ(columns[8], "jpeg") << rows[i].toStdString();
        }
        RunTool("pdfimages", { "-j", pdf, dir.filePath(name) });
        for (int i = 0; i < cards.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(
                ReadBytes(dir.filePath(name + QStringLiteral("-%1.jpg").arg(i, 3, 10, QChar('0')))),
                cards[i]);
        }
    }
}

// Where the cards land on the printed page, within 1 mm at 300 dpi: each layout's places in
// the log's order, the bleed covered by the picture with crop marks outside it, and a card
// of another shape centred at its own proportions.
TEST(PdfOutput, CardsLandWhereTheLayoutPutsThem)
{
    struct Placed {
        std::function<bool(QColor)> colour;
        QRectF mm;
    };
    struct Case {
        const char* name;
        PdfLayout layout;
        QList<QByteArray> cards;
        QList<Placed> expected;
    };
    const QByteArray red = SolidCard({ 1400, 900 }, Qt::red);
    const QByteArray green = SolidCard({ 1400, 900 }, QColor(0, 160, 0));
    const QByteArray blue = SolidCard({ 1400, 900 }, Qt::blue);
    const Case cases[] = {
        { "card", { PdfSheet::Card, false }, { blue }, { { IsBlue, { 0, 0, 140, 90 } } } },
        // 146 × 96 mm of bleed on a 160 × 110 mm page.
        { "bleed", { PdfSheet::Card, true }, { blue }, { { IsBlue, { 7, 7, 146, 96 } } } },
        // 2:1 fills the width, 70 mm tall; a square fills the height, 90 mm wide.
        { "wide", { PdfSheet::Card, false }, { SolidCard({ 1600, 800 }, Qt::blue) },
            { { IsBlue, { 0, 10, 140, 70 } } } },
        { "square", { PdfSheet::Card, false }, { SolidCard({ 900, 900 }, Qt::blue) },
            { { IsBlue, { 25, 0, 90, 90 } } } },
        // With a bleed a wide card reaches 3 mm past the sides, no further up or down.
        { "wide bleed", { PdfSheet::Card, true }, { SolidCard({ 1600, 800 }, Qt::blue) },
            { { IsBlue, { 7, 18.7, 146, 73 } } } },
        { "a4", { PdfSheet::A4, false }, { red, green, blue },
            { { IsRed, { 35, 13.5, 140, 90 } }, { IsGreen, { 35, 103.5, 140, 90 } },
                { IsBlue, { 35, 193.5, 140, 90 } } } },
        { "letter", { PdfSheet::Letter, false }, { red, green },
            { { IsRed, { 37.95, 49.7, 140, 90 } }, { IsGreen, { 37.95, 139.7, 140, 90 } } } },
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString pdf = dir.filePath("qsls.pdf");
        QString error;
        ASSERT_TRUE(WriteCardsPdf(pdf, int(c.cards.size()), FromMemory(c.cards), c.layout, &error))
            << error.toStdString();
        if (QStandardPaths::findExecutable("pdftoppm").isEmpty())
            GTEST_SKIP() << "pdftoppm (poppler-utils) no está instalado";
        const QImage page = RenderPage(pdf, 1, dir.path());
        ASSERT_FALSE(page.isNull());
        for (const Placed& placed : c.expected)
            ExpectNear(BoxOf(page, placed.colour), placed.mm);
    }
}

// The marks stand outside the cards: in the slug of a bled card, in the margins of a sheet,
// on the lines the cards are cut along.
TEST(PdfOutput, MarksStandOnTheCutLinesOutsideTheCards)
{
    struct Case {
        PdfLayout layout;
        int cards;
        QList<QPointF> markedMm;
        QList<QPointF> blankMm;
    };
    const Case cases[] = {
        // Trim at 10 and 150 mm across, 10 and 100 mm down; bleed to 7 mm.
        { { PdfSheet::Card, true }, 1, { { 10, 3 }, { 150, 107 }, { 3, 100 }, { 157, 10 } },
            { { 20, 3 }, { 3, 50 }, { 10, 6.8 } } },
        // Cards from 35 to 175 mm across, cut at 13.5, 103.5, 193.5 and 283.5 mm down.
        { { PdfSheet::A4, false }, 1, { { 35, 8 }, { 175, 290 }, { 28, 103.5 }, { 182, 193.5 } },
            { { 100, 8 }, { 28, 150 } } },
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.layout.sheet));
        const QString pdf = dir.filePath("qsls.pdf");
        ASSERT_TRUE(WriteCardsPdf(pdf, c.cards,
            FromMemory(QList<QByteArray>(c.cards, SolidCard({ 1400, 900 }, Qt::white))), c.layout));
        if (QStandardPaths::findExecutable("pdftoppm").isEmpty())
            GTEST_SKIP() << "pdftoppm (poppler-utils) no está instalado";
        const QImage page = RenderPage(pdf, 1, dir.path());
        // The darkest pixel within 0.3 mm: a hairline may fall between two pixels.
        const auto darkest = [&](QPointF mm) {
            int value = 255;
            const QPoint at = (mm * kPixelsPerMm).toPoint();
            for (int dy = -3; dy <= 3; ++dy) {
                for (int dx = -3; dx <= 3; ++dx)
                    value = std::min(value, qGray(page.pixel(at + QPoint(dx, dy))));
            }
            return value;
        };
        for (const QPointF& mm : c.markedMm)
            EXPECT_LT(darkest(mm), 160) << mm.x() << ", " << mm.y();
        for (const QPointF& mm : c.blankMm)
            EXPECT_GT(darkest(mm), 240) << mm.x() << ", " << mm.y();
    }
}

// A full disk, or a card that cannot be read, fails with its reason and leaves neither a cut
// PDF nor a hidden one behind; a PDF already there stays as it was.
TEST(PdfOutput, AFailureLeavesNoCutPdf)
{
    const QList<QByteArray> cards(6, SolidCard({ 1400, 900 }, Qt::blue));
    // Cards made in memory, and cards read from their files.
    QTemporaryDir cardFolder;
    ASSERT_TRUE(cardFolder.isValid());
    QStringList cardFiles;
    for (int i = 0; i < cards.size(); ++i) {
        cardFiles.append(cardFolder.filePath(QStringLiteral("card%1.jpg").arg(i)));
        WriteBytes(cardFiles.last(), cards[i]);
    }
    for (const auto kind : FullDisk::kinds()) {
        for (const bool inFiles : { false, true }) {
            SCOPED_TRACE(std::string(FullDisk::name(kind)) + (inFiles ? ", files" : ", memory"));
            QTemporaryDir dir;
            ASSERT_TRUE(dir.isValid());
            FullDisk disk(kind, dir.path());
            if (!disk.available())
                continue;
            const QString pdf = disk.folder() + "/qsls.pdf";
            WriteBytes(pdf, "PDF viejo");
            disk.fill(4096);
            QString error;
            const bool written = inFiles
                ? WriteCardsPdf(pdf, cardFiles, {}, &error)
                : WriteCardsPdf(pdf, int(cards.size()), FromMemory(cards), {}, &error);
            disk.release();
            EXPECT_FALSE(written);
            EXPECT_TRUE(error.contains(disk.reason())) << error.toStdString();
            EXPECT_EQ(ReadBytes(pdf), "PDF viejo");
            EXPECT_EQ(disk.entries(), QStringList({ "qsls.pdf" }));
        }
    }

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    WriteBytes(dir.filePath("buena.jpg"), cards[0]);
    WriteBytes(dir.filePath("rota.jpg"), "no soy un JPEG");
    // A pipe among the cards is refused when its turn comes; reading ahead never waits on it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("tubo.jpg")).constData(), 0600), 0);
    const struct {
        QStringList files;
        QString reason;
    } unreadable[] = {
        { { dir.filePath("buena.jpg"), dir.filePath("rota.jpg") }, "QSL 2: no es una imagen JPEG" },
        { { dir.filePath("buena.jpg"), dir.filePath("falta.jpg") }, "falta.jpg" },
        { { dir.filePath("buena.jpg"), dir.filePath("buena.jpg"), dir.filePath("tubo.jpg") },
            "tubo.jpg" },
        { {}, "no hay QSLs" },
    };
    for (const auto& c : unreadable) {
        SCOPED_TRACE(c.reason.toStdString());
        QString error;
        EXPECT_FALSE(WriteCardsPdf(dir.filePath("qsls.pdf"), c.files, {}, &error));
        EXPECT_TRUE(error.startsWith("No se pudo escribir el PDF ")) << error.toStdString();
        EXPECT_TRUE(error.contains(c.reason)) << error.toStdString();
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
            QStringList({ "buena.jpg", "rota.jpg" }));
    }
}
