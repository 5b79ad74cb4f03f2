/*
 * Checks that BandFromFrequency turns a frequency in MHz, given as text, into a band name. Both
 * ends of every band count as inside it, and values just past them give an empty name. The first
 * test covers the HF, 2m and 70cm rows and text that is no positive frequency. The second covers
 * bands from 2190m up to submm. BandFromMegahertz, which takes a number, is checked once at the
 * end.
 */
#include <gtest/gtest.h>

#include "qso/BandTable.h"

using namespace zavazo;

TEST(BandTable, TableRowsKeepTheirInclusiveBounds)
{
    struct Case {
        const char* mhz;
        const char* band;
    };
    // Each row pairs an input with its expected band, where an empty band means no band. "14,074"
    // shows a comma is read as the decimal point. Empty, non-numeric, zero and negative input all
    // give no band.
    const Case cases[] = {
        { "430", "70cm" },
        { "432.100", "70cm" },
        { "440", "70cm" },
        { "440.001", "" },
        { "429.999", "" },
        { "144", "2m" },
        { "148", "2m" },
        { "148.01", "" },
        { "28", "10m" },
        { "30", "10m" },
        { "24", "12m" },
        { "25", "12m" },
        { "21", "15m" },
        { "21.5", "15m" },
        { "18", "17m" },
        { "18.5", "17m" },
        { "14", "20m" },
        { "14.0745", "20m" },
        { "14.5", "20m" },
        { "14.51", "" },
        { "13.999", "" },
        { "10", "30m" },
        { "10.2", "30m" },
        { "10.21", "" },
        { "7", "40m" },
        { "7.5", "40m" },
        { "5", "60m" },
        { "5.5", "60m" },
        { "3.5", "80m" },
        { "3.8", "80m" },
        { "3.499", "" },
        { "14,074", "20m" },
        { "", "" },
        { "USB", "" },
        { "0", "" },
        { "-14", "" },
    };
    for (const Case& c : cases) {
        // SCOPED_TRACE adds the input to any failure message, since the loop alone would not say
        // which row failed.
        SCOPED_TRACE(c.mhz);
        EXPECT_EQ(BandFromFrequency(QString::fromUtf8(c.mhz)), QString::fromUtf8(c.band));
    }
}

// The bands the old table lacked come from the ADIF Band enumeration, and 80m runs to 4 MHz.
TEST(BandTable, BandsTheOldTableLackedComeFromTheAdifEnumeration)
{
    struct Case {
        const char* mhz;
        const char* band;
    };
    // The pair past 54 MHz shows that 6m ends at 54 and 5m begins just after it. A tenth of a
    // millionth of a MHz beyond 54 lies in neither band, while a millionth beyond lies in 5m. 425
    // and 445 sit outside 70cm on either side.
    const Case cases[] = {
        { "3.81", "80m" },
        { "4.0", "80m" },
        { "4.001", "" },
        { "0.1357", "2190m" },
        { "0.1378", "2190m" },
        { "0.1379", "" },
        { "0.472", "630m" },
        { "0.479", "630m" },
        { "0.501", "560m" },
        { "0.504", "560m" },
        { "0.505", "" },
        { "1.8", "160m" },
        { "1.840", "160m" },
        { "2.0", "160m" },
        { "2.001", "" },
        { "1.799", "" },
        { "40", "8m" },
        { "45", "8m" },
        { "50", "6m" },
        { "50.313", "6m" },
        { "54", "6m" },
        { "54.0000001", "" },
        { "54.000001", "5m" },
        { "69.9", "5m" },
        { "70", "4m" },
        { "71", "4m" },
        { "222", "1.25m" },
        { "225", "1.25m" },
        { "902", "33cm" },
        { "928", "33cm" },
        { "1296.2", "23cm" },
        { "1240", "23cm" },
        { "1300", "23cm" },
        { "2320", "13cm" },
        { "3400", "9cm" },
        { "5760", "6cm" },
        { "10368", "3cm" },
        { "24048", "1.25cm" },
        { "47088", "6mm" },
        { "76032", "4mm" },
        { "122250", "2.5mm" },
        { "134928", "2mm" },
        { "241920", "1mm" },
        { "300000", "submm" },
        { "7500000", "submm" },
        { "7500001", "" },
        { "425", "" },
        { "445", "" },
        { "5.3515", "60m" },
        { "14.35", "20m" },
        { "60", "5m" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mhz);
        EXPECT_EQ(BandFromFrequency(QString::fromUtf8(c.mhz)), QString::fromUtf8(c.band));
    }
    EXPECT_EQ(BandFromMegahertz(1.84), "160m");
}
