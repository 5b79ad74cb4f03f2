/*
 * Tests that a QSL design starts from fixed per-item defaults, and that ResetDesign clears the
 * picture and texts but keeps the box scheme and some positions. They also cover how the image
 * name is taken from the path, that copies share no state, and that box scheme words convert both
 * ways.
 */
#include <gtest/gtest.h>

#include "design/QslDesign.h"

using namespace zavazo;

TEST(QslDesign, StartsWithTheDefaultDesign)
{
    const QslDesign design;
    EXPECT_EQ(design.imagePath(), QString());
    EXPECT_EQ(design.box(), BoxScheme::None);
    const TextItem& call = design.item(ItemKind::Call);
    EXPECT_EQ(call.x, "0");
    EXPECT_EQ(call.y, "-700");
    EXPECT_EQ(call.fontName, "Tahoma");
    EXPECT_EQ(call.fontSize, "150");
    EXPECT_EQ(call.color, 255);
    EXPECT_EQ(design.item(ItemKind::Nombres).color, 14737632);
    EXPECT_EQ(design.item(ItemKind::Domicilio).fontSize, "30");
    EXPECT_EQ(design.item(ItemKind::Otro).color, 65280);
}

TEST(QslDesign, ResetLeavesCallXOtroPositionAndBoxAlone)
{
    QslDesign design;
    design.setImagePath("/fondos/a.jpg");
    design.setBox(BoxScheme::Rojo);
    for (ItemKind kind : kItemKinds) {
        TextItem& item = design.item(kind);
        // Every item gets the same non-default values, so after the reset each field shows whether
        // it went back to its default or was kept.
        item = { "texto", "1562.5", "-33", "Arial", "12", 7, 0, 1 };
    }
    ResetDesign(design);

    EXPECT_EQ(design.imagePath(), QString());
    EXPECT_EQ(design.imageName(), QString());
    EXPECT_EQ(design.box(), BoxScheme::Rojo);
    for (ItemKind kind : kItemKinds) {
        SCOPED_TRACE(static_cast<int>(kind));
        const TextItem& item = design.item(kind);
        const TextItem defaults = DefaultTextItem(kind);
        EXPECT_EQ(item.text, QString());
        EXPECT_EQ(item.fontName, defaults.fontName);
        EXPECT_EQ(item.fontSize, defaults.fontSize);
        EXPECT_EQ(item.color, defaults.color);
        EXPECT_EQ(item.bold, defaults.bold);
        EXPECT_EQ(item.italic, defaults.italic);
    }
    // Call keeps its x but its y is back to -700, while Otro keeps both coordinates.
    EXPECT_EQ(design.item(ItemKind::Call).x, "1562.5");
    EXPECT_EQ(design.item(ItemKind::Call).y, "-700");
    EXPECT_EQ(design.item(ItemKind::Nombres).x, "2000");
    EXPECT_EQ(design.item(ItemKind::Domicilio).y, "3500");
    EXPECT_EQ(design.item(ItemKind::Otro).x, "1562.5");
    EXPECT_EQ(design.item(ItemKind::Otro).y, "-33");
}

TEST(QslDesign, ImageNameFollowsImagePathOnEitherSeparator)
{
    QslDesign design;
    design.setImagePath("C:\\Programa\\Fondos\\fondo1.jpg");
    EXPECT_EQ(design.imageName(), "fondo1.jpg");
    design.setImagePath("/home/ham/Fondos/fondo2.jpg");
    EXPECT_EQ(design.imageName(), "fondo2.jpg");
    design.setImagePath("sinCarpeta.jpg");
    EXPECT_EQ(design.imageName(), "sinCarpeta.jpg");
    // A 1500-character file name is cut to kMaxImageNameLength; only the length is checked, not
    // which characters remain.
    design.setImagePath("/x/" + QString(1500, 'a'));
    EXPECT_EQ(design.imageName().size(), QslDesign::kMaxImageNameLength);
}

TEST(QslDesign, CopiesAreIndependentValues)
{
    QslDesign design;
    design.setImagePath("a.jpg");
    design.setBox(BoxScheme::Azul);
    QslDesign copy = design;
    EXPECT_EQ(copy, design);
    copy.setImagePath("b.jpg");
    // Editing an item of the copy must leave the original's item unchanged.
    copy.item(ItemKind::Otro).x = "1";
    EXPECT_NE(copy, design);
    EXPECT_EQ(design.imageName(), "a.jpg");
    EXPECT_EQ(design.item(ItemKind::Otro).x, "0");
}

TEST(QslDesign, SchemeWords)
{
    for (BoxScheme scheme : { BoxScheme::Verde, BoxScheme::Azul, BoxScheme::Amarillo,
             BoxScheme::Celeste, BoxScheme::Rojo, BoxScheme::Negro })
        EXPECT_EQ(BoxSchemeFromWord(BoxSchemeWord(scheme)), scheme);
    EXPECT_EQ(BoxSchemeWord(BoxScheme::None), QString());
    // Matching is exact: a lower-case word or a trailing space gives None, just as None gives an
    // empty word.
    EXPECT_EQ(BoxSchemeFromWord("verde"), BoxScheme::None);
    EXPECT_EQ(BoxSchemeFromWord("Verde "), BoxScheme::None);
}
