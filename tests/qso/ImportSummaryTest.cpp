/*
 * Checks the one-line import summary, built from an ImportSummary of four counts and from a
 * CabrilloLog read from text. The line opens with the QSO count and adds, joined by " · ", only
 * the counts above zero.
 */
#include <gtest/gtest.h>

#include "qso/CabrilloReader.h"
#include "qso/ImportSummary.h"

using namespace zavazo;

TEST(ImportSummary, CountThenOnlyWhatHappened)
{
    // Groups of three digits are parted by a no-break space: 1993 gives "1", nbsp, "993", and 999
    // stays whole.
    const QString nbsp(QChar(0x00A0));
    struct Case {
        ImportSummary summary;
        QString line;
    };
    // The fields, in order, are QSOs, records without CALL, records with an empty CALL and
    // corrected lengths.
    const Case cases[] = {
        { { 0, 0, 0, 0 }, "0 QSOs" },
        { { 1, 0, 0, 0 }, "1 QSO" },
        { { 999, 0, 0, 0 }, "999 QSOs" },
        { { 1993, 3, 0, 2 },
            "1" + nbsp + "993 QSOs · 3 registros sin CALL omitidos · 2 longitudes corregidas" },
        { { 12851, 1, 1, 1 },
            "12" + nbsp
                + "851 QSOs · 1 registro sin CALL omitido · 1 registro con CALL vacío omitido"
                  " · 1 longitud corregida" },
        { { 1234567, 0, 2, 0 },
            "1" + nbsp + "234" + nbsp + "567 QSOs · 2 registros con CALL vacío omitidos" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        EXPECT_EQ(ImportSummaryLine(c.summary), c.line);
    }
}

// The X-QSOs are listed with the others, and said, so that the count is not a surprise
// beside the contest's own.
TEST(ImportSummary, CabrilloLogTellsItsCountAndItsXQsos)
{
    // One QSO line and one X-QSO line: both are counted, giving 2, and the X-QSO is also named on
    // its own.
    const CabrilloLog log
        = ReadCabrillo("QSO: 7010 CW 2024-01-01 0000 EA1ABC 599 14 W1AW 599 05\n"
                       "X-QSO: 7010 CW 2024-01-01 0001 EA1ABC 599 14 W2AW 599 05\n");
    EXPECT_EQ(ImportSummaryLine(log), "2 QSOs · 1 X-QSO (no reclamado) incluido");
    EXPECT_EQ(
        ImportSummaryLine(ReadCabrillo("QSO: 7010 CW 2024-01-01 0000 EA1ABC 599 14 W1AW 599 05\n")),
        "1 QSO");
}
