#include "qso/LiveFeeds.h"

#include "qso/AdifReader.h"
#include "qso/BandTable.h"
#include "qso/BatchEngine.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QXmlStreamReader>

#include <optional>

namespace zavazo {

namespace {

constexpr quint32 kWsjtxMagic = 0xADBCCBDA;
constexpr quint32 kWsjtxQsoLogged = 5;
constexpr quint32 kWsjtxLoggedAdif = 12;
// The highest message type the protocol defines; anything above is a sender we don't know.
constexpr quint32 kWsjtxLastType = 15;
// A string longer than this is not a field of a logged contact.
constexpr quint32 kMaxFieldBytes = 16384;
constexpr quint32 kNullString = 0xFFFFFFFF;
// No place on Earth keeps a clock more than 14 hours from UTC.
constexpr qint64 kMaxUtcOffsetSeconds = 14 * 3600;

// Reads QDataStream's big-endian encoding by hand: every read checks what is left, so a
// truncated or hostile datagram ends the reading instead of running past its end.
class BigEndianReader {
public:
    explicit BigEndianReader(QByteArrayView bytes)
        : m_bytes(bytes)
    {
    }

    bool atEnd() const { return m_at >= m_bytes.size(); }
    // A value was read whole but cannot be right (a zone kind or a UTC offset no sender
    // writes), as against a datagram that merely ends early.
    bool sawImpossibleValue() const { return m_impossible; }

    std::optional<quint64> unsignedNumber(int size)
    {
        if (m_bytes.size() - m_at < size)
            return std::nullopt;
        quint64 value = 0;
        for (int i = 0; i < size; ++i)
            value = (value << 8) | static_cast<quint8>(m_bytes[m_at + i]);
        m_at += size;
        return value;
    }

    // A QByteArray: a 32-bit length, 0xFFFFFFFF for null (a null view).
    std::optional<QByteArrayView> bytes(qsizetype maxLength)
    {
        const auto length = unsignedNumber(4);
        if (!length)
            return std::nullopt;
        if (*length == kNullString)
            return QByteArrayView();
        if (*length > static_cast<quint64>(maxLength)
            || static_cast<quint64>(m_bytes.size() - m_at) < *length)
            return std::nullopt;
        const QByteArrayView text = m_bytes.sliced(m_at, static_cast<qsizetype>(*length));
        m_at += static_cast<qsizetype>(*length);
        // A view of no bytes that is not null: an empty but present value.
        return text.isNull() ? QByteArrayView("", 0) : text;
    }

    // A QByteArray holding UTF-8; null stays null.
    std::optional<QString> utf8()
    {
        const auto raw = bytes(kMaxFieldBytes);
        if (!raw)
            return std::nullopt;
        return raw->isNull() ? QString() : QString::fromUtf8(*raw);
    }

    // A QDateTime: Julian day (64 bits), milliseconds of the day, zone kind (0 local, 1 UTC,
    // 2 offset with its seconds). Local times are taken as UTC (JTDX marks UTC as local);
    // offset times are brought to UTC; a null date-time stays null.
    std::optional<QDateTime> dateTime()
    {
        const auto day = unsignedNumber(8);
        const auto ms = unsignedNumber(4);
        const auto zone = unsignedNumber(1);
        if (!day || !ms || !zone)
            return std::nullopt;
        if (*zone > 2)
            return impossible();
        qint64 offset = 0;
        if (*zone == 2) {
            const auto seconds = unsignedNumber(4);
            if (!seconds)
                return std::nullopt;
            offset = static_cast<qint32>(static_cast<quint32>(*seconds));
            if (offset < -kMaxUtcOffsetSeconds || offset > kMaxUtcOffsetSeconds)
                return impossible();
        }
        const auto julian = static_cast<qint64>(*day);
        const QDate date = julian > 0 && julian < 5373484 ? QDate::fromJulianDay(julian) : QDate();
        const QTime time
            = *ms < 86400000u ? QTime::fromMSecsSinceStartOfDay(static_cast<int>(*ms)) : QTime();
        if (!date.isValid() || !time.isValid())
            return QDateTime();
        return QDateTime(date, time, Qt::UTC).addSecs(-offset);
    }

private:
    std::nullopt_t impossible()
    {
        m_impossible = true;
        return std::nullopt;
    }

    QByteArrayView m_bytes;
    qsizetype m_at = 0;
    bool m_impossible = false;
};

LiveDecode Verdict(LiveVerdict value, const QString& kind = {})
{
    LiveDecode decode;
    decode.verdict = value;
    decode.kind = kind;
    return decode;
}

// The contacts of an ADIF text, built as the ADIF batch builds its records.
std::vector<LiveContact> ContactsOfAdif(QByteArrayView bytes)
{
    std::vector<LiveContact> contacts;
    const AdifLog log = ReadAdif(bytes);
    for (const LogEntry& entry : log.entries) {
        LiveContact contact;
        contact.stationCall = entry[LogField::StationCall];
        contact.record = RecordFromEntry(LogKind::Adif, entry);
        contact.email = entry[LogField::Email];
        contact.name = entry[LogField::Name];
        contacts.push_back(std::move(contact));
    }
    return contacts;
}

// The live feed prints a contact as the ADIF batch prints it, whichever message brought it:
// its texts in upper case and the band in lower case. A comment typed "Tnx fb QSO" thus
// reads the same from WSJT-X's type 5, its type 12, bare ADIF and N1MM.
void PrintAsTheLogBatch(QsoRecord& record)
{
    for (QString* text :
        { &record.CallSign, &record.Mode, &record.Report, &record.Satellite, &record.Notes })
        *text = text->toUpper();
    record.Band = record.Band.toLower();
}

// VarAC wraps its record as a command: <command:3>Log<parameters:245><call:5>...<eor>. The
// record is the value of "parameters", its length counted in bytes and cut where the
// datagram ends.
std::optional<QByteArrayView> EnvelopedRecord(QByteArrayView bytes)
{
    static constexpr QByteArrayView kTag("<parameters:");
    const qsizetype tag = bytes.toByteArray().toLower().indexOf(kTag);
    if (tag < 0)
        return std::nullopt;
    qsizetype at = tag + kTag.size();
    qsizetype length = 0;
    while (at < bytes.size() && bytes[at] >= '0' && bytes[at] <= '9' && length <= bytes.size())
        length = length * 10 + (bytes[at++] - '0');
    const qsizetype close = bytes.indexOf('>', at);
    if (close < 0)
        return std::nullopt;
    const qsizetype start = close + 1;
    return bytes.sliced(start, std::min(length, bytes.size() - start));
}

// Type 5. The first seven fields must be whole. The fields after them may be missing or
// cut (JTDX stops after the grid; MSHV and WSJT-X improved end with three 4-byte fields
// where the satellite mode and receive frequency would be): the reading stops where the
// datagram ends and takes the fields that came whole. A value that cannot be right makes
// the datagram malformed wherever it is.
LiveDecode DecodeQsoLogged(BigEndianReader& in)
{
    LiveDecode decode = Verdict(LiveVerdict::Malformed, QStringLiteral("WSJT-X 5"));
    const auto timeOff = in.dateTime();
    const auto call = in.utf8();
    const auto grid = in.utf8();
    const auto hertz = in.unsignedNumber(8);
    const auto mode = in.utf8();
    const auto reportSent = in.utf8();
    const auto reportReceived = in.utf8();
    if (!timeOff || !call || !grid || !hertz || !mode || !reportSent || !reportReceived)
        return decode;

    // The optional tail, read while whole fields remain.
    std::optional<QString> power, comments, name, operatorCall, myCall, myGrid, exchangeSent,
        exchangeReceived, propagation, satellite;
    std::optional<QDateTime> timeOn;
    bool ended = false;
    const auto next = [&](auto read) {
        if (ended || in.atEnd())
            return decltype(read())();
        auto value = read();
        if (!value)
            ended = true;
        return value;
    };
    const auto text = [&] { return in.utf8(); };
    power = next(text);
    comments = next(text);
    name = next(text);
    timeOn = next([&] { return in.dateTime(); });
    operatorCall = next(text);
    myCall = next(text);
    myGrid = next(text);
    exchangeSent = next(text);
    exchangeReceived = next(text);
    propagation = next(text);
    satellite = next(text);
    // Satellite mode and receive frequency are not printed; whatever follows them is a newer
    // sender's addition.
    if (in.sawImpossibleValue())
        return decode;

    const QDateTime when = timeOn && timeOn->isValid() ? *timeOn : *timeOff;
    if (call->trimmed().isEmpty() || !when.isValid())
        return decode;

    LiveContact contact;
    contact.stationCall = myCall && !myCall->isEmpty() ? *myCall : operatorCall.value_or(QString());
    contact.record.CallSign = *call;
    contact.record.Date = when.toString(QStringLiteral("dd/MM/yyyy"));
    contact.record.Time = when.toString(QStringLiteral("HH:mm"));
    contact.record.Mode = *mode;
    contact.record.Band = BandFromMegahertz(static_cast<double>(*hertz) / 1e6);
    contact.record.Report = *reportSent;
    contact.record.Satellite = satellite.value_or(QString());
    contact.record.Notes = comments.value_or(QString());
    PrintAsTheLogBatch(contact.record);
    decode.verdict = LiveVerdict::Contacts;
    decode.contacts.push_back(std::move(contact));
    return decode;
}

// "YYYY-MM-DD HH:MM:SS" in UTC.
QDateTime N1mmTimestamp(const QString& text)
{
    QDateTime when = QDateTime::fromString(text.trimmed(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!when.isValid())
        when = QDateTime::fromString(text.trimmed(), QStringLiteral("yyyy-MM-dd HH:mm"));
    // The logger writes UTC; the clock reading is taken as it stands.
    return when.isValid() ? QDateTime(when.date(), when.time(), Qt::UTC) : when;
}

// The band of the transmit or receive frequency (in tens of hertz), else <band> read as
// megahertz ("14", "3,5"). The frequency comes first: QARTest writes <band> in metres,
// and its "40" taken as megahertz would be another band.
QString N1mmBand(const QString& band, const QString& txFrequency, const QString& rxFrequency)
{
    bool ok = false;
    for (const QString& frequency : { txFrequency, rxFrequency }) {
        const double tens = frequency.trimmed().toDouble(&ok);
        if (ok && tens > 0) {
            const QString named = BandFromMegahertz(tens / 100000.0);
            if (!named.isEmpty())
                return named;
        }
    }
    const double mhz = QString(band).replace(u',', u'.').trimmed().toDouble(&ok);
    if (ok && mhz > 0)
        return BandFromMegahertz(mhz);
    return {};
}

// "True", "1" and the like; "" is false.
bool N1mmFlag(const QString& value)
{
    const QString flag = value.trimmed().toLower();
    return flag == u"true" || flag == u"1" || flag == u"yes";
}

bool N1mmFalse(const QString& value)
{
    const QString flag = value.trimmed().toLower();
    return flag == u"false" || flag == u"0" || flag == u"no";
}

} // namespace

LiveDecode DecodeWsjtxDatagram(QByteArrayView bytes)
{
    if (bytes.size() > kMaxLiveDatagram)
        return Verdict(LiveVerdict::Oversized, QStringLiteral("WSJT-X"));
    BigEndianReader in(bytes);
    const auto magic = in.unsignedNumber(4);
    const auto schema = in.unsignedNumber(4);
    const auto type = in.unsignedNumber(4);
    const auto id = in.utf8();
    if (!magic || *magic != kWsjtxMagic || !schema || !type || !id)
        return Verdict(LiveVerdict::Malformed, QStringLiteral("WSJT-X"));
    const QString kind = QStringLiteral("WSJT-X %1").arg(*type);
    if (*type == kWsjtxQsoLogged)
        return DecodeQsoLogged(in);
    if (*type == kWsjtxLoggedAdif) {
        // The ADIF text may be longer than any single field of type 5.
        const auto adif = in.bytes(kMaxLiveDatagram);
        if (!adif || adif->isNull())
            return Verdict(LiveVerdict::Malformed, kind);
        LiveDecode decode = Verdict(LiveVerdict::Contacts, kind);
        decode.contacts = ContactsOfAdif(*adif);
        // ADIF without a contact in it is not what a logger sends when it logs one.
        if (decode.contacts.empty())
            decode.verdict = LiveVerdict::Malformed;
        return decode;
    }
    if (*type > kWsjtxLastType)
        return Verdict(LiveVerdict::Unknown, kind);
    return Verdict(LiveVerdict::Other, kind);
}

LiveDecode DecodeN1mmDatagram(QByteArrayView bytes)
{
    if (bytes.size() > kMaxLiveDatagram)
        return Verdict(LiveVerdict::Oversized, QStringLiteral("N1MM"));
    QXmlStreamReader xml(bytes.toByteArray());
    if (!xml.readNextStartElement())
        return Verdict(LiveVerdict::Malformed, QStringLiteral("N1MM"));
    const QString root = xml.name().toString().toLower();
    const QString kind = QStringLiteral("N1MM ") + root;
    LiveAction action = LiveAction::Make;
    if (root == u"contactreplace")
        action = LiveAction::Replace;
    else if (root == u"contactdelete")
        action = LiveAction::Delete;
    else if (root != u"contactinfo") {
        // Radio, spot and score messages share the port; a root we don't know is told apart.
        static const QStringList kOthers = { QStringLiteral("radioinfo"), QStringLiteral("spot"),
            QStringLiteral("appinfo"), QStringLiteral("lookupinfo"),
            QStringLiteral("dynamicresults"), QStringLiteral("score") };
        xml.skipCurrentElement();
        if (xml.hasError())
            return Verdict(LiveVerdict::Malformed, kind);
        return Verdict(kOthers.contains(root) ? LiveVerdict::Other : LiveVerdict::Unknown, kind);
    }

    QHash<QString, QString> fields;
    while (xml.readNextStartElement()) {
        const QString name = xml.name().toString().toLower();
        const QString value = xml.readElementText(QXmlStreamReader::SkipChildElements);
        if (!fields.contains(name))
            fields.insert(name, value);
    }
    if (xml.hasError())
        return Verdict(LiveVerdict::Malformed, kind);

    LiveContact contact;
    contact.action = action;
    // DXLog sends its own format, with <guid> for N1MM's <ID>, and an edit as another
    // <contactinfo> with <newqso>False.
    contact.id = fields.value(QStringLiteral("id")).trimmed();
    if (contact.id.isEmpty())
        contact.id = fields.value(QStringLiteral("guid")).trimmed();
    if (action == LiveAction::Make && !contact.id.isEmpty()
        && N1mmFalse(fields.value(QStringLiteral("newqso"))))
        contact.action = LiveAction::Replace;
    contact.stationCall = fields.value(QStringLiteral("mycall")).trimmed();
    if (contact.stationCall.isEmpty())
        contact.stationCall = fields.value(QStringLiteral("operator")).trimmed();
    contact.record.CallSign = fields.value(QStringLiteral("call")).trimmed();
    const QDateTime when = N1mmTimestamp(fields.value(QStringLiteral("timestamp")));
    // N1MM before 2019 sent no <ID>: its messages of one contact all carry the call, the
    // timestamp and the contest number, which then name the contact.
    if (contact.id.isEmpty() && !contact.record.CallSign.isEmpty() && when.isValid()) {
        contact.id = QStringList { QStringLiteral("contest"),
            fields.value(QStringLiteral("contestnr")).trimmed(), contact.record.CallSign.toUpper(),
            when.toString(Qt::ISODate) }
                         .join(u'\x1f');
    }
    if (contact.action == LiveAction::Delete) {
        if (contact.id.isEmpty())
            return Verdict(LiveVerdict::Malformed, kind);
    } else if (contact.record.CallSign.isEmpty() || !when.isValid()) {
        return Verdict(LiveVerdict::Malformed, kind);
    }
    // An X-QSO is logged but not claimed: it gets no card, and a contact edited into one
    // loses the card this run made for it.
    const bool xQso = N1mmFlag(fields.value(QStringLiteral("xqso")))
        || N1mmFalse(fields.value(QStringLiteral("isclaimedqso")));
    if (xQso && contact.action == LiveAction::Make)
        return Verdict(LiveVerdict::Other, kind);
    if (xQso)
        contact.action = LiveAction::Delete;
    if (when.isValid()) {
        contact.record.Date = when.toString(QStringLiteral("dd/MM/yyyy"));
        contact.record.Time = when.toString(QStringLiteral("HH:mm"));
    }
    contact.record.Mode = fields.value(QStringLiteral("mode")).trimmed();
    contact.record.Band = N1mmBand(fields.value(QStringLiteral("band")),
        fields.value(QStringLiteral("txfreq")), fields.value(QStringLiteral("rxfreq")));
    contact.record.Report = fields.value(QStringLiteral("snt")).trimmed();
    contact.record.Notes = fields.value(QStringLiteral("comment")).trimmed();
    PrintAsTheLogBatch(contact.record);
    LiveDecode decode = Verdict(LiveVerdict::Contacts, kind);
    decode.contacts.push_back(std::move(contact));
    return decode;
}

LiveDecode DecodeAdifDatagram(QByteArrayView bytes)
{
    if (bytes.size() > kMaxLiveDatagram)
        return Verdict(LiveVerdict::Oversized, QStringLiteral("ADIF"));
    LiveDecode decode = Verdict(LiveVerdict::Contacts, QStringLiteral("ADIF"));
    decode.contacts = ContactsOfAdif(bytes);
    if (decode.contacts.empty()) {
        if (const auto inner = EnvelopedRecord(bytes)) {
            decode.kind = QStringLiteral("ADIF parameters");
            decode.contacts = ContactsOfAdif(*inner);
        }
    }
    // Text without a contact in it is not what a logger sends when it logs one: it is
    // counted among the ignored.
    if (decode.contacts.empty())
        decode.verdict = LiveVerdict::Malformed;
    return decode;
}

QString LiveContactKey(const LiveContact& contact)
{
    return QStringList { contact.stationCall.toUpper(), contact.record.CallSign.toUpper(),
        contact.record.Date, contact.record.Time }
        .join(u'\x1f');
}

} // namespace zavazo
