#include "qso/BandTable.h"

#include "design/Numbers.h"

#include <array>

namespace zavazo {

namespace {

struct BandRow {
    double lower;
    double upper;
    const char16_t* band;
};

// The program's own rows come first, with their bounds: a log that gave "20m" for 14.5 MHz
// keeps doing so. 80m runs to 4.0 MHz as in the ADIF band table (the old 3.8 cut left the
// upper part of the band without a band). The rows after them are the bands of the ADIF
// Band enumeration that the program had no row for; a card for a 160 m or 6 m contact with
// an empty band would be plainly wrong. Bounds are inclusive and no two rows overlap.
constexpr std::array<BandRow, 33> kBandRows = { {
    { 430, 440, u"70cm" },
    { 144, 148, u"2m" },
    { 28, 30, u"10m" },
    { 24, 25, u"12m" },
    { 21, 21.5, u"15m" },
    { 18, 18.5, u"17m" },
    { 14, 14.5, u"20m" },
    { 10, 10.2, u"30m" },
    { 7, 7.5, u"40m" },
    { 5, 5.5, u"60m" },
    { 3.5, 4.0, u"80m" },

    { 0.1357, 0.1378, u"2190m" },
    { 0.472, 0.479, u"630m" },
    { 0.501, 0.504, u"560m" },
    { 1.8, 2.0, u"160m" },
    { 40, 45, u"8m" },
    { 50, 54, u"6m" },
    { 54.000001, 69.9, u"5m" },
    { 70, 71, u"4m" },
    { 222, 225, u"1.25m" },
    { 902, 928, u"33cm" },
    { 1240, 1300, u"23cm" },
    { 2300, 2450, u"13cm" },
    { 3300, 3500, u"9cm" },
    { 5650, 5925, u"6cm" },
    { 10000, 10500, u"3cm" },
    { 24000, 24250, u"1.25cm" },
    { 47000, 47200, u"6mm" },
    { 75500, 81000, u"4mm" },
    { 119980, 123000, u"2.5mm" },
    { 134000, 149000, u"2mm" },
    { 241000, 250000, u"1mm" },
    { 300000, 7500000, u"submm" },
} };

} // namespace

QString BandFromFrequency(const QString& mhzText)
{
    return BandFromMegahertz(ReadLeadingNumber(mhzText));
}

QString BandFromMegahertz(double mhz)
{
    for (const BandRow& row : kBandRows) {
        if (mhz >= row.lower && mhz <= row.upper)
            return QString::fromUtf16(row.band);
    }
    return {};
}

} // namespace zavazo
