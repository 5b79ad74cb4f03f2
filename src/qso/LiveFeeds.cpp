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

// Reads QDataStream's big-endian encoding by hand: every read checks what is left, so a
// truncated or hostile datagram ends the reading instead of running past its end.
class BigEndianReader {
public:
    explicit BigEndianReader(QByteArrayView bytes)
        : m_bytes(bytes)
    {
    }

    bool atEnd() const { return m_at >= m_bytes.size(); }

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
            return std::nullopt;
        qint32 offset = 0;
        if (*zone == 2) {
            const auto seconds = unsignedNumber(4);
            if (!seconds)
                return std::nullopt;
            offset = static_cast<qint32>(static_cast<quint32>(*seconds));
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
    QByteArrayView m_bytes;
    qsizetype m_at = 0;
};

LiveDecode verdict(LiveVerdict value, const QString& kind = {})
{
    LiveDecode decode;
    decode.verdict = value;
    decode.kind = kind;
    return decode;
}

// The contacts of an ADIF text, built as the ADIF batch builds its records.
std::vector<LiveContact> contactsOfAdif(QByteArrayView bytes)
{
    std::vector<LiveContact> contacts;
    const AdifLog log = ReadAdif(bytes);
    for (const LogEntry& entry : log.entries) {
        LiveContact contact;
        contact.stationCall = entry[LogField::StationCall];
        contact.record = RecordFromEntry(LogKind::Adif, entry);
        contacts.push_back(std::move(contact));
    }
    return contacts;
}

// Type 5. The fields after the first seven may be missing (JTDX and older senders stop
// early); a field cut in the middle makes the datagram malformed.
LiveDecode decodeQsoLogged(BigEndianReader& in)
{
    LiveDecode decode = verdict(LiveVerdict::Malformed, QStringLiteral("WSJT-X 5"));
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
    bool cut = false;
    const auto next = [&](auto read) {
        if (cut || in.atEnd())
            return decltype(read())();
        auto value = read();
        if (!value)
            cut = true;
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
    // Satellite mode and receive frequency are not printed, but read so that a cut inside
    // them is seen; whatever follows is a newer sender's addition.
    next(text);
    next([&] { return in.unsignedNumber(8); });
    if (cut)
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
    decode.verdict = LiveVerdict::Contacts;
    decode.contacts.push_back(std::move(contact));
    return decode;
}

// "YYYY-MM-DD HH:MM:SS" in UTC.
QDateTime n1mmTimestamp(const QString& text)
{
    QDateTime when = QDateTime::fromString(text.trimmed(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!when.isValid())
        when = QDateTime::fromString(text.trimmed(), QStringLiteral("yyyy-MM-dd HH:mm"));
    // The logger writes UTC; the clock reading is taken as it stands.
    return when.isValid() ? QDateTime(when.date(), when.time(), Qt::UTC) : when;
}

// "14" or "3,5" (MHz, with either decimal mark), else a frequency in tens of hertz.
QString n1mmBand(const QString& band, const QString& txFrequency, const QString& rxFrequency)
{
    bool ok = false;
    const double mhz = QString(band).replace(u',', u'.').trimmed().toDouble(&ok);
    if (ok && mhz > 0) {
        const QString named = BandFromMegahertz(mhz);
        if (!named.isEmpty())
            return named;
    }
    for (const QString& frequency : { txFrequency, rxFrequency }) {
        const double tens = frequency.trimmed().toDouble(&ok);
        if (ok && tens > 0) {
            const QString named = BandFromMegahertz(tens / 100000.0);
            if (!named.isEmpty())
                return named;
        }
    }
    return {};
}

} // namespace

LiveDecode DecodeWsjtxDatagram(QByteArrayView bytes)
{
    if (bytes.size() > kMaxLiveDatagram)
        return verdict(LiveVerdict::Oversized, QStringLiteral("WSJT-X"));
    BigEndianReader in(bytes);
    const auto magic = in.unsignedNumber(4);
    const auto schema = in.unsignedNumber(4);
    const auto type = in.unsignedNumber(4);
    const auto id = in.utf8();
    if (!magic || *magic != kWsjtxMagic || !schema || !type || !id)
        return verdict(LiveVerdict::Malformed, QStringLiteral("WSJT-X"));
    const QString kind = QStringLiteral("WSJT-X %1").arg(*type);
    if (*type == kWsjtxQsoLogged)
        return decodeQsoLogged(in);
    if (*type == kWsjtxLoggedAdif) {
        // The ADIF text may be longer than any single field of type 5.
        const auto adif = in.bytes(kMaxLiveDatagram);
        if (!adif || adif->isNull())
            return verdict(LiveVerdict::Malformed, kind);
        LiveDecode decode = verdict(LiveVerdict::Contacts, kind);
        decode.contacts = contactsOfAdif(*adif);
        return decode;
    }
    if (*type > kWsjtxLastType)
        return verdict(LiveVerdict::Unknown, kind);
    return verdict(LiveVerdict::Other, kind);
}

LiveDecode DecodeN1mmDatagram(QByteArrayView bytes)
{
    if (bytes.size() > kMaxLiveDatagram)
        return verdict(LiveVerdict::Oversized, QStringLiteral("N1MM"));
    QXmlStreamReader xml(bytes.toByteArray());
    if (!xml.readNextStartElement())
        return verdict(LiveVerdict::Malformed, QStringLiteral("N1MM"));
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
            return verdict(LiveVerdict::Malformed, kind);
        return verdict(kOthers.contains(root) ? LiveVerdict::Other : LiveVerdict::Unknown, kind);
    }

    QHash<QString, QString> fields;
    while (xml.readNextStartElement()) {
        const QString name = xml.name().toString().toLower();
        const QString value = xml.readElementText(QXmlStreamReader::SkipChildElements);
        if (!fields.contains(name))
            fields.insert(name, value);
    }
    if (xml.hasError())
        return verdict(LiveVerdict::Malformed, kind);

    LiveContact contact;
    contact.action = action;
    contact.id = fields.value(QStringLiteral("id")).trimmed();
    contact.stationCall = fields.value(QStringLiteral("mycall")).trimmed();
    if (contact.stationCall.isEmpty())
        contact.stationCall = fields.value(QStringLiteral("operator")).trimmed();
    contact.record.CallSign = fields.value(QStringLiteral("call")).trimmed();
    const QDateTime when = n1mmTimestamp(fields.value(QStringLiteral("timestamp")));
    if (action == LiveAction::Delete) {
        if (contact.id.isEmpty())
            return verdict(LiveVerdict::Malformed, kind);
    } else {
        if (contact.record.CallSign.isEmpty() || !when.isValid())
            return verdict(LiveVerdict::Malformed, kind);
        // A replace without an id cannot find its card: it is a new contact.
        if (contact.id.isEmpty())
            contact.action = LiveAction::Make;
    }
    if (when.isValid()) {
        contact.record.Date = when.toString(QStringLiteral("dd/MM/yyyy"));
        contact.record.Time = when.toString(QStringLiteral("HH:mm"));
    }
    contact.record.Mode = fields.value(QStringLiteral("mode")).trimmed();
    contact.record.Band = n1mmBand(fields.value(QStringLiteral("band")),
        fields.value(QStringLiteral("txfreq")), fields.value(QStringLiteral("rxfreq")));
    contact.record.Report = fields.value(QStringLiteral("snt")).trimmed();
    contact.record.Notes = fields.value(QStringLiteral("comment")).trimmed();
    LiveDecode decode = verdict(LiveVerdict::Contacts, kind);
    decode.contacts.push_back(std::move(contact));
    return decode;
}

LiveDecode DecodeAdifDatagram(QByteArrayView bytes)
{
    if (bytes.size() > kMaxLiveDatagram)
        return verdict(LiveVerdict::Oversized, QStringLiteral("ADIF"));
    LiveDecode decode = verdict(LiveVerdict::Contacts, QStringLiteral("ADIF"));
    decode.contacts = contactsOfAdif(bytes);
    // Text with no record in it is not ADIF a logger sent.
    if (decode.contacts.empty() && !bytes.toByteArray().toUpper().contains("<EOR>"))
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
