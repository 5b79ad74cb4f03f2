/*
 * Checks the design number helpers through tables of text and expected value. ReadLeadingNumber
 * takes a sign, digits and one point from the start of the text after leading blanks, with no
 * exponent. ReadLeadingNumberWithExponent adds an optional exponent. ReadDesignNumber accepts
 * either decimal separator but refuses any text that is not wholly one finite float.
 * WriteDesignNumber writes plain digits whatever the locale.
 */
#include <gtest/gtest.h>

#include "design/Numbers.h"

#include <QLocale>

#include <optional>

using namespace zavazo;

TEST(ReadLeadingNumber, ReadsTheNumberAtTheStartOfTheText)
{
    struct Case {
        const char* text;
        double value;
    };
    // Each row traces one rule. "14,074" gives 14 because the comma ends the number, and "1.2.3"
    // stops at the second point. "- 1" gives 0 because a blank after the sign ends it, and "1e3"
    // gives 1 because no exponent is read here.
    const Case cases[] = {
        { "14.025", 14.025 },
        { "7", 7 },
        { "14,074", 14 },
        { "USB", 0 },
        { "", 0 },
        { "  3.5", 3.5 },
        { "\t21.2", 21.2 },
        { "-700", -700 },
        { "+1", 1 },
        { "1562.5", 1562.5 },
        { ".5", 0.5 },
        { "5.", 5 },
        { "-", 0 },
        { ".", 0 },
        { "1.2.3", 1.2 },
        { "50.313MHz", 50.313 },
        { "1 4", 1 },
        { "- 1", 0 },
        { "1e3", 1 },
        { "00144.3", 144.3 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(ReadLeadingNumber(QString::fromUtf8(c.text)), c.value);
    }
}

TEST(ReadLeadingNumberWithExponent, ReadsAnExponentAfterTheDigits)
{
    // An exponent counts only when digits follow it, so "12E" and "12e-" keep 12, while "E5" has
    // no leading digits and gives 0.
    const struct {
        const char* text;
        double value;
    } cases[] = {
        { "", 0 },
        { "-700", -700 },
        { "1.5E2", 150 },
        { "12abc", 12 },
        { " 2e3", 2000 },
        { "-1.5e-1", -0.15 },
        { "4E+1x", 40 },
        { "12E", 12 },
        { "12e-", 12 },
        { "E5", 0 },
        { "1562.5", 1562.5 },
        { "abc", 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(ReadLeadingNumberWithExponent(QString::fromUtf8(c.text)), c.value);
    }
}

TEST(ReadDesignNumber, ReadsEitherDecimalSeparatorAndRejectsWhatIsNoNumber)
{
    const struct {
        const char* text;
        // std::nullopt marks text that must be refused whole: a trailing unit, inf, nan, a value
        // beyond float range such as 1e39, or both separators in one number.
        std::optional<float> value;
    } cases[] = {
        { "1562.5", 1562.5f },
        { "1562,5", 1562.5f },
        { " -700 ", -700.0f },
        { "150", 150.0f },
        { "1e3", 1000.0f },
        { "", std::nullopt },
        { "abc", std::nullopt },
        { "12px", std::nullopt },
        { "inf", std::nullopt },
        { "nan", std::nullopt },
        { "1e39", std::nullopt },
        { "1.5,2", std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ReadDesignNumber(QString::fromUtf8(c.text)), c.value);
    }
}

TEST(WriteDesignNumber, WritesPlainNumbersWhateverTheLocale)
{
    const QLocale previous;
    // German writes a comma as the decimal separator and a point for grouping, so a locale-bound
    // writer would give "1562,5" or grouped digits. The previous default is restored at the end.
    QLocale::setDefault(QLocale(QLocale::German));
    EXPECT_EQ(WriteDesignNumber(4000), "4000");
    EXPECT_EQ(WriteDesignNumber(1562.5), "1562.5");
    EXPECT_EQ(WriteDesignNumber(-412.5), "-412.5");
    EXPECT_EQ(WriteDesignNumber(123456789), "123456789");
    // Whatever is written reads back to the same float.
    EXPECT_EQ(ReadDesignNumber(WriteDesignNumber(-7.5)), -7.5f);
    QLocale::setDefault(previous);
}
