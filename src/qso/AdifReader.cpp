#include "qso/AdifReader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <string_view>
#include <utility>

#include "files/InputFile.h"
#include "files/TextFile.h"

namespace zavazo {

namespace {

// The fields the import reads; every other field is skipped by its length.
enum class Tag {
    ProgramId,
    StationCall,
    Call,
    QsoDate,
    TimeOn,
    Mode,
    Submode,
    Band,
    Freq,
    RstSent,
    PropMode,
    SatName,
    Comment,
    QslMsg,
    Operator,
    Email,
    Name,
    QslSent,
    QslRcvd,
    QslVia,
    Eor,
    Eoh,
    Other,
};

constexpr std::size_t kValueTags = static_cast<std::size_t>(Tag::Eor);

struct TagName {
    std::string_view name;
    Tag tag;
};

constexpr std::array<TagName, 22> kTagNames = { {
    { "PROGRAMID", Tag::ProgramId },
    { "STATION_CALLSIGN", Tag::StationCall },
    { "CALL", Tag::Call },
    { "QSO_DATE", Tag::QsoDate },
    { "TIME_ON", Tag::TimeOn },
    { "MODE", Tag::Mode },
    { "SUBMODE", Tag::Submode },
    { "BAND", Tag::Band },
    { "FREQ", Tag::Freq },
    { "RST_SENT", Tag::RstSent },
    { "PROP_MODE", Tag::PropMode },
    { "SAT_NAME", Tag::SatName },
    { "COMMENT", Tag::Comment },
    { "QSLMSG", Tag::QslMsg },
    { "OPERATOR", Tag::Operator },
    { "EMAIL", Tag::Email },
    { "NAME", Tag::Name },
    { "QSL_SENT", Tag::QslSent },
    { "QSL_RCVD", Tag::QslRcvd },
    { "QSL_VIA", Tag::QslVia },
    { "EOR", Tag::Eor },
    { "EOH", Tag::Eoh },
} };

constexpr qsizetype kMaxNameLength = 64;
// Room for a type indicator (":S", ":D") or an enumeration header after the length.
constexpr qsizetype kMaxSpecifierLength = 64;

struct TagHeader {
    qsizetype nameStart = 0;
    qsizetype nameLength = 0;
    // Just after ">".
    qsizetype valueStart = 0;
    // Declared length, clamped to the bytes left; 0 for a tag without one.
    qsizetype length = 0;
    bool hasLength = false;
};

inline char Upper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

Tag Classify(QByteArrayView bytes, const TagHeader& header)
{
    const char* name = bytes.data() + header.nameStart;
    for (const auto& entry : kTagNames) {
        const auto size = static_cast<qsizetype>(entry.name.size());
        if (size != header.nameLength)
            continue;
        qsizetype i = 0;
        while (i < size && Upper(name[i]) == entry.name[i])
            ++i;
        if (i == size)
            return entry.tag;
    }
    return Tag::Other;
}

bool IsNameChar(char c)
{
    return static_cast<unsigned char>(c) > ' ' && c != ':' && c != '<' && c != '>';
}

// Reads "<NAME:length[:type]>" or "<NAME>" at pos. False when the text there is no tag,
// such as a "<" in free text. A negative length counts as 0 and one beyond the end of the
// bytes is cut there, so a damaged tag never stops the reading.
bool ParseTag(QByteArrayView bytes, qsizetype pos, TagHeader* header)
{
    const qsizetype n = bytes.size();
    qsizetype i = pos + 1;
    const qsizetype nameStart = i;
    while (i < n && i - nameStart <= kMaxNameLength && IsNameChar(bytes[i]))
        ++i;
    if (i == nameStart || i >= n)
        return false;
    header->nameStart = nameStart;
    header->nameLength = i - nameStart;
    if (bytes[i] == '>') {
        header->valueStart = i + 1;
        header->length = 0;
        header->hasLength = false;
        return true;
    }
    if (bytes[i] != ':')
        return false;
    ++i;
    const qsizetype specifierStart = i;
    bool negative = false;
    if (i < n && bytes[i] == '-') {
        negative = true;
        ++i;
    }
    qsizetype length = 0;
    while (i < n && bytes[i] >= '0' && bytes[i] <= '9') {
        if (length <= n)
            length = length * 10 + (bytes[i] - '0');
        ++i;
    }
    while (i < n && bytes[i] != '>') {
        const char c = bytes[i];
        if (c == '<' || c == '\r' || c == '\n' || i - specifierStart > kMaxSpecifierLength)
            return false;
        ++i;
    }
    if (i >= n)
        return false;
    header->valueStart = i + 1;
    header->length = negative ? 0 : std::min(length, n - header->valueStart);
    header->hasLength = true;
    return true;
}

qsizetype NextTag(QByteArrayView bytes, qsizetype from)
{
    TagHeader header;
    for (qsizetype pos = bytes.indexOf('<', from); pos >= 0; pos = bytes.indexOf('<', pos + 1)) {
        if (ParseTag(bytes, pos, &header))
            return pos;
    }
    return bytes.size();
}

qsizetype TrimmedEnd(QByteArrayView bytes, qsizetype start, qsizetype end)
{
    while (end > start) {
        const char c = bytes[end - 1];
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            break;
        --end;
    }
    return end;
}

// True when the declared end falls inside a UTF-8 sequence whose remaining bytes follow.
bool CutsUtf8Character(QByteArrayView bytes, qsizetype start, qsizetype end)
{
    if (end >= bytes.size() || end <= start)
        return false;
    qsizetype lead = end - 1;
    while (
        lead > start && lead > end - 4 && (static_cast<unsigned char>(bytes[lead]) & 0xC0) == 0x80)
        --lead;
    const auto c = static_cast<unsigned char>(bytes[lead]);
    qsizetype size = 0;
    if ((c & 0xE0) == 0xC0)
        size = 2;
    else if ((c & 0xF0) == 0xE0)
        size = 3;
    else if ((c & 0xF8) == 0xF0)
        size = 4;
    if (size == 0 || lead + size <= end || lead + size > bytes.size())
        return false;
    for (qsizetype k = end; k < lead + size; ++k) {
        if ((static_cast<unsigned char>(bytes[k]) & 0xC0) != 0x80)
            return false;
    }
    return true;
}

// Where a value lies in the file.
struct ValueSpan {
    // The value the reader takes: [start, end).
    qsizetype end = 0;
    // Where the bytes that decide the value end: a line end before it may not change, or
    // the value would come out otherwise. It is past `end` when the declared length was
    // repaired (the blanks up to the next tag count).
    qsizetype covered = 0;
    bool repaired = false;
};

// Where a value really ends. The declared length wins unless it cannot be right: when it
// cuts through a following tag (or swallows an <EOR> or <EOH>), or cuts a UTF-8 character
// in two (the writer counted characters), the value is read up to the next tag instead.
ValueSpan FindValueSpan(QByteArrayView bytes, qsizetype start, qsizetype declaredEnd)
{
    TagHeader inner;
    for (qsizetype pos = bytes.indexOf('<', start); pos >= 0 && pos < declaredEnd;
         pos = bytes.indexOf('<', pos + 1)) {
        if (!ParseTag(bytes, pos, &inner))
            continue;
        const Tag tag = Classify(bytes, inner);
        // A tag whose text and value lie wholly inside the declared length is part of the
        // value, as ADIF wants.
        if (tag == Tag::Eor || tag == Tag::Eoh || inner.valueStart + inner.length > declaredEnd)
            return { TrimmedEnd(bytes, start, pos), pos, true };
    }
    if (CutsUtf8Character(bytes, start, declaredEnd)) {
        const qsizetype end = TrimmedEnd(bytes, start, NextTag(bytes, declaredEnd));
        return { end, end, true };
    }
    return { declaredEnd, declaredEnd, false };
}

// Goes over the file as the reader does: onMarker(tag) at each <EOR> and <EOH>,
// onValue(tag, start, span) for each field with a length. Tags without a length and the
// text between fields are passed over.
template <typename OnMarker, typename OnValue>
void WalkFields(QByteArrayView bytes, OnMarker&& onMarker, OnValue&& onValue)
{
    const qsizetype n = bytes.size();
    qsizetype pos = 0;
    TagHeader header;
    while ((pos = bytes.indexOf('<', pos)) >= 0) {
        if (!ParseTag(bytes, pos, &header)) {
            ++pos;
            continue;
        }
        const Tag tag = Classify(bytes, header);
        if (tag == Tag::Eor || tag == Tag::Eoh) {
            onMarker(tag);
            pos = header.valueStart;
            continue;
        }
        // A tag without a length (<PROGRAMID>MixW, <APP_LoTW_EOF>) carries no value that
        // can be read safely; the text after it is skipped like stray text.
        if (!header.hasLength) {
            pos = header.valueStart;
            continue;
        }
        const qsizetype start = header.valueStart;
        const ValueSpan span = FindValueSpan(bytes, start, std::min(start + header.length, n));
        onValue(tag, start, span);
        pos = span.end;
    }
}

// A value longer than any real one is cut at the bound, on a character boundary.
QByteArrayView BoundedValue(QByteArrayView value, bool* cut)
{
    if (value.size() <= kMaxLogLineSize)
        return value;
    *cut = true;
    qsizetype size = kMaxLogLineSize;
    while (size > 0 && (static_cast<unsigned char>(value[size]) & 0xC0) == 0x80)
        --size;
    return value.first(size);
}

// The values of the record being read; cleared at each <EOR> and <EOH>.
struct Record {
    std::array<QString, kValueTags> values;
    std::array<bool, kValueTags> seen {};
    bool any = false;
    // A field other than PROGRAMID: what makes a record without CALL worth counting.
    bool qsoFields = false;

    const QString& operator[](Tag tag) const { return values[static_cast<std::size_t>(tag)]; }
    bool has(Tag tag) const { return seen[static_cast<std::size_t>(tag)]; }
    void set(Tag tag, QString value)
    {
        values[static_cast<std::size_t>(tag)] = std::move(value);
        seen[static_cast<std::size_t>(tag)] = true;
        any = true;
        qsoFields = qsoFields || tag != Tag::ProgramId;
    }
};

bool IsBlank(const QString& value)
{
    for (QChar c : value) {
        if (!c.isSpace())
            return false;
    }
    return true;
}

// The mode the contact was made in: the SUBMODE where there is one (FT4 rather than its
// family MFSK, C4FM rather than DIGITALVOICE), except for SSB, whose sideband (USB, LSB) a
// card does not tell.
QString ModeOf(const Record& record)
{
    const QString& mode = record[Tag::Mode];
    const QString& submode = record[Tag::Submode];
    if (IsBlank(submode) || mode.trimmed() == u"SSB")
        return mode;
    return submode;
}

LogEntry EntryFrom(const Record& record, const QString& stationCall)
{
    LogEntry entry;
    entry[LogField::StationCall] = stationCall;
    entry[LogField::Call] = record[Tag::Call];
    entry[LogField::Date] = record[Tag::QsoDate];
    entry[LogField::Time] = record[Tag::TimeOn];
    entry[LogField::Mode] = ModeOf(record);
    entry[LogField::Band] = record[Tag::Band];
    entry[LogField::Frequency] = record[Tag::Freq];
    entry[LogField::Report] = record[Tag::RstSent];
    entry[LogField::PropagationMode] = record[Tag::PropMode];
    entry[LogField::Satellite] = record[Tag::SatName];
    entry[LogField::Comment]
        = record[Tag::Comment].isEmpty() ? record[Tag::QslMsg] : record[Tag::Comment];
    entry[LogField::Email] = record[Tag::Email].trimmed();
    entry[LogField::Name] = record[Tag::Name].trimmed();
    entry[LogField::QslSent] = record[Tag::QslSent].trimmed();
    entry[LogField::QslReceived] = record[Tag::QslRcvd].trimmed();
    entry[LogField::QslVia] = record[Tag::QslVia].trimmed();
    return entry;
}

class AdifParser {
public:
    AdifParser(QByteArrayView bytes, qint64 memoryLimit)
        : m_bytes(bytes)
    {
        m_log.entries.setMemoryLimit(memoryLimit);
    }

    AdifLog run()
    {
        WalkFields(
            m_bytes, [&](Tag tag) { tag == Tag::Eor ? endRecord() : endHeader(); },
            [&](Tag tag, qsizetype start, const ValueSpan& span) {
                bool repaired = span.repaired;
                if (m_log.tooLarge)
                    return;
                if (tag != Tag::Other) {
                    const QByteArrayView value
                        = BoundedValue(m_bytes.sliced(start, span.end - start), &repaired);
                    // An address and a name keep their letters as the logger wrote them.
                    const QString text = DecodeText(value);
                    const bool asWritten = tag == Tag::Email || tag == Tag::Name;
                    m_record.set(tag, asWritten ? text : text.toUpper());
                }
                if (repaired)
                    ++m_log.repairedFields;
            });
        // A last record without <EOR> still counts.
        if (m_record.any)
            endRecord();
        if (m_log.tooLarge)
            m_log.entries.clear();
        return std::move(m_log);
    }

private:
    void endRecord()
    {
        if (m_log.tooLarge)
            return;
        if (!m_record.has(Tag::Call)) {
            if (m_record.qsoFields)
                ++m_log.skippedWithoutCall;
        } else if (IsBlank(m_record[Tag::Call])) {
            // <CALL:0> names nobody; a card for it would be called "_<date>.jpg".
            ++m_log.skippedEmptyCall;
        } else {
            const QString station = stationCallOf(m_record);
            if (!station.isEmpty())
                m_log.stationCall = station;
            if (!m_log.entries.push_back(EntryFrom(m_record, station))) {
                m_log.tooLarge = true;
                return;
            }
            ++m_log.qsoCount;
        }
        if (m_log.programId.isEmpty() && m_record.has(Tag::ProgramId))
            m_log.programId = m_record[Tag::ProgramId];
        m_record = Record();
    }

    // Whose station made the contact: the record's own STATION_CALLSIGN, else the header's
    // (it speaks for the whole log), else the record's OPERATOR, which loggers write alone
    // when operator and station are the same. An empty value counts as missing, and blanks
    // around a call (a length that counted the space after it) are no part of it, or the
    // log would never match the design's call.
    QString stationCallOf(const Record& record) const
    {
        QString own = record[Tag::StationCall].trimmed();
        if (!own.isEmpty())
            return own;
        if (!m_headerStationCall.isEmpty())
            return m_headerStationCall;
        return record[Tag::Operator].trimmed();
    }

    // The header is free text and fields up to <EOH>: it names the program and holds no QSO.
    void endHeader()
    {
        if (m_log.programId.isEmpty())
            m_log.programId = m_record[Tag::ProgramId];
        if (const QString call = m_record[Tag::StationCall].trimmed(); !call.isEmpty()) {
            m_headerStationCall = call;
            m_log.stationCall = m_headerStationCall;
        }
        m_record = Record();
    }

    QByteArrayView m_bytes;
    QString m_headerStationCall;
    AdifLog m_log;
    Record m_record;
};

} // namespace

AdifLog ReadAdif(QByteArrayView bytes, qint64 memoryLimit)
{
    return AdifParser(bytes, memoryLimit).run();
}

QString ImportSummaryLine(const AdifLog& log)
{
    return ImportSummaryLine(ImportSummary { static_cast<int>(log.entries.size()),
        log.skippedWithoutCall, log.skippedEmptyCall, log.repairedFields });
}

QString AdifCaption(const AdifLog& log)
{
    return LoggerCaption(log.programId, log.qsoCount);
}

namespace {

// The bare LF line ends of a log: every LF without a CR before it, except those inside the
// bytes that decide a value (ADIF allows line breaks in a value, and its declared length
// counts them), which stay as they are.
class LineEndRepair {
public:
    explicit LineEndRepair(QByteArrayView bytes)
        : m_bytes(bytes)
    {
        const qsizetype n = bytes.size();
        WalkFields(
            bytes, [](Tag) {},
            [&](Tag, qsizetype start, const ValueSpan& span) {
                if (span.covered >= n)
                    m_endsInsideValue = true;
                if (span.covered > start
                    && std::memchr(bytes.data() + start, '\n', span.covered - start))
                    m_values.emplace_back(start, span.covered);
            });
        for (qsizetype at = bytes.indexOf('\n'); at >= 0; at = bytes.indexOf('\n', at + 1)) {
            if (changes(at))
                ++m_count;
        }
    }

    bool needed() const { return m_count > 0; }

    // `bytes` must be the bytes this repair was planned on. The buffer grows once (a large
    // block is moved by the system without copying) and the text moves back from the end,
    // so a large log is never held twice.
    void apply(QByteArray& bytes) const
    {
        if (m_count == 0)
            return;
        const qsizetype n = bytes.size();
        // A last line without a line end gets one, unless the file ends inside a value.
        const bool finalLineEnd
            = !m_endsInsideValue && !bytes.endsWith('\n') && !bytes.endsWith('\r');
        bytes.resize(n + m_count + (finalLineEnd ? 2 : 0));
        char* data = bytes.data();
        qsizetype write = bytes.size();
        if (finalLineEnd) {
            data[--write] = '\n';
            data[--write] = '\r';
        }
        // Everything from `read` on has moved to `write`; below `read` nothing has moved.
        qsizetype read = n;
        qsizetype search = n;
        while (const void* found = memrchr(data, '\n', search)) {
            const qsizetype at = static_cast<const char*>(found) - data;
            search = at;
            if (!changes(at, data))
                continue;
            const qsizetype tail = read - at;
            write -= tail;
            std::memmove(data + write, data + at, tail);
            data[--write] = '\r';
            read = at;
        }
    }

private:
    bool changes(qsizetype at, const char* data = nullptr) const
    {
        const char* bytes = data ? data : m_bytes.data();
        if (at > 0 && bytes[at - 1] == '\r')
            return false;
        const auto next = std::upper_bound(m_values.begin(), m_values.end(), at,
            [](qsizetype pos, const std::pair<qsizetype, qsizetype>& value) {
                return pos < value.first;
            });
        return next == m_values.begin() || at >= std::prev(next)->second;
    }

    QByteArrayView m_bytes;
    // [start, covered) of each value that holds an LF, in file order.
    std::vector<std::pair<qsizetype, qsizetype>> m_values;
    qsizetype m_count = 0;
    bool m_endsInsideValue = false;
};

} // namespace

bool HasBareLineFeed(QByteArrayView bytes)
{
    // Most logs end their lines with CR LF: one plain scan answers for them, and only a log
    // with some bare LF needs its values found.
    bool bare = false;
    for (qsizetype at = bytes.indexOf('\n'); at >= 0 && !bare; at = bytes.indexOf('\n', at + 1))
        bare = at == 0 || bytes[at - 1] != '\r';
    return bare && LineEndRepair(bytes).needed();
}

QByteArray WithCrLfLineEnds(QByteArrayView bytes)
{
    QByteArray out = bytes.toByteArray();
    LineEndRepair(out).apply(out);
    return out;
}

AdifImport ImportAdifFile(const QString& path, qint64 memoryLimit)
{
    AdifImport result;
    try {
        auto bytes = ReadInputFile(path, kMaxLogFileSize, &result.error);
        if (!bytes)
            return result;
        result.bareLineFeeds = HasBareLineFeed(*bytes);
        result.log = ReadAdif(*bytes, memoryLimit);
    } catch (const std::bad_alloc&) {
        result = AdifImport();
        result.error = OutOfMemoryMessage(path);
        return result;
    }
    if (result.log.tooLarge) {
        result = AdifImport();
        result.error = TooManyContactsMessage(path, memoryLimit);
    }
    return result;
}

QString ImportSummaryLine(const AdifImport& import)
{
    QString line = ImportSummaryLine(import.log);
    if (import.bareLineFeeds)
        line += QStringLiteral(" · fin de línea LF: leído sin modificar el archivo");
    return line;
}

} // namespace zavazo
