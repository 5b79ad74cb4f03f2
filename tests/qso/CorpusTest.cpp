/*
 * Reads every log in the shared ADIF and Cabrillo corpus folders and checks each one against a
 * table row of file name, expected entry count and optional extra check. Generic helpers assert
 * properties over all entries, such as no leftover tag text in any field, call-like calls and
 * fixed-length dates. Each row's lambda then adds expectations specific to that file. After the
 * loop, the folder listing must match the table exactly, so a file without a row, or a row without
 * a file, fails the test.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>

#include <functional>

#include "TestSupport.h"
#include "qso/AdifReader.h"
#include "qso/CabrilloReader.h"

using namespace zavazo;

// Real logs from other programs, with the record counts their catalogue gives (taken from the
// catalogue, not from this reader, so the two cannot agree by construction).
namespace {

using AdifCheck = std::function<void(const AdifLog&)>;
using CabrilloCheck = std::function<void(const CabrilloLog&)>;

// One ADIF row holds the file name under corpus/adif, the entry count the reader must produce, and
// a check that may be null.
struct AdifFile {
    const char* name;
    int entries;
    AdifCheck check;
};

// The Cabrillo counterpart of AdifFile, for files under corpus/cabrillo.
struct CabrilloFile {
    const char* name;
    int entries;
    CabrilloCheck check;
};

// Counts the entries for which the predicate holds, narrowed to int so it compares directly with
// the table counts.
int CountIf(const LogEntries& entries, const std::function<bool(const LogEntry&)>& f)
{
    return static_cast<int>(std::count_if(entries.begin(), entries.end(), f));
}

// Applies a predicate to one field of every entry. On the first miss it records a non-fatal
// failure naming that entry's display line and stops, so one bad field in a thousand-entry log
// gives one message. Callers drop the returned bool.
bool EveryEntry(
    const LogEntries& entries, LogField field, const std::function<bool(const QString&)>& f)
{
    for (const auto& entry : entries) {
        if (!f(entry[field])) {
            ADD_FAILURE() << "entry " << entry.displayLine().toStdString();
            return false;
        }
    }
    return true;
}

// Matches the start of a tag such as <CALL: or <EOR>. It is built once and reused for every field
// of every entry.
const QRegularExpression& TagPattern()
{
    static const QRegularExpression pattern(QStringLiteral("<[A-Za-z_]+[:>]"));
    return pattern;
}

// Fails if any field holds tag text, which would mean a length or a record boundary was misread.
// ASSERT_FALSE returns only from this helper, so the caller goes on with its next check.
void ExpectNoTagInAnyField(const LogEntries& entries)
{
    for (const auto& entry : entries) {
        for (const auto& field : entry.fields)
            ASSERT_FALSE(field.contains(TagPattern())) << entry.displayLine().toStdString();
    }
}

// A call here is uppercase letters, digits and slashes with at least one digit and one letter:
// EA1ABC/P passes, while 599, W and empty text fail.
bool LooksLikeCall(const QString& value)
{
    static const QRegularExpression call(QStringLiteral("^[A-Z0-9/]*[0-9][A-Z0-9/]*$"));
    return value.contains(call) && value.contains(QRegularExpression(QStringLiteral("[A-Z]")));
}

// Counts come from the catalogue. The checks index entries by position and rely on the size
// assertion that runs before them.
const AdifFile kAdifFiles[] = {
    { "qlog-lowercase-typed.adi", 1,
        [](const AdifLog& log) {
            // The display line joins the fields with bars in a fixed order, and an empty field
            // leaves two adjacent bars.
            EXPECT_EQ(
                log.entries[0].displayLine(), "KZ1O|LU7HF|20240509|213531|CW|12M|24.895|599|||");
        } },
    { "monolog-userdef-multiline-value.adi", 4,
        [](const AdifLog& log) {
            // Only the last record names its station; the others must not borrow it.
            EXPECT_EQ(log.entries[0][LogField::StationCall], "");
            // The log's stationCall comes from the one record that names it, while earlier entries
            // stay empty.
            EXPECT_EQ(log.entries[3][LogField::StationCall], "M0NOM/P");
            EXPECT_EQ(log.stationCall, "M0NOM/P");
            // MODE JT9, SUBMODE JT9H FAST: the card names the submode.
            EXPECT_EQ(log.entries[1][LogField::Mode], "PSK63");
            EXPECT_EQ(log.entries[2][LogField::Mode], "JT9H FAST");
        } },
    { "hamrs-pota-indented-header.adi", 1,
        [](const AdifLog& log) {
            EXPECT_EQ(log.programId, "HAMRS");
            // No STATION_CALLSIGN; OPERATOR, its length counting a blank after the call,
            // names the station.
            EXPECT_EQ(log.entries[0].displayLine(), "KE8OKM|S51DX|20210621|2346|SSB|20M||54|||");
        } },
    { "lotw-dxcc-credit-report.adi", 1,
        [](const AdifLog& log) {
            EXPECT_EQ(log.programId, "LOTW QSLCARDS.PHP");
            // An empty Time is accepted for this report rather than rejecting the record.
            EXPECT_EQ(log.entries[0][LogField::Time], "");
        } },
    { "csn-sat-satellite-empty-fields.adi", 24,
        [](const AdifLog& log) {
            EveryEntry(log.entries, LogField::Satellite, [](auto& v) { return !v.isEmpty(); });
            EXPECT_EQ(log.entries[0][LogField::PropagationMode], "SAT");
            EXPECT_EQ(log.entries[0][LogField::Satellite], "ARISS");
            // <comment:0> and no QSLMSG leave the notes empty.
            EXPECT_EQ(log.entries[0][LogField::Comment], "");
        } },
    { "pota-no-header.adi", 49,
        [](const AdifLog& log) {
            // With no header, programId is empty, yet the station call is still found from the
            // records.
            EXPECT_EQ(log.programId, "");
            EXPECT_EQ(log.entries[0][LogField::Call], "K9DVP");
            EXPECT_EQ(log.stationCall, "WW4N");
        } },
    { "minos-vhf-contest-one-line-per-record.adi", 45,
        [](const AdifLog& log) {
            // ADIF bands keep their written form, 2M, unlike the lowercase names the Cabrillo
            // reader builds.
            EveryEntry(log.entries, LogField::Band, [](auto& v) { return v == "2M"; });
        } },
    { "dl1hw-converter-header-fields-in-record.ADI", 15,
        [](const AdifLog& log) {
            // The header's declared length is shorter than its text, and the first record
            // repeats PROGRAMID: the header names the program.
            EXPECT_EQ(log.programId, "ADIF TO EXCEL TO ADIF");
            EXPECT_EQ(log.entries[0][LogField::Comment], "1KW, 6-ELEM MONOBAND @ 32M, K3");
            EXPECT_EQ(log.entries[1][LogField::Comment], "YANUS");
        } },
    { "qrz-logbook-utf8-byte-lengths.adi", 114,
        [](const AdifLog& log) { EXPECT_EQ(log.repairedFields, 0); } },
    { "qle-eor-own-line-nonstandard-field.adi", 43,
        [](const AdifLog& log) {
            // Every call must look like a call, which would fail if a value from another field
            // landed in CALL.
            EveryEntry(log.entries, LogField::Call, [](auto& v) { return LooksLikeCall(v); });
        } },
    { "logger32-crlf-1015-qsos.adi", 1015,
        [](const AdifLog& log) {
            EXPECT_EQ(log.stationCall, "K0XM");
            // Dates stay in the eight-character form seen in the display lines, such as 20240509.
            EveryEntry(log.entries, LogField::Date, [](auto& v) { return v.size() == 8; });
        } },
    { "clublog-export-one-line-per-record.adi", 14,
        [](const AdifLog& log) { EXPECT_EQ(log.entries[0][LogField::Call], "K2CNN"); } },
    { "lotw-status-report-crlf-inline-comments.adi", 13,
        [](const AdifLog& log) { EXPECT_EQ(log.entries[0][LogField::Call], "F5LOW"); } },
    { "n1mm-contest-leading-space-crlf.adi", 25,
        [](const AdifLog& log) { EXPECT_EQ(log.entries[0][LogField::Call], "OK7PN"); } },
    { "mixw-header-tags-without-length.adi", 14,
        [](const AdifLog& log) {
            EXPECT_EQ(log.programId, "");
            EXPECT_EQ(log.entries[2][LogField::Call], "AC0DH/P");
            EXPECT_EQ(log.entries[0][LogField::Comment], "390 WATTS");
        } },
    { "n3fjp-mixed-case-tags-vendor-fields.adi", 438,
        [](const AdifLog& log) {
            EveryEntry(log.entries, LogField::Call, [](auto& v) { return LooksLikeCall(v); });
            EveryEntry(log.entries, LogField::Date, [](auto& v) { return v.size() == 8; });
        } },
    { "utf8-lengths-in-characters.adi", 2,
        [](const AdifLog& log) {
            // Five records, three of them without a CALL: those give no entry.
            EXPECT_EQ(log.skippedWithoutCall, 3);
            EXPECT_EQ(log.entries[0][LogField::Call], "DL4BDF");
            EXPECT_EQ(log.entries[1][LogField::Band], "630M");
        } },
    // 3546 records, 15 of them with <CALL:0>, which name nobody and give no entry.
    { "cloudlog-backup-3546-qsos-bad-header-lengths.adi", 3531,
        [](const AdifLog& log) {
            // The header lengths overrun their values and would swallow <EOH>.
            EXPECT_EQ(log.programId, "CLOUDLOG");
            // skippedEmptyCall counts records with an empty CALL, apart from skippedWithoutCall,
            // so 3546 minus 15 gives the 3531 entries.
            EXPECT_EQ(log.skippedEmptyCall, 15);
            // The summary separates thousands with a no-break space and its parts with middle
            // dots, and it reports the two corrected lengths.
            EXPECT_EQ(ImportSummaryLine(log),
                QString::fromUtf8("3\u00A0531 QSOs · 15 registros con CALL vacío omitidos · 2 "
                                  "longitudes corregidas"));
        } },
    { "tucnak-adif1-vhf-preheader.adif", 2,
        [](const AdifLog& log) {
            EXPECT_EQ(log.entries[1].displayLine(), "OM1WS|SP6KEP|20190317|0810|SSB|2M||59|TR||");
        } },
    { "macloggerdx-records-span-lines.adi", 31,
        [](const AdifLog& log) {
            // Records spread over several lines must still give a non-empty date, time, mode and
            // band in every entry.
            for (LogField field :
                { LogField::Date, LogField::Time, LogField::Mode, LogField::Band })
                EveryEntry(log.entries, field, [](auto& v) { return !v.isEmpty(); });
        } },
    { "wsjtx-eoh-on-first-line-crlf.adi", 54,
        [](const AdifLog& log) {
            EXPECT_EQ(log.stationCall, "OM1CI");
            // The report keeps its sign and leading zero as text.
            EXPECT_EQ(log.entries[0][LogField::Report], "+06");
        } },
    { "qlog-all-fields-sample.adi", 1,
        [](const AdifLog& log) {
            // SUBMODE, FREQ_RX, QSO_DATE_OFF and QSLMSG_RCVD sit beside the fields read.
            EXPECT_EQ(log.entries[0].displayLine(),
                "K1ABC|N1MM|20220101|1100|SSB|20M|14200|59|SA|SO-50|NICE SIGNAL!");
        } },
};

// X-QSO lines count as entries and QTC lines do not, so 1158 plus 2 gives the 1160 entries of the
// WAE log.
const CabrilloFile kCabrilloFiles[] = {
    { "cqwpx-messy-spacing-header-order.log", 2,
        [](const CabrilloLog& log) {
            // The first QSO line comes before CONTEST: and still belongs to the contest.
            EXPECT_EQ(log.entries[0][LogField::ContestName], "CQ-WPX-CW");
            EXPECT_EQ(log.entries[1][LogField::Call], "EF8M");
            // creator holds the CREATED-BY text upper-cased.
            EXPECT_EQ(log.creator, "WRITELOG V10.72C");
        } },
    { "iaru-xqso-utf8-name.log", 2,
        [](const CabrilloLog& log) {
            EXPECT_EQ(log.entries[0][LogField::Call], "TM0HQ");
            EXPECT_EQ(log.entries[1][LogField::Call], "EI0HQ");
        } },
    { "yarc-n1mm-x-headers-xqso.log", 69,
        [](const CabrilloLog& log) { EXPECT_EQ(log.sentCall, "W200YARC"); } },
    { "arrl-ss-ssb-n1mm-crlf-zero-padded-freq.log", 499,
        [](const CabrilloLog& log) {
            EXPECT_EQ(log.entries[0][LogField::Call], "KV0I");
            EXPECT_EQ(log.entries[0][LogField::SentExchange], "0001 U 20 ENY");
            // Exactly one contact has 7.284, the megahertz text of a zero-padded 07284 kHz field,
            // as KilohertzToMegahertzText is tested.
            EXPECT_EQ(
                CountIf(log.entries, [](auto& e) { return e[LogField::Frequency] == "7.284"; }), 1);
        } },
    { "wfd-tab-separated.log", 165,
        [](const CabrilloLog& log) {
            EXPECT_EQ(log.creator, "MANUALLY BY SEBASTIAN DELMONT");
            // Tab-separated fields split as spaces do, and the exchange after the contest name
            // keeps its inner space.
            EXPECT_EQ(
                log.entries[0].displayLine(), "K2SUL|K2GAV|20220129|1905|SSB|40m|7.2|||WFD|2O ENY");
        } },
    { "neqp-vhf-band-designators-comment-lines.log", 75,
        [](const CabrilloLog& log) {
            EveryEntry(log.entries, LogField::Band, [](auto& v) { return !v.isEmpty(); });
            // Every VHF designator must map to a band, and five contacts fall on 23cm, the band
            // that 1.2G maps to.
            EXPECT_EQ(CountIf(log.entries, [](auto& e) { return e[LogField::Band] == "23cm"; }), 5);
            EXPECT_EQ(log.entries[0][LogField::Call], "KB2DMK");
        } },
    { "na-sprint-v2-single-category-line.log", 1,
        [](const CabrilloLog& log) {
            EXPECT_EQ(log.entries[0][LogField::Call], "IQ3R");
            // sentCall comes from the QSO lines, here a different call from the one worked.
            EXPECT_EQ(log.sentCall, "K1IR");
        } },
    { "cqwpx-ssb-n1mm-1417-qsos-crlf.log", 1417, nullptr },
    { "wwdigi-mshv-grid-exchange-tx-id.log", 300,
        [](const CabrilloLog& log) {
            // The grid exchange lands in the last field, after the contest name, and DG stays as
            // the mode.
            EXPECT_EQ(log.entries[0].displayLine(),
                "CE3TSK|VU2ADV|20250830|1203|DG|20m|14.09|||WW-DIGI|FF46");
        } },
    // 1158 QSO and 2 X-QSO lines among 2720 QTC lines.
    { "wae-cw-qtc-lines.log", 1160,
        [](const CabrilloLog& log) { EXPECT_EQ(log.contest, "WAE CW"); } },
    // 12851 QSO and 15 X-QSO lines; the SOAPBOX mentions neither tag at the start of a line.
    { "cqww-cw-multi-op-12851-qsos-utf8-soapbox.log", 12866,
        [](const CabrilloLog& log) {
            // contest holds the CONTEST value, and 12851 QSO lines plus 15 X-QSO lines give the
            // 12866 entries.
            EXPECT_EQ(log.contest, "CQ-WW-CW");
            EXPECT_EQ(log.entries[0].displayLine(),
                "K1LZ|K8MP|20241123|0000|CW|20m|14.001|599||CQ-WW-CW|05");
        } },
    { "arrl-fd-n1mm-wide-freq-di-mode.log", 2002,
        [](const CabrilloLog& log) {
            // Only one contact in this field-day log falls on 6m.
            EXPECT_EQ(CountIf(log.entries, [](auto& e) { return e[LogField::Band] == "6m"; }), 1);
        } },
    { "cqp-v3-misspelt-keyword.CAB3", 186,
        [](const CabrilloLog& log) { EXPECT_EQ(log.entries[0][LogField::Call], "N3UM"); } },
};

// A log added to the corpus is added to the table too.
void ExpectSameFiles(const QString& folder, QStringList listed)
{
    // Only files are listed, so subfolders are ignored. Both lists are sorted, so order does not
    // matter, but a duplicate name on either side still makes them differ.
    QStringList present = QDir(folder).entryList(QDir::Files);
    present.sort();
    listed.sort();
    EXPECT_EQ(present, listed);
}

} // namespace

TEST(Corpus, EveryAdifLogReadsWithOneEntryPerRecord)
{
    const QString folder = test::SharedPath(QStringLiteral("corpus/adif"));
    ZAVAZO_NEEDS_CORPUS(folder);
    QStringList listed;
    for (const AdifFile& file : kAdifFiles) {
        SCOPED_TRACE(file.name);
        listed.append(QString::fromUtf8(file.name));
        const QByteArray bytes = test::ReadBytes(folder + u'/' + file.name);
        // ASSERT_FALSE returns from the whole test, so a missing file also skips the folder
        // comparison after the loop.
        ASSERT_FALSE(bytes.isEmpty());
        const AdifLog log = ReadAdif(bytes);
        // The size is asserted before any check runs, because the lambdas index entries by
        // position.
        ASSERT_EQ(static_cast<int>(log.entries.size()), file.entries);
        // qsoCount must agree with the entries actually produced.
        EXPECT_EQ(log.qsoCount, file.entries);
        ExpectNoTagInAnyField(log.entries);
        // Rows with nullptr have no extra check.
        if (file.check)
            file.check(log);
    }
    // This runs after the loop and so sees every listed name, but only when no assertion in the
    // loop has returned first.
    ExpectSameFiles(folder, listed);
}

TEST(Corpus, EveryCabrilloLogReadsWithOneEntryPerQsoLine)
{
    const QString folder = test::SharedPath(QStringLiteral("corpus/cabrillo"));
    ZAVAZO_NEEDS_CORPUS(folder);
    QStringList listed;
    for (const CabrilloFile& file : kCabrilloFiles) {
        SCOPED_TRACE(file.name);
        listed.append(QString::fromUtf8(file.name));
        const QByteArray bytes = test::ReadBytes(folder + u'/' + file.name);
        ASSERT_FALSE(bytes.isEmpty());
        const CabrilloLog log = ReadCabrillo(bytes);
        // Every corpus Cabrillo file must read without error, and the full message is shown when
        // one does not.
        ASSERT_TRUE(log.error.isEmpty()) << CabrilloErrorMessage(log).toStdString();
        ASSERT_EQ(static_cast<int>(log.entries.size()), file.entries);
        EXPECT_EQ(log.qsoCount, file.entries);
        ExpectNoTagInAnyField(log.entries);
        // Beyond the per-file checks, every Cabrillo entry must have a call-like call, an
        // eight-character date and a four-character time.
        EveryEntry(log.entries, LogField::Call, [](auto& v) { return LooksLikeCall(v); });
        EveryEntry(log.entries, LogField::Date, [](auto& v) { return v.size() == 8; });
        EveryEntry(log.entries, LogField::Time, [](auto& v) { return v.size() == 4; });
        if (file.check)
            file.check(log);
    }
    ExpectSameFiles(folder, listed);
}
