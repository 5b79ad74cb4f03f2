#include <gtest/gtest.h>

#include <QFont>
#include <QFontInfo>

#include "render/DesignRenderer.h"
#include "render/Fonts.h"

using namespace zavazo;

TEST(Fonts, DesignFacesResolveToInstalledFonts)
{
    const struct {
        const char* face;
        const char* family;
        bool bold;
    } cases[] = {
        { "Tahoma", "Tahoma", false },
        { "Tahoma", "Tahoma", true },
        { "Trebuchet MS", "Open Sans", true },
        { "Fixedsys", "Fixedsys", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.face);
        QFont font(ResolveFontFamily(QString::fromUtf8(c.face)));
        font.setBold(c.bold);
        const QFontInfo info(font);
        EXPECT_EQ(info.family(), QString::fromUtf8(c.family));
        EXPECT_EQ(info.bold(), c.bold);
    }
}

// The box face must be narrow enough for the box: the title (white on the scheme colour)
// has to end inside its cell, and a full date inside its column.
TEST(Fonts, TheBoxTextsFitTheirCells)
{
    DesignRenderer renderer;
    QImage card(1600, 1000, QImage::Format_RGB32);
    renderer.surface().setPicture(card);
    const double u = renderer.ColumnUnit();
    renderer.FitFontSize(renderer.RowUnit(), QStringLiteral("Trebuchet MS"), true, false);
    EXPECT_LT(4 * u + renderer.surface().textWidth(QStringLiteral("CONFIRMO QSO CON")), 9 * u);
    EXPECT_LT(renderer.surface().textWidth(QStringLiteral("05/03/2024")), 3 * u);
}
