#include <gtest/gtest.h>

#include <QFont>
#include <QFontInfo>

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
        { "Trebuchet MS", "DejaVu Sans", true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.face);
        QFont font(resolveFontFamily(QString::fromUtf8(c.face)));
        font.setBold(c.bold);
        const QFontInfo info(font);
        EXPECT_EQ(info.family(), QString::fromUtf8(c.family));
        EXPECT_EQ(info.bold(), c.bold);
    }
}
