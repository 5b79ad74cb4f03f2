/*
 * Tests the live feeds in two stages. First, three decoders turn one datagram each (the WSJT-X
 * binary protocol, N1MM-style XML and plain ADIF) into a LiveDecode, a verdict plus the contacts
 * it carried. Helpers build those datagrams field by field, the way real senders write them.
 * Second, LiveCardMaker turns contacts into JPEG cards in the demo project's output folder, one at
 * a time or as a burst on two threads. Those tests cover naming, duplicates, replace and delete by
 * logger id, the kept drawing, the debug log and calls that look like paths.
 */
#include <gtest/gtest.h>

#include <QColor>
#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>

#include <climits>

#include "TestSupport.h"
#include "app/DemoFolder.h"
#include "files/DebugLog.h"
#include "platform/ScriptedPlatform.h"
#include "qso/LiveCardMaker.h"
#include "qso/LiveFeeds.h"

using namespace zavazo;

namespace {

// The time off, 09:08:15. The card shows it only when no time on came whole, as the truncation
// test checks.
const QDateTime kTimeOff(QDate(2024, 3, 5), QTime(9, 8, 15), Qt::UTC);
// The time on, 09:07:30. Cards keep the minute only, so a full type 5 prints 09:07.
const QDateTime kTimeOn(QDate(2024, 3, 5), QTime(9, 7, 30), Qt::UTC);

// A WSJT-X message as the senders write it: QDataStream, big-endian, strings as UTF-8 byte
// arrays.
class WsjtxMessage {
public:
    // Writes the header every message shares: the magic, schema number 3, the message type and the
    // sender id. A wrong magic is how the "wrong magic" case is built.
    WsjtxMessage(quint32 type, quint32 magic = 0xADBCCBDA, const QString& id = "WSJT-X")
        : m_out(&m_bytes, QIODevice::WriteOnly)
    {
        // Fixes the serialization format so QDateTime goes out as julian day, milliseconds of day,
        // time spec and, for an offset, the offset in seconds. The hand-built times in
        // ImpossibleTimeOffsetIsRefused follow that same layout.
        m_out.setVersion(QDataStream::Qt_5_4);
        m_out << magic << quint32(3) << type;
        text(id);
    }
    WsjtxMessage& text(const QString& value)
    {
        // QDataStream writes a QByteArray as a 32-bit byte count followed by the bytes. A length-0
        // string is therefore four zero bytes, and the short-tail senders rely on that.
        m_out << value.toUtf8();
        return *this;
    }
    WsjtxMessage& when(const QDateTime& value)
    {
        // Date and time fields carry their time spec, so JTDX's local marking and an offset from
        // UTC reach the decoder as sent.
        m_out << value;
        return *this;
    }
    WsjtxMessage& number(quint64 value)
    {
        // Always 8 bytes, the width of the frequency fields, in hertz.
        m_out << value;
        return *this;
    }
    // Raw fields: what a sender writes beside the documented ones.
    template <typename T> WsjtxMessage& put(T value)
    {
        // Writes exactly sizeof(T) bytes with no length prefix. It is used for hand-built date
        // parts and for 4-byte empty fields where the schema expects other widths.
        m_out << value;
        return *this;
    }
    // A copy of everything written so far. The message can keep growing after it is taken, as the
    // truncation tests do with whole.left(n).
    QByteArray bytes() const { return m_bytes; }

private:
    // Declared before m_out, so the byte array exists when the stream is built on it in the
    // constructor.
    QByteArray m_bytes;
    QDataStream m_out;
};

// Type 5 up to the propagation mode; `newer` adds satellite name, satellite mode and the
// receive frequency; `stopAfterMyGrid` ends where JTDX ends, with the times marked local.
QByteArray QsoLogged(const QString& call, bool newer = false, bool jtdx = false)
{
    // Type 5 is QSO Logged. The fields below follow its order: times, DX call and grid, frequency,
    // mode, reports, power, comments, name, operator, own call and grid, exchanges and the
    // propagation mode.
    WsjtxMessage m(5);
    // JTDX keeps the wall-clock date and time but marks them LocalTime, so only the spec changes.
    const auto stamp = [&](QDateTime t) {
        if (jtdx)
            t = QDateTime(t.date(), t.time(), Qt::LocalTime);
        return t;
    };
    // Time off, DX call, DX grid, transmit frequency of 14074000 Hz (20 m), mode and report sent.
    m.when(stamp(kTimeOff)).text(call).text("IN80").number(14074000).text("FT8").text("-10");
    // Report received, power, comments, name and time on. The comment "tnx" is left empty for
    // JTDX.
    m.text("-12").text("100").text(jtdx ? "" : "tnx").text("Pepe").when(stamp(kTimeOn));
    // Operator call (empty), own call N0CALL (the contact's stationCall) and own grid.
    m.text("").text("N0CALL").text("JN11");
    if (!jtdx) {
        // Exchange sent, exchange received and propagation mode.
        m.text("").text("").text("SAT");
        if (newer)
            m.text("AO-91").text("U/V").number(435000000);
    }
    return m.bytes();
}

QByteArray LoggedAdif(const QString& adif)
{
    // Type 12 is Logged ADIF. Its only field after the header is the ADIF text.
    return WsjtxMessage(12).text(adif).bytes();
}

// The same contact as QsoLogged("EA1XYZ"), written as ADIF. It yields the same LiveContactKey, and
// the maker later treats it as a duplicate of the type 5 card.
const QString kAdifOfPair = QStringLiteral(
    "<adif_ver:5>3.1.0<programid:6>WSJT-X<EOH>\n<call:6>EA1XYZ <gridsquare:4>IN80 <mode:3>FT8 "
    "<rst_sent:3>-10 <rst_rcvd:3>-12 <qso_date:8>20240305 <time_on:6>090730 "
    "<qso_date_off:8>20240305 <time_off:6>090815 <band:3>20m <freq:9>14.074000 "
    "<station_callsign:6>N0CALL <my_gridsquare:4>JN11 <EOR>");

TEST(LiveWsjtx, QsoLoggedFullNewerAndJtdx)
{
    // The record fields are call, date dd/MM/yyyy, time HH:mm, mode, band, report sent, satellite
    // and notes. The notes come out upper-cased, so "tnx" becomes "TNX".
    const LiveDecode full = DecodeWsjtxDatagram(QsoLogged("EA1XYZ", true));
    ASSERT_EQ(full.verdict, LiveVerdict::Contacts);
    ASSERT_EQ(full.contacts.size(), 1u);
    const LiveContact& c = full.contacts[0];
    EXPECT_EQ(c.stationCall, "N0CALL");
    EXPECT_EQ(c.record,
        (QsoRecord { "EA1XYZ", "05/03/2024", "09:07", "FT8", "20m", "-10", "AO-91", "TNX" }));

    const LiveDecode jtdx = DecodeWsjtxDatagram(QsoLogged("EA1XYZ", false, true));
    ASSERT_EQ(jtdx.verdict, LiveVerdict::Contacts);
    ASSERT_EQ(jtdx.contacts.size(), 1u);
    // JTDX's "local" is UTC: the minute is the one it logged, whatever the machine's zone.
    EXPECT_EQ(jtdx.contacts[0].record.Time, "09:07");
    EXPECT_EQ(jtdx.contacts[0].stationCall, "N0CALL");

    // A time with an offset from UTC is brought to UTC.
    WsjtxMessage offset(5);
    // 09:07:30 UTC shown at +01:00 is 10:07:30 on the wire. Brought back to UTC it gives 09:07.
    const QDateTime onAtPlusOne = kTimeOn.toOffsetFromUtc(3600);
    // This message stops right after the time on. The frequency is 7074000 Hz, which maps to 40m.
    offset.when(kTimeOff).text("EA1XYZ").text("").number(7074000).text("FT8").text("-1");
    offset.text("-2").text("").text("").text("").when(onAtPlusOne);
    const LiveDecode shifted = DecodeWsjtxDatagram(offset.bytes());
    ASSERT_EQ(shifted.contacts.size(), 1u);
    EXPECT_EQ(shifted.contacts[0].record.Time, "09:07");
    EXPECT_EQ(shifted.contacts[0].record.Band, "40m");

    // Type 12 of the same contact: another message, the same contact.
    const LiveDecode adif = DecodeWsjtxDatagram(LoggedAdif(kAdifOfPair));
    ASSERT_EQ(adif.verdict, LiveVerdict::Contacts);
    ASSERT_EQ(adif.contacts.size(), 1u);
    EXPECT_EQ(adif.contacts[0].stationCall, "N0CALL");
    EXPECT_EQ(adif.contacts[0].record.Band, "20m");
    // Both messages about one contact produce one key, which is what lets the maker recognise the
    // pair.
    EXPECT_EQ(LiveContactKey(adif.contacts[0]), LiveContactKey(c));
}

TEST(LiveWsjtx, VerdictsOfOtherMessages)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        LiveVerdict expected;
    };
    // A type 5 cut after the time off. Four bytes 0x7fffffff then claim the next string's byte
    // length, far beyond the datagram.
    QByteArray hugeString = WsjtxMessage(5).when(kTimeOff).bytes();
    hugeString.append(QByteArray::fromHex("7fffffff"));
    // Each case must be refused or set aside with no contact. Only a Contacts verdict may carry
    // contacts.
    const Case cases[] = {
        { "empty", QByteArray(), LiveVerdict::Malformed },
        { "wrong magic", WsjtxMessage(5, 0xCAFEBABE).bytes(), LiveVerdict::Malformed },
        { "heartbeat", WsjtxMessage(0).text("2.6").text("").bytes(), LiveVerdict::Other },
        { "type from the future", WsjtxMessage(77).bytes(), LiveVerdict::Unknown },
        { "type 5 without fields", WsjtxMessage(5).bytes(), LiveVerdict::Malformed },
        { "string longer than the datagram", hugeString, LiveVerdict::Malformed },
        { "type 12 cut short", LoggedAdif(kAdifOfPair).chopped(20), LiveVerdict::Malformed },
        { "oversized", QByteArray(kMaxLiveDatagram + 1, 'x'), LiveVerdict::Oversized },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LiveDecode decode = DecodeWsjtxDatagram(c.bytes);
        EXPECT_EQ(decode.verdict, c.expected);
        EXPECT_TRUE(decode.contacts.empty());
    }
}

// Every prefix of a real type 5: a cut inside the seven fields every sender writes is
// malformed; past them the reading stops where the datagram ends and keeps what came whole.
TEST(LiveWsjtx, EveryTruncationOfQsoLogged)
{
    const QByteArray whole = QsoLogged("EA1XYZ", true);
    // The seven leading fields: time off, DX call, DX grid, frequency, mode and both reports.
    WsjtxMessage firstSeven(5);
    firstSeven.when(kTimeOff).text("EA1XYZ").text("IN80").number(14074000).text("FT8");
    firstSeven.text("-10").text("-12");
    const qsizetype required = firstSeven.bytes().size();
    // The whole message must start with exactly these bytes. Otherwise `required` would not mark
    // where those seven fields end inside it.
    ASSERT_EQ(whole.left(required), firstSeven.bytes());
    // Every length from 0 to one byte short of the whole. Each prefix shorter than `required` must
    // be Malformed, and each longer one must still give the contact.
    for (qsizetype n = 0; n < whole.size(); ++n) {
        SCOPED_TRACE(n);
        const LiveDecode decode = DecodeWsjtxDatagram(whole.left(n));
        if (n < required) {
            EXPECT_EQ(decode.verdict, LiveVerdict::Malformed);
            continue;
        }
        ASSERT_EQ(decode.verdict, LiveVerdict::Contacts);
        ASSERT_EQ(decode.contacts.size(), 1u);
        const QsoRecord& record = decode.contacts[0].record;
        EXPECT_EQ(record.CallSign, "EA1XYZ");
        // Until the time on has come whole, the card takes the time off.
        EXPECT_TRUE(record.Time == "09:07" || record.Time == "09:08") << record.Time.toStdString();
        // The comment either came whole, giving "TNX", or is dropped entirely.
        EXPECT_TRUE(record.Notes.isEmpty() || record.Notes == "TNX");
    }
    // chopped(1) cuts only into the 8-byte receive frequency. The satellite name and own call
    // before it survive.
    const LiveDecode allButOne = DecodeWsjtxDatagram(whole.chopped(1));
    ASSERT_EQ(allButOne.contacts.size(), 1u);
    EXPECT_EQ(allButOne.contacts[0].record.Satellite, "AO-91");
    EXPECT_EQ(allButOne.contacts[0].stationCall, "N0CALL");
}

// A time zone offset of 0x80000000 seconds: no clock is that far from UTC, and negating it
// once overflowed. Wherever it stands, the datagram is refused.
TEST(LiveWsjtx, ImpossibleTimeOffsetIsRefused)
{
    // The date part of kTimeOff, as QDataStream writes it: a 64-bit julian day.
    const qint64 julian = kTimeOff.date().toJulianDay();
    const auto offsetTime = [&](qint32 seconds, bool withTimeOn = false) {
        WsjtxMessage m(5);
        // Time off written by hand: julian day, 32895000 ms (9*3600000 + 8*60000 + 15000, i.e.
        // 09:08:15), spec 2 (Qt::OffsetFromUTC) and the offset in seconds.
        m.put(julian).put(quint32(32895000)).put(quint8(2)).put(seconds);
        m.text("EA1XYZ").text("IN80").number(14074000).text("FT8").text("-10").text("-12");
        // In the optional tail too: the time on with that offset.
        if (withTimeOn)
            m.text("100").text("").text("").put(julian).put(quint32(0)).put(quint8(2)).put(INT_MIN);
        return m.bytes();
    };
    EXPECT_EQ(DecodeWsjtxDatagram(offsetTime(INT_MIN)).verdict, LiveVerdict::Malformed);
    // An offset of +15 hours is refused as well, while +2 hours below is accepted.
    EXPECT_EQ(DecodeWsjtxDatagram(offsetTime(15 * 3600)).verdict, LiveVerdict::Malformed);
    // The bad offset sits only in the optional time on, yet the whole datagram is still refused
    // rather than the field being dropped.
    EXPECT_EQ(DecodeWsjtxDatagram(offsetTime(0, true)).verdict, LiveVerdict::Malformed);
    const LiveDecode plusTwo = DecodeWsjtxDatagram(offsetTime(2 * 3600));
    ASSERT_EQ(plusTwo.contacts.size(), 1u);
    // 09:08:15 at +02:00 is 07:08:15 UTC. With no time on, the card takes the time off and shows
    // 07:08.
    EXPECT_EQ(plusTwo.contacts[0].record.Time, "07:08");
}

QString N1mmXml(const QString& root, const QString& fields)
{
    // Wraps the fields in an XML declaration and the given root element. The root names the
    // message kind.
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<" + root + ">" + fields + "</" + root
        + ">";
}

TEST(LiveN1mm, ContactMessages)
{
    // The band is in MHz with a decimal comma ("3,5" gives 80m). The frequencies are in tens of
    // hertz, so 379800 is 3.798 MHz.
    const QString fields = "<app>N1MM</app><contestname>CQ-WW-SSB</contestname>"
                           "<timestamp>2024-10-26 23:59:41</timestamp><mycall>N0CALL</mycall>"
                           "<band>3,5</band><rxfreq>379800</rxfreq><txfreq>379800</txfreq>"
                           "<operator>N0OP</operator><mode>SSB</mode><call>EA1XYZ</call>"
                           "<snt>59</snt><rcv>59</rcv><comment>hola</comment>"
                           "<ID>a1b2c3</ID>";
    const LiveDecode info = DecodeN1mmDatagram(N1mmXml("contactinfo", fields).toUtf8());
    ASSERT_EQ(info.verdict, LiveVerdict::Contacts);
    ASSERT_EQ(info.contacts.size(), 1u);
    const LiveContact& c = info.contacts[0];
    EXPECT_EQ(c.action, LiveAction::Make);
    EXPECT_EQ(c.id, "a1b2c3");
    EXPECT_EQ(c.stationCall, "N0CALL");
    EXPECT_EQ(
        c.record, (QsoRecord { "EA1XYZ", "26/10/2024", "23:59", "SSB", "80m", "59", "", "HOLA" }));

    // No band: the transmit frequency, in tens of hertz.
    QString noBand = fields;
    // With the band empty, 1407400 tens of hertz (14.074 MHz) must give 20m. replace() changes
    // both rxfreq and txfreq.
    noBand.replace("<band>3,5</band>", "<band></band>").replace("379800", "1407400");
    const LiveDecode byFrequency = DecodeN1mmDatagram(N1mmXml("contactreplace", noBand).toUtf8());
    ASSERT_EQ(byFrequency.contacts.size(), 1u);
    EXPECT_EQ(byFrequency.contacts[0].action, LiveAction::Replace);
    EXPECT_EQ(byFrequency.contacts[0].record.Band, "20m");

    // A delete needs only enough to find the card: here the ID, call, timestamp and own call.
    const LiveDecode removed = DecodeN1mmDatagram(N1mmXml("contactdelete",
        "<timestamp>2024-10-26 23:59:41</timestamp><call>EA1XYZ</call>"
        "<ID>a1b2c3</ID><mycall>N0CALL</mycall>")
                                                      .toUtf8());
    ASSERT_EQ(removed.contacts.size(), 1u);
    EXPECT_EQ(removed.contacts[0].action, LiveAction::Delete);
    EXPECT_EQ(removed.contacts[0].id, "a1b2c3");

    struct Case {
        const char* name;
        QString text;
        LiveVerdict expected;
    };
    // RadioInfo is a known message with no contact (Other). An unknown root is Unknown. Anything
    // unparsable or lacking a call is Malformed.
    const Case cases[] = {
        { "radio info", N1mmXml("RadioInfo", "<Freq>1407400</Freq>"), LiveVerdict::Other },
        { "unknown root", N1mmXml("whatever", ""), LiveVerdict::Unknown },
        { "not XML", "hola", LiveVerdict::Malformed },
        { "cut", N1mmXml("contactinfo", fields).left(200), LiveVerdict::Malformed },
        { "no call", N1mmXml("contactinfo", "<timestamp>2024-10-26 23:59:41</timestamp>"),
            LiveVerdict::Malformed },
        { "delete without id", N1mmXml("contactdelete", "<call>X</call>"), LiveVerdict::Malformed },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const LiveDecode decode = DecodeN1mmDatagram(k.text.toUtf8());
        EXPECT_EQ(decode.verdict, k.expected);
        EXPECT_TRUE(decode.contacts.empty());
    }
}

TEST(LiveAdif, RecordsOfOneDatagram)
{
    // Two records in one datagram. The first has no band and no station_callsign, so the band
    // comes from freq (7.074 MHz, 40m) and the station from operator.
    const LiveDecode two = DecodeAdifDatagram(
        "<call:5>EA1AA<qso_date:8>20240305<time_on:4>0907<mode:3>FT8<freq:6>7.0740"
        "<rst_sent:3>-05<operator:6>N0CALL<eor>\n"
        "<call:5>EA2BB<qso_date:8>20240305<time_on:4>0909<mode:2>CW<band:3>40M"
        "<rst_sent:3>599<station_callsign:6>N0CALL<comment:3>73!<eor>\n");
    ASSERT_EQ(two.verdict, LiveVerdict::Contacts);
    ASSERT_EQ(two.contacts.size(), 2u);
    EXPECT_EQ(two.contacts[0].stationCall, "N0CALL");
    EXPECT_EQ(two.contacts[0].record.Band, "40m");
    // The band "40M" comes back lower-cased as "40m". The comment "73!" has no letters to
    // upper-case.
    EXPECT_EQ(two.contacts[1].record,
        (QsoRecord { "EA2BB", "05/03/2024", "09:09", "CW", "40m", "599", "", "73!" }));
    EXPECT_EQ(DecodeAdifDatagram("no es ADIF").verdict, LiveVerdict::Malformed);
}

// What real loggers send, field by field as they write it.

// Type 5 as MSHV 2.76.3 and WSJT-X improved 3.1.0 send it: after the propagation mode come
// three empty 4-byte fields, not the satellite, satellite mode and 8-byte frequency.
QByteArray QsoLoggedWithShortTail(const QString& sender, const QString& mode)
{
    // The sender id is the one given, so the decoder is checked with ids other than WSJT-X.
    WsjtxMessage m(5, 0xADBCCBDA, sender);
    m.when(kTimeOff).text("EA1XYZ").text("IN80").number(14074000).text(mode).text("-10");
    m.text("-12").text("5").text("Tnx fb QSO").text("Pepe").when(kTimeOn);
    // Operator, own call, own grid, then exchange sent, exchange received and propagation mode,
    // all empty but own call and grid.
    m.text("").text("N0CALL").text("JN11").text("").text("").text("");
    // Twelve zero bytes where the full schema expects two strings and an 8-byte frequency: 16
    // bytes. The contact must still decode from what came whole.
    m.put(quint32(0)).put(quint32(0)).put(quint32(0));
    return m.bytes();
}

// An ADIF field as loggers write it: the length in bytes.
QString Field(const QString& name, const QString& value)
{
    // The length is the UTF-8 byte count, not the QString length. They differ once a value has
    // non-ASCII characters. Each field ends with a space.
    return QStringLiteral("<%1:%2>%3 ").arg(name).arg(value.toUtf8().size()).arg(value);
}

// The record of one contact on 5 March 2024 at 09:07, with the fields given.
QString AdifRecord(const QString& fields)
{
    // time_on 090730 prints as 09:07, matching kTimeOn.
    return Field("call", "EA1XYZ") + Field("qso_date", "20240305") + Field("time_on", "090730")
        + Field("station_callsign", "N0CALL") + fields + "<eor>";
}

// N1MM's contact XML as DXLog and QARTest write it too.
QString ContactXml(const QString& root, const QString& extra, const QString& band = "14",
    const QString& frequency = "1402500")
{
    // The band defaults to "14" (MHz) and the frequency to 1402500 tens of hertz, i.e. 14.025 MHz.
    // contestnr 73 and the timestamp later find the card when no ID is sent.
    return N1mmXml(root,
        "<app>N1MM</app><contestname>CQWWCW</contestname><contestnr>73</contestnr>"
        "<timestamp>2024-03-05 09:07:30</timestamp><mycall>N0CALL</mycall><band>"
            + band + "</band><rxfreq>" + frequency + "</rxfreq><txfreq>" + frequency
            + "</txfreq><operator>N0CALL</operator><mode>CW</mode><call>EA1XYZ</call>"
              "<snt>599</snt><rcv>599</rcv><sntnr>1</sntnr><rcvnr>14</rcvnr>"
            + extra);
}

TEST(LiveRealLoggers, EachDatagramGivesTheCardItMeans)
{
    using Decoder = LiveDecode (*)(QByteArrayView);
    struct Case {
        const char* name;
        Decoder decode;
        QByteArray bytes;
        QString mode;
        QString band;
        QString notes;
    };
    // The mode DYNAMIC with submode "VARA HF": the card shows the submode, as it does for MFSK
    // with FT4 or JS8.
    const QString varAcRecord = AdifRecord(Field("mode", "DYNAMIC") + Field("submode", "VARA HF")
        + Field("band", "40m") + Field("rst_sent", "59") + Field("comment", "Tnx fb QSO"));
    const Case cases[] = {
        { "MSHV type 5, empty tail", DecodeWsjtxDatagram, QsoLoggedWithShortTail("MSHV", "FT8"),
            "FT8", "20m", "TNX FB QSO" },
        { "WSJT-X improved type 5, empty tail", DecodeWsjtxDatagram,
            QsoLoggedWithShortTail("WSJT-X", "FT4"), "FT4", "20m", "TNX FB QSO" },
        { "MSHV type 12, MFSK and FT4", DecodeWsjtxDatagram,
            WsjtxMessage(12, 0xADBCCBDA, "MSHV")
                .text("<adif_ver:5>3.1.0<programid:4>MSHV<EOH>"
                    + AdifRecord(Field("mode", "MFSK") + Field("submode", "FT4")
                        + Field("band", "20m") + Field("rst_sent", "-10")))
                .bytes(),
            "FT4", "20m", "" },
        { "JS8Call ADIF, MFSK and JS8", DecodeAdifDatagram,
            AdifRecord(Field("mode", "MFSK") + Field("submode", "JS8") + Field("freq", "7.078000"))
                .toUtf8(),
            "JS8", "40m", "" },
        { "QARTest, band in metres", DecodeN1mmDatagram,
            ContactXml("contactinfo", "<app>QARTest</app>", "40", "703000").toUtf8(), "CW", "40m",
            "" },
        { "VarAC envelope", DecodeAdifDatagram,
            QStringLiteral("<command:3>Log<parameters:%1>%2")
                .arg(varAcRecord.toUtf8().size())
                .arg(varAcRecord)
                .toUtf8(),
            "VARA HF", "40m", "TNX FB QSO" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LiveDecode decode = c.decode(c.bytes);
        ASSERT_EQ(decode.verdict, LiveVerdict::Contacts);
        ASSERT_EQ(decode.contacts.size(), 1u);
        const LiveContact& contact = decode.contacts[0];
        EXPECT_EQ(contact.stationCall, "N0CALL");
        EXPECT_EQ(contact.record.CallSign, "EA1XYZ");
        EXPECT_EQ(contact.record.Date, "05/03/2024");
        EXPECT_EQ(contact.record.Time, "09:07");
        EXPECT_EQ(contact.record.Mode, c.mode);
        EXPECT_EQ(contact.record.Band, c.band);
        EXPECT_EQ(contact.record.Notes, c.notes);
    }

    // What carries no contact to card is told apart, and an envelope or ADIF without a
    // contact is counted among the ignored.
    const LiveDecode xQso = DecodeN1mmDatagram(
        ContactXml("contactinfo", "<xqso>True</xqso><guid>d1</guid>").toUtf8());
    EXPECT_EQ(xQso.verdict, LiveVerdict::Other);
    EXPECT_TRUE(xQso.contacts.empty());
    const LiveDecode unclaimed = DecodeN1mmDatagram(
        ContactXml("contactinfo", "<IsClaimedQso>0</IsClaimedQso><ID>n2</ID>").toUtf8());
    EXPECT_EQ(unclaimed.verdict, LiveVerdict::Other);
    // An envelope with zero-length parameters, and ADIF whose only record has no call. Both are
    // Malformed, whether sent bare or inside a type 12.
    for (const QByteArray& empty : { QByteArray("<command:3>Log<parameters:0>"),
             QByteArray("<programid:4>MSHV<eoh><qso_date:8>20240305<eor>") }) {
        EXPECT_EQ(DecodeAdifDatagram(empty).verdict, LiveVerdict::Malformed) << empty.data();
        EXPECT_EQ(DecodeWsjtxDatagram(LoggedAdif(QString::fromUtf8(empty))).verdict,
            LiveVerdict::Malformed);
    }
}

// One contact prints the same whichever of its datagrams arrives: the log batch's upper
// case, typed comment included.
TEST(LiveRealLoggers, OneContactPrintsTheSameFromEveryFeed)
{
    const QString adif = AdifRecord(Field("mode", "FT8") + Field("band", "20m")
        + Field("rst_sent", "-10") + Field("comment", "Tnx fb QSO"));
    // The same contact from all four feeds. The N1MM one sends lower-case "ft8" and "ea1xyz" and a
    // band in MHz, and all must print the same record.
    const LiveDecode decodes[] = {
        DecodeWsjtxDatagram(QsoLoggedWithShortTail("WSJT-X", "FT8")),
        DecodeWsjtxDatagram(LoggedAdif(adif)),
        DecodeAdifDatagram(adif.toUtf8()),
        DecodeN1mmDatagram(N1mmXml("contactinfo",
            "<timestamp>2024-03-05 09:07:30</timestamp><mycall>N0CALL</mycall><band>14</band>"
            "<mode>ft8</mode><call>ea1xyz</call><snt>-10</snt><comment>Tnx fb QSO</comment>")
                               .toUtf8()),
    };
    const QsoRecord expected { "EA1XYZ", "05/03/2024", "09:07", "FT8", "20m", "-10", "",
        "TNX FB QSO" };
    for (const LiveDecode& decode : decodes) {
        // kind names the feed of each decode, so a failure shows which one differs.
        SCOPED_TRACE(decode.kind.toStdString());
        ASSERT_EQ(decode.contacts.size(), 1u);
        EXPECT_EQ(decode.contacts[0].record, expected);
    }
}

// Random and mangled bytes: every decoder answers, whatever it gets.
TEST(LiveFeedsFuzz, RandomAndMutatedBytes)
{
    // A fixed seed replays the same inputs on every run, so a failure can be reproduced.
    QRandomGenerator random(20241026);
    const QByteArray seeds[] = { QsoLogged("EA1XYZ", true), LoggedAdif(kAdifOfPair),
        N1mmXml("contactinfo",
            "<timestamp>2024-10-26 23:59:41</timestamp><call>EA1XYZ</call><ID>1</ID>")
            .toUtf8(),
        kAdifOfPair.toUtf8() };
    using Decoder = LiveDecode (*)(QByteArrayView);
    const Decoder decoders[] = { DecodeWsjtxDatagram, DecodeN1mmDatagram, DecodeAdifDatagram };
    for (int round = 0; round < 1500; ++round) {
        QByteArray bytes;
        // Even rounds are up to 399 fully random bytes. Odd rounds change 1 to 5 bytes of a real
        // datagram, then cut it to a random length from 0 to its full size.
        if (round % 2 == 0) {
            bytes.resize(random.bounded(400));
            for (char& b : bytes)
                b = static_cast<char>(random.bounded(256));
        } else {
            bytes = seeds[random.bounded(4)];
            for (int flips = random.bounded(1, 6); flips > 0; --flips)
                bytes[random.bounded(bytes.size())] = static_cast<char>(random.bounded(256));
            bytes.truncate(random.bounded(bytes.size() + 1));
        }
        // Each input goes through all three decoders, whatever feed it came from. Beyond
        // returning, each must give contacts only under a Contacts verdict.
        for (Decoder decode : decoders) {
            const LiveDecode result = decode(bytes);
            for (const LiveContact& contact : result.contacts)
                EXPECT_EQ(result.verdict, LiveVerdict::Contacts) << contact.record.CallSign.size();
        }
    }
}

// The cards, made in a program folder of its own with the demo project (N0CALL).
class LiveCards : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test gets its own temporary program folder, holding the demo project.
        ASSERT_TRUE(m_home.isValid());
        ASSERT_TRUE(MakeDemoFolder(m_home.folder()));
    }
    QStringList cards() const
    {
        // File names in the output folder, in QDir's default name order, which the list
        // comparisons below rely on.
        return QDir(m_home.folder().outputFolder()).entryList(QDir::Files);
    }
    QString log() const
    {
        // The debug log as written so far, read back from disk.
        return QString::fromUtf8(test::ReadBytes(m_home.folder().debugLogFile()));
    }

    // A contact of 05/03/2024 09:07, FT8, 20m, -10. By default it has no id, action Make and
    // station N0CALL, the demo project's call.
    LiveContact contact(const QString& call, const QString& id = {},
        LiveAction action = LiveAction::Make, const QString& station = "N0CALL") const
    {
        LiveContact c;
        c.action = action;
        c.stationCall = station;
        c.id = id;
        c.record = { call, "05/03/2024", "09:07", "FT8", "20m", "-10", "", "" };
        return c;
    }

    test::TempProgramFolder m_home;
    ScriptedPlatform m_platform;
};

TEST_F(LiveCards, PairGivesOneCardNamedAsTheRequestNamesIt)
{
    LiveCardMaker maker(m_home.folder(), m_platform, DebugLog(m_home.folder().debugLogFile()));
    // The type 5 and type 12 of one contact whose call has a slash. The ADIF length goes from 6 to
    // 8 with the "/P".
    const LiveContact fromFields = DecodeWsjtxDatagram(QsoLogged("EA1XYZ/P")).contacts.at(0);
    QString adif = kAdifOfPair;
    adif.replace("<call:6>EA1XYZ", "<call:8>EA1XYZ/P");
    const LiveContact fromAdif = DecodeWsjtxDatagram(LoggedAdif(adif)).contacts.at(0);

    const LiveCardResult first = maker.handle(fromFields);
    ASSERT_EQ(first.outcome, LiveCardOutcome::Written) << first.reason.toStdString();
    // The slash becomes "_" in the file name, and the date is written ddMMyyyy.
    EXPECT_EQ(first.cardPath, m_home.folder().outputFolder() + "/EA1XYZ_P_05032024.jpg");
    EXPECT_EQ(maker.handle(fromAdif).outcome, LiveCardOutcome::Duplicate);
    EXPECT_EQ(cards(), QStringList { "EA1XYZ_P_05032024.jpg" });
    EXPECT_TRUE(log().contains("QSL guardada en: " + first.cardPath));
    EXPECT_FALSE(QImage(first.cardPath).isNull());

    // Station OTRO has no project in the demo folder, so no card is made.
    EXPECT_EQ(maker.handle(contact("EA2BB", {}, LiveAction::Make, "OTRO")).outcome,
        LiveCardOutcome::NoProject);
    // Calls come from the network: a line break in them cannot forge a line of the log.
    EXPECT_EQ(maker
                  .handle(contact("EA3CC\r\nQSL guardada en: /etc/passwd", {}, LiveAction::Make,
                      "X\nQSL guardada en: /etc/shadow"))
                  .outcome,
        LiveCardOutcome::NoProject);
    // Neither the call nor the station may start a new log line, whatever they carry.
    EXPECT_FALSE(log().contains("\nQSL guardada en: /etc/")) << log().toStdString();
}

// The drawing is kept and filled per card: a card made after another one is the card a fresh
// start makes for the same contact, byte for byte.
TEST_F(LiveCards, KeptDrawingGivesTheSameCardAsAFreshOne)
{
    const DebugLog log(m_home.folder().debugLogFile());
    // The long notes and the satellite fill parts of the drawing. The short contact that follows
    // must show none of them.
    LiveContact longOne = contact("EA1XYZ/QRP");
    longOne.record.Notes = "Una nota larga que llena la fila de notas del recuadro";
    longOne.record.Satellite = "AO-91";
    const LiveContact shortOne = contact("K1A");

    LiveCardMaker kept(m_home.folder(), m_platform, log);
    ASSERT_EQ(kept.handle(longOne).outcome, LiveCardOutcome::Written);
    const LiveCardResult second = kept.handle(shortOne);
    ASSERT_EQ(second.outcome, LiveCardOutcome::Written);
    const QByteArray afterAnother = test::ReadBytes(second.cardPath);

    // A second maker on the same folder reports the same path. The bytes then on disk must equal
    // those the kept maker wrote after the long card.
    LiveCardMaker fresh(m_home.folder(), m_platform, log);
    ASSERT_EQ(fresh.handle(shortOne).cardPath, second.cardPath);
    EXPECT_FALSE(afterAnother.isEmpty());
    EXPECT_EQ(test::ReadBytes(second.cardPath), afterAnother);
}

// A picture replaced in "Fondos" under the same name, the project untouched, shows on the
// next card: the kept drawing is not stale.
TEST_F(LiveCards, ReplacedPictureIsDrawnAgain)
{
    LiveCardMaker maker(m_home.folder(), m_platform, DebugLog(m_home.folder().debugLogFile()));
    const LiveCardResult before = maker.handle(contact("K1A"));
    ASSERT_EQ(before.outcome, LiveCardOutcome::Written);
    // A background of the demo folder, overwritten in place with a red picture of the same size.
    const QString picture = m_home.folder().backgroundsFolder() + "/EJEMPLO.jpg";
    const QSize size = QImage(picture).size();
    QImage red(size, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(picture, "JPEG"));
    QFile file(picture);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // The modification time is set a minute ahead, so it differs from the one the file had before
    // the first card.
    ASSERT_TRUE(file.setFileTime(
        QDateTime::currentDateTimeUtc().addSecs(60), QFileDevice::FileModificationTime));
    file.close();

    const LiveCardResult after = maker.handle(contact("K2B"));
    ASSERT_EQ(after.outcome, LiveCardOutcome::Written);
    // Pixel (2,2) should come from the background. JPEG loss is why bounds are used instead of
    // exact red.
    const QColor corner = QImage(after.cardPath).pixelColor(2, 2);
    EXPECT_GT(corner.red(), 200);
    EXPECT_LT(corner.green(), 60);
    EXPECT_NE(QImage(before.cardPath).pixelColor(2, 2), corner);
}

TEST_F(LiveCards, ReplaceAndDeleteTouchOnlyTheirOwnCards)
{
    LiveCardMaker maker(m_home.folder(), m_platform, DebugLog(m_home.folder().debugLogFile()));
    const QString salida = m_home.folder().outputFolder();
    // A card the maker did not write. It must survive every replace and delete below.
    test::WriteBytes(salida + "/AJENA_05032024.jpg", "not ours");

    ASSERT_EQ(maker.handle(contact("EA1XY", "7")).outcome, LiveCardOutcome::Written);
    // The logger corrects the call: the old card goes, the new one comes.
    ASSERT_EQ(maker.handle(contact("EA1XYZ", "7", LiveAction::Replace)).outcome,
        LiveCardOutcome::Written);
    EXPECT_EQ(cards(), (QStringList { "AJENA_05032024.jpg", "EA1XYZ_05032024.jpg" }));

    // Id 99 names no card of this maker, so nothing is deleted, even though a file with that call
    // and date exists.
    EXPECT_EQ(
        maker.handle(contact("AJENA", "99", LiveAction::Delete)).outcome, LiveCardOutcome::NotOurs);
    EXPECT_EQ(
        maker.handle(contact("EA1XYZ", "7", LiveAction::Delete)).outcome, LiveCardOutcome::Deleted);
    EXPECT_EQ(cards(), QStringList { "AJENA_05032024.jpg" });
    EXPECT_EQ(test::ReadBytes(salida + "/AJENA_05032024.jpg"), "not ours");

    // A card that another contact of this run also wrote under the same name stays.
    ASSERT_EQ(maker.handle(contact("EA9ZZ")).outcome, LiveCardOutcome::Written);
    // Same contact, now with id 8: nothing new is written.
    ASSERT_EQ(maker.handle(contact("EA9ZZ", "8")).outcome, LiveCardOutcome::Duplicate);
    LiveContact later = contact("EA9ZZ", "9");
    later.record.Time = "21:00";
    ASSERT_EQ(maker.handle(later).outcome, LiveCardOutcome::Written);
    // Deleting id 9 must leave EA9ZZ_05032024.jpg in place.
    EXPECT_EQ(
        maker.handle(contact("EA9ZZ", "9", LiveAction::Delete)).outcome, LiveCardOutcome::Deleted);
    EXPECT_TRUE(cards().contains("EA9ZZ_05032024.jpg"));
}

// Two contacts with one call on one day keep a card each; a corrected contact keeps its
// card's name, and the same contact made again (after a restart) replaces only its own card.
TEST_F(LiveCards, EachContactOfADayKeepsItsOwnCard)
{
    const QString salida = m_home.folder().outputFolder();
    const DebugLog log(m_home.folder().debugLogFile());
    // A second contact with the same call on the same day: id 2, 10:15, 40m, CW.
    LiveContact cw = contact("EA1XYZ", "2");
    cw.record.Time = "10:15";
    cw.record.Band = "40m";
    cw.record.Mode = "CW";
    LiveCardMaker maker(m_home.folder(), m_platform, log);
    const LiveCardResult first = maker.handle(contact("EA1XYZ", "1"));
    const LiveCardResult second = maker.handle(cw);
    ASSERT_EQ(first.outcome, LiveCardOutcome::Written);
    ASSERT_EQ(second.outcome, LiveCardOutcome::Written);
    EXPECT_EQ(first.cardPath, salida + "/EA1XYZ_05032024.jpg");
    // The second card of a call and day gets the suffix "_2".
    EXPECT_EQ(second.cardPath, salida + "/EA1XYZ_05032024_2.jpg");
    EXPECT_TRUE(this->log().contains("QSL guardada en: " + second.cardPath));
    const QByteArray cwCard = test::ReadBytes(second.cardPath);

    LiveContact corrected = contact("EA1XYZ", "1", LiveAction::Replace);
    corrected.record.Band = "15m";
    // A replace of id 1 reuses the first card's name and leaves the "_2" card's bytes alone.
    EXPECT_EQ(maker.handle(corrected).cardPath, first.cardPath);
    EXPECT_EQ(cards(), QStringList({ "EA1XYZ_05032024.jpg", "EA1XYZ_05032024_2.jpg" }));
    EXPECT_EQ(test::ReadBytes(second.cardPath), cwCard);

    // A new maker with no memory of this run. The changed report must still land on the "_2" card
    // and rewrite it, not add a third file.
    LiveCardMaker restarted(m_home.folder(), m_platform, log);
    cw.record.Report = "579";
    EXPECT_EQ(restarted.handle(cw).cardPath, second.cardPath);
    EXPECT_EQ(cards().size(), 2);
    EXPECT_NE(test::ReadBytes(second.cardPath), cwCard);
}

// A burst served together, its cards made on two threads, leaves what the same contacts
// served one by one leave: the same results, files, bytes, log and last card, also with a
// repeat, two contacts with one call on one day, a station without a project and a replace
// and a delete in between.
TEST_F(LiveCards, ABurstOnTwoThreadsLeavesWhatOneByOneLeaves)
{
    std::vector<LiveContact> burst;
    // EA0AB to EA11AB with ids 0 to 11 and notes of growing length, so the cards differ in
    // content.
    for (int i = 0; i < 12; ++i) {
        LiveContact c = contact(QStringLiteral("EA%1AB").arg(i), QString::number(i));
        c.record.Notes = QStringLiteral("nota ").repeated(i);
        burst.push_back(c);
    }
    // The EA3AB contact again under id 30 must come out as a duplicate.
    burst.push_back(contact("EA3AB", "30")); // the same contact again
    // EA5AB again at 23:59 under id 31, a different contact with the same call and day.
    LiveContact sameName = contact("EA5AB", "31");
    sameName.record.Time = "23:59";
    burst.push_back(sameName);
    burst.push_back(contact("EA2BB", "32", LiveAction::Make, "OTRO"));
    // Id 1 replaced by EA1ABC, and id 2 deleted by id alone, with an empty call.
    burst.push_back(contact("EA1ABC", "1", LiveAction::Replace));
    burst.push_back(contact("", "2", LiveAction::Delete));
    for (int i = 20; i < 26; ++i)
        burst.push_back(contact(QStringLiteral("K%1Z").arg(i), QString::number(i)));

    // The log's clock is pinned to noon, so both runs write identical timestamps.
    const QDateTime noon(QDate(2024, 3, 5), QTime(12, 0));
    const auto made = [&](const ProgramFolder& folder, bool together, QImage* last) {
        LiveCardMaker maker(
            folder, m_platform, DebugLog(folder.debugLogFile(), [&] { return noon; }));
        // With deferred writes, syncCards must succeed before the files, log and last card are
        // compared.
        maker.setCardWrite(CardWrite::Deferred);
        std::vector<LiveCardResult> results;
        if (together) {
            maker.setJobs(2);
            results = maker.handleAll(burst);
        } else {
            for (const LiveContact& c : burst)
                results.push_back(maker.handle(c));
        }
        EXPECT_TRUE(maker.syncCards());
        *last = maker.lastCard().copy();
        QStringList seen;
        for (const LiveCardResult& result : results) {
            // Outcome, file name and reason, with the folder root replaced by HOME, so two
            // different folders compare equal.
            seen << QStringLiteral("%1 %2 %3")
                        .arg(int(result.outcome))
                        .arg(QFileInfo(result.cardPath).fileName(),
                            QString(result.reason).replace(folder.root(), QStringLiteral("HOME")));
        }
        QDir salida(folder.outputFolder());
        // Each card is compared by name and a hash of its bytes.
        for (const QString& name : salida.entryList(QDir::Files))
            seen << name + u' ' + QString::number(qHash(test::ReadBytes(salida.filePath(name))));
        seen << QString::fromUtf8(test::ReadBytes(folder.debugLogFile()))
                    .replace(folder.root(), QStringLiteral("HOME"));
        return seen.join(u'\n').toStdString();
    };
    // A second demo folder, so the two runs do not see each other's cards.
    test::TempProgramFolder other;
    ASSERT_TRUE(MakeDemoFolder(other.folder()));
    QImage lastOneByOne;
    QImage lastTogether;
    const std::string oneByOne = made(m_home.folder(), false, &lastOneByOne);
    const std::string together = made(other.folder(), true, &lastTogether);
    EXPECT_EQ(together, oneByOne);
    EXPECT_NE(oneByOne.find("EA1ABC_05032024.jpg"), std::string::npos);
    EXPECT_FALSE(cards().contains("EA1AB_05032024.jpg")) << "replaced";
    EXPECT_FALSE(cards().contains("EA2AB_05032024.jpg")) << "deleted";
    // The second contact with EA5AB that day keeps a card of its own, though the first one's
    // was not written yet when its name was chosen.
    EXPECT_TRUE(cards().contains("EA5AB_05032024_2.jpg"));
    // 12 cards, less EA2AB's deleted one, with EA1AB's renamed to EA1ABC, plus EA5AB's "_2" and
    // K20Z to K25Z: 12 - 1 + 1 + 6 = 18.
    EXPECT_EQ(cards().size(), 18);
    EXPECT_FALSE(lastOneByOne.isNull());
    EXPECT_EQ(lastTogether, lastOneByOne);
}

// N1MM Logger+ of 2018 sent no <ID>: its replace and delete find the card by call,
// timestamp and contest number. DXLog names the contact by <guid>, sends an edit as another
// <contactinfo> with <newqso>False, and an edit into an X-QSO takes its card away.
TEST_F(LiveCards, LoggersWithoutN1mmIdsReplaceAndDeleteTheirCards)
{
    LiveCardMaker maker(m_home.folder(), m_platform, DebugLog(m_home.folder().debugLogFile()));
    const auto handle = [&](const QString& xml) {
        const LiveDecode decode = DecodeN1mmDatagram(xml.toUtf8());
        EXPECT_EQ(decode.verdict, LiveVerdict::Contacts) << xml.toStdString();
        // A datagram that decodes to no contact gives an empty result, and the failed EXPECT above
        // reports it.
        return decode.contacts.empty() ? LiveCardResult {} : maker.handle(decode.contacts[0]);
    };

    const LiveCardResult made = handle(ContactXml("contactinfo", ""));
    ASSERT_EQ(made.outcome, LiveCardOutcome::Written) << made.reason.toStdString();
    const QByteArray before = test::ReadBytes(made.cardPath);
    // The band corrected: the same card, remade.
    const LiveCardResult replaced = handle(ContactXml("contactreplace", "", "7", "702500"));
    EXPECT_EQ(replaced.outcome, LiveCardOutcome::Written);
    EXPECT_EQ(replaced.cardPath, made.cardPath);
    EXPECT_NE(test::ReadBytes(made.cardPath), before);
    EXPECT_EQ(cards(), QStringList { "EA1XYZ_05032024.jpg" });
    // The delete has no ID. Only call, timestamp and contest number 73 match the card.
    const LiveCardResult removed = handle(N1mmXml("contactdelete",
        "<app>N1MM</app><timestamp>2024-03-05 09:07:30</timestamp><call>EA1XYZ</call>"
        "<contestnr>73</contestnr><StationName>CONTEST-PC</StationName>"));
    EXPECT_EQ(removed.outcome, LiveCardOutcome::Deleted);
    EXPECT_TRUE(cards().isEmpty());

    const QString dxlog = "<app>DXLog</app><newqso>%1</newqso><xqso>%2</xqso>"
                          "<guid>6f1c2a3e-0d4b-4c55-9e1a-2b7d8c9e0f11</guid>";
    // Another contact with EA1XYZ, later that day.
    const auto later = [&](QString xml) { return xml.replace("09:07:30", "10:15:00"); };
    // newqso True makes a new card for the 10:15 contact.
    ASSERT_EQ(handle(later(ContactXml("contactinfo", dxlog.arg("True", "False")))).outcome,
        LiveCardOutcome::Written);
    // newqso False with the same guid is an edit. The corrected call must replace that contact's
    // card, not add one.
    QString corrected = later(ContactXml("contactinfo", dxlog.arg("False", "False")));
    corrected.replace("<call>EA1XYZ</call>", "<call>EA1XY</call>");
    const LiveCardResult edited = handle(corrected);
    EXPECT_EQ(edited.outcome, LiveCardOutcome::Written);
    EXPECT_EQ(cards(), QStringList { "EA1XY_05032024.jpg" });
    corrected.replace("<xqso>False</xqso>", "<xqso>True</xqso>");
    // The same edit now marked as an X-QSO removes the card.
    EXPECT_EQ(handle(corrected).outcome, LiveCardOutcome::Deleted);
    EXPECT_TRUE(cards().isEmpty());
}

TEST_F(LiveCards, HostileCallsStayInsideSalida)
{
    LiveCardMaker maker(m_home.folder(), m_platform, DebugLog(m_home.folder().debugLogFile()));
    const QStringList rootBefore = QDir(m_home.folder().root()).entryList(QDir::AllEntries);
    // Entries starting with "x" in /tmp, so "/tmp/x" can be seen not to escape there.
    const QStringList tmpBefore = QDir("/tmp").entryList({ "x*" }, QDir::AllEntries);
    for (const QString call : { "../../evil", "..", "/tmp/x", "..\\..\\y" }) {
        SCOPED_TRACE(call.toStdString());
        const LiveCardResult made = maker.handle(contact(call));
        // Each call still makes a card, written in the output folder itself.
        ASSERT_EQ(made.outcome, LiveCardOutcome::Written) << made.reason.toStdString();
        EXPECT_EQ(QFileInfo(made.cardPath).absolutePath(),
            QFileInfo(m_home.folder().outputFolder()).absoluteFilePath());
    }
    EXPECT_EQ(cards().size(), 4);
    QStringList rootAfter = QDir(m_home.folder().root()).entryList(QDir::AllEntries);
    // The debug log appears in the root during the test, so it is left out of the comparison.
    rootAfter.removeAll("KVQSLsDebug.txt");
    EXPECT_EQ(rootAfter, rootBefore);
    EXPECT_EQ(QDir("/tmp").entryList({ "x*" }, QDir::AllEntries), tmpBefore);
}

} // namespace
