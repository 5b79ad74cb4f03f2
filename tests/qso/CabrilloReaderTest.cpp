/*
 * Tests ReadCabrillo and its helpers with table-driven and folder-driven cases. Case folders
 * supply inputs together with the expected error, caption, sent call and display lines. Small
 * tables check the kilohertz-to-megahertz text and the band designators. Logs built inside the
 * tests check that one faulty QSO line discards every entry and reports its line, that very long
 * lines are bounded, and how headers and the last QSO line fill the log. Each test builds its own
 * input and inspects only the CabrilloLog that comes back.
 */
#include <gtest/gtest.h>

#include "ExpectedLog.h"
#include "qso/CabrilloReader.h"

using namespace zavazo;

TEST(CabrilloReader, CaseFolders)
{
    const auto cases = test::ReaderCases(QStringLiteral("cabrillo"));
    // At least two case folders must be found, so an empty or misnamed folder fails instead of
    // passing with no iterations.
    ASSERT_GE(cases.size(), 2u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        ASSERT_FALSE(c.input.isEmpty());
        const CabrilloLog log = ReadCabrillo(c.input);
        // A case whose values hold an error key expects the import to fail, and the message must
        // be that error, a newline, then the text of the offending line.
        if (c.values.contains("error")) {
            EXPECT_EQ(log.error, c.values.value("error"));
            EXPECT_EQ(CabrilloErrorMessage(log),
                c.values.value("error") + u'\n' + c.values.value("line"));
        } else {
            EXPECT_TRUE(log.error.isEmpty()) << CabrilloErrorMessage(log).toStdString();
            EXPECT_EQ(CabrilloCaption(log), c.values.value("caption"));
            EXPECT_EQ(log.sentCall, c.values.value("sent"));
        }
        // Entries are compared on both branches, so a failing case must also state which entries
        // it expects.
        EXPECT_EQ(test::DisplayLines(log.entries), c.entries);
    }
}

TEST(CabrilloReader, KilohertzBecomeMegahertzText)
{
    struct Case {
        const char* khz;
        const char* mhz;
    };
    // The field is divided by 1000 and trailing zeros and a bare point are dropped: 7000 gives 7,
    // 1830 gives 1.83, 14025.5 gives 14.0255, and the leading zero of 07284 goes. Anything that is
    // not one non-negative decimal number, including empty text, gives empty text.
    const Case cases[] = {
        { "14025", "14.025" },
        { "7000", "7" },
        { "07284", "7.284" },
        { "1830", "1.83" },
        { "50100", "50.1" },
        { "14025.5", "14.0255" },
        { "500", "0.5" },
        { "5", "0.005" },
        { "0", "0" },
        { "144300", "144.3" },
        { "X-", "" },
        { "", "" },
        { "14.0.1", "" },
        { "-7000", "" },
        { "14,025", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.khz);
        EXPECT_EQ(KilohertzToMegahertzText(c.khz), c.mhz);
    }
}

TEST(CabrilloReader, BandDesignatorsFromSixMetresUp)
{
    struct Case {
        const char* field;
        const char* band;
    };
    // Designators from 50 upward map to band names, and a G suffix in either case marks gigahertz.
    // LIGHT maps to light, while a kilohertz frequency, a bare G or empty text gives no band.
    const Case cases[] = {
        { "50", "6m" },
        { "70", "4m" },
        { "144", "2m" },
        { "222", "1.25m" },
        { "432", "70cm" },
        { "902", "33cm" },
        { "1.2G", "23cm" },
        { "2.3G", "13cm" },
        { "3.4G", "9cm" },
        { "5.7G", "6cm" },
        { "10G", "3cm" },
        { "24G", "1.25cm" },
        { "47G", "6mm" },
        { "75G", "4mm" },
        { "122G", "2.5mm" },
        { "134G", "2mm" },
        { "241G", "1mm" },
        { "LIGHT", "light" },
        { "1.2g", "23cm" },
        { "14025", "" },
        { "G", "" },
        { "", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(BandFromCabrilloDesignator(c.field), c.band);
        // Only recognised designators are also fed through a full QSO line, which checks that the
        // reader stores the band and keeps the designator, upper-cased, as the frequency.
        if (*c.band == '\0')
            continue;
        const QByteArray log = QByteArray("QSO: ") + c.field
            + " CW 2024-05-01 1200 EA1ABC 599 IN80 EA2XYZ 599 IN81\n";
        const CabrilloLog read = ReadCabrillo(log);
        ASSERT_EQ(read.entries.size(), 1u) << CabrilloErrorMessage(read).toStdString();
        EXPECT_EQ(read.entries[0][LogField::Band], c.band);
        EXPECT_EQ(read.entries[0][LogField::Frequency], QString(c.field).toUpper());
    }
}

TEST(CabrilloReader, FaultyQsoLineStopsTheImport)
{
    // Each line is faulty in a different way: too few fields, a non-numeric frequency, an X-QSO
    // line with a short date, a time with a colon, a missing time, or a bare tag.
    const char* lines[] = {
        "QSO: 14025 CW 2024-01-01 0000 EA1ABC 599 W1AW",
        "QSO: ABC CW 2024-01-01 0000 EA1ABC 599 14 W1AW 599 05",
        "X-QSO: 14025 CW 01-01-24 0000 EA1ABC 599 14 W1AW 599 05",
        "QSO: 14025 CW 2024-01-01 12:00 EA1ABC 599 14 W1AW 599 05",
        "QSO: 14025 CW 2024-01-01 EA1ABC 599 14 W1AW 599 05",
        "QSO:",
    };
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        // The faulty line always sits third, after a valid QSO line, so errorLine counts from one
        // and the valid first contact must still be discarded.
        const QByteArray log = QByteArray("START-OF-LOG: 3.0\nQSO: 7010 CW 2024-01-01 0000 EA1ABC "
                                          "599 14 W1AW 599 05\n")
            + line + "\nEND-OF-LOG:\n";
        const CabrilloLog read = ReadCabrillo(log);
        EXPECT_EQ(read.error, QString::fromUtf16(kCabrilloQsoError));
        EXPECT_EQ(read.errorLine, 3);
        EXPECT_EQ(read.errorText, QString::fromUtf8(line));
        EXPECT_TRUE(read.entries.empty());
    }
}

// Lines of megabytes (a pasted soapbox, a damaged file) are read only as far as the bound:
// the contacts around them are read as usual, and a faulty one shows only the start of
// its text in the message.
TEST(CabrilloReader, LinesOfMegabytesAreReadOnlyAsFarAsTheBound)
{
    // 2 << 20 is two mebibytes of A's, and the middle QSO line is padded with one mebibyte of
    // spaces before its last field, yet both QSO lines must still give entries.
    const QByteArray huge(2 << 20, 'A');
    const QByteArray qso("QSO: 7010 CW 2024-01-01 0000 EA1ABC 599 14 W1AW 599 05");
    const CabrilloLog read = ReadCabrillo("START-OF-LOG: 3.0\nSOAPBOX: " + huge + "\n" + qso + " "
        + QByteArray(1 << 20, ' ') + "05\n" + qso + "\nEND-OF-LOG:\n");
    EXPECT_TRUE(read.error.isEmpty()) << read.error.toStdString();
    EXPECT_EQ(read.entries.size(), 2u);

    const CabrilloLog faulty
        = ReadCabrillo(qso + "\nQSO: 14025 CW 2024-01-01 0000 EA1ABC " + huge + "\n");
    // The faulty second line is reported by its line number, and its text starts with its fields
    // but is capped at 300 characters.
    EXPECT_EQ(faulty.errorLine, 2);
    EXPECT_TRUE(faulty.errorText.startsWith("QSO: 14025 CW 2024-01-01 0000 EA1ABC AAA"));
    EXPECT_LE(faulty.errorText.size(), 300);
}

TEST(CabrilloReader, LogWithoutQsoLines)
{
    const CabrilloLog log = ReadCabrillo("START-OF-LOG: 3.0\nCREATED-BY: X\nEND-OF-LOG:\n");
    EXPECT_TRUE(log.error.isEmpty());
    EXPECT_TRUE(log.entries.empty());
    EXPECT_TRUE(log.sentCall.isEmpty());
    // With no QSO lines the caption still names the creator and reports zero QSOs, and the error
    // message is empty.
    EXPECT_EQ(CabrilloCaption(log), "Logger: X con 0 QSOs");
    EXPECT_TRUE(CabrilloErrorMessage(log).isEmpty());
}

TEST(CabrilloReader, SentCallOfTheLastQsoLineAndWindows1252Text)
{
    // CRLF line endings and a single 0xF1 byte in CREATED-BY, which the expected creator shows
    // read as Ñ and upper-cased.
    const QByteArray log("CREATED-BY: Se\xF1or Log\r\n"
                         "QSO: 7010 CW 2024-01-01 0000 EA1ABC 599 14 W1AW 599 05\r\n"
                         "QSO: 7010 CW 2024-01-01 0001 EA1ABC/P 599 14 W2AW 599 05\r\n");
    const CabrilloLog read = ReadCabrillo(log);
    // sentCall comes from the last QSO line, while each entry keeps the sent call of its own line.
    EXPECT_EQ(read.sentCall, "EA1ABC/P");
    EXPECT_EQ(read.creator, QString::fromUtf8("SEÑOR LOG"));
    ASSERT_EQ(read.entries.size(), 2u);
    EXPECT_EQ(read.entries[0][LogField::SentCall], "EA1ABC");
}
