#include <gtest/gtest.h>

#include "qso/OutputNames.h"

using namespace zavazo;

TEST(OutputNames, EachSourceNamesItsCard)
{
    EXPECT_EQ(LogCardName("EA1ABC", "20240305"), "EA1ABC_20240305.jpg");
    EXPECT_EQ(NumberedCardName("EA1ABC_20240305.jpg", 2), "EA1ABC_20240305_2.jpg");
    EXPECT_EQ(NumberedCardName("EA1ABC_20240305.jpg", 12), "EA1ABC_20240305_12.jpg");
    EXPECT_EQ(RequestCardName("EA1ABC", "05/03/2024"), "EA1ABC_05032024.jpg");
    EXPECT_EQ(EntryFormProposedName("EA1ABC"), "EA1ABC");
    // Non-ASCII calls or notes are kept; only what could leave the folder is replaced.
    EXPECT_EQ(
        LogCardName(QString::fromUtf8("ÑÁ1Ü"), "20240305"), QString::fromUtf8("ÑÁ1Ü_20240305.jpg"));
}

// A portable suffix gives the same underscore in every source; before, the two batches put a
// "/" into the name and the card was never written.
TEST(OutputNames, PortableCallsStayInTheOutputFolder)
{
    EXPECT_EQ(RequestCardName("EA1ABC/P", "05/03/2024"), "EA1ABC_P_05032024.jpg");
    EXPECT_EQ(LogCardName("EA1ABC/P", "20240305"), "EA1ABC_P_20240305.jpg");
    EXPECT_EQ(LogCardName("EA8/LU1XYZ/MM", "20241123"), "EA8_LU1XYZ_MM_20241123.jpg");
    EXPECT_EQ(EntryFormProposedName("EA1ABC/QRP"), "EA1ABC_QRP");
}

TEST(OutputNames, NamesThatCouldLeaveOrHideBecomeSafe)
{
    struct Case {
        QString name;
        QString safe;
    };
    const Case cases[] = {
        { "", "_" },
        { ".", "_" },
        { "..", "_" },
        { "....", "_" },
        { "../../etc/passwd", "_._.._etc_passwd" },
        { ".hidden", "_hidden" },
        { "a\\b", "a_b" },
        { QString("a") + QChar(0) + "b", "a_b" },
        { "a\nb\rc\td", "a_b_c_d" },
        { QString("x") + QChar(0x7F) + QChar(0x85), "x__" },
        { "a.b.", "a.b." },
        { "EA1ABC", "EA1ABC" },
        // What Windows file systems refuse (a card folder on a USB stick).
        { "a<b>c:d\"e|f?g*h", "a_b_c_d_e_f_g_h" },
        { "EA1ABC:P", "EA1ABC_P" },
        { QString::fromUtf8("Ñ|ü"), QString::fromUtf8("Ñ_ü") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(SafeFileName(c.name), c.safe);
    }
    EXPECT_EQ(LogCardName("..", ""), "___.jpg");
    EXPECT_EQ(LogCardName("/", "/"), "___.jpg");
    EXPECT_EQ(RequestCardName("../x", "//"), "___x_.jpg");
    EXPECT_EQ(RequestCardName("K1ABC?", "05/03/2024"), "K1ABC__05032024.jpg");
    EXPECT_EQ(EntryFormProposedName("EA1*ABC"), "EA1_ABC");
}

// Windows takes the part of a name before its first dot for a device when it is one: a dot
// in the call must not end that part, whatever the source. The extension and the date keep
// theirs.
TEST(OutputNames, DotsInCallsNeverMakeADeviceName)
{
    EXPECT_EQ(LogCardName("CON.TXT", "20240305"), "CON_TXT_20240305.jpg");
    EXPECT_EQ(LogCardName("NUL.", "20240305"), "NUL__20240305.jpg");
    EXPECT_EQ(RequestCardName("COM1.EA1ABC", "05/03/2024"), "COM1_EA1ABC_05032024.jpg");
    EXPECT_EQ(RequestCardName("AUX", "05.03.2024"), "AUX_05.03.2024.jpg");
    EXPECT_EQ(EntryFormProposedName("PRN.X/P"), "PRN_X_P");
    EXPECT_EQ(NumberedCardName(LogCardName("LPT1.", "20240305"), 2), "LPT1__20240305_2.jpg");
}
