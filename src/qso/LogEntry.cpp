/*
 * Stores a log's contacts compactly and turns log text into shown forms and Spanish messages.
 * LogEntries encodes each contact as a record inside blocks of at least 1 MiB: a four-byte header
 * holding two 16-bit masks (fields present, fields stored as references), then, for each present
 * field in order, either a varint length plus UTF-8 text or a varint distance back to the latest
 * earlier contact that stored the same text itself. push_back refuses a contact that would push
 * memoryBytes() past m_memoryLimit, and operator[] decodes a record, follows references through
 * fieldOf, then overrides any field given to setForAll.
 */
#include "qso/LogEntry.h"

#include <QDir>

#include <algorithm>

#include "design/Numbers.h"
#include "files/InputFile.h"

namespace zavazo {

// Joins the first kShownFieldCount fields with '|', reserving the exact size first (one separator
// fewer than fields), and turns line breaks into spaces so the result stays on one line.
QString LogEntry::displayLine() const
{
    QString line;
    qsizetype size = kShownFieldCount - 1;
    for (std::size_t i = 0; i < kShownFieldCount; ++i)
        size += fields[i].size();
    line.reserve(size);
    for (std::size_t i = 0; i < kShownFieldCount; ++i) {
        if (i > 0)
            line += u'|';
        line += fields[i];
    }
    for (QChar& c : line) {
        if (c == u'\r' || c == u'\n')
            c = u' ';
    }
    return line;
}

namespace {

// A contact's bytes never span two blocks; a contact larger than a block gets one of its own.
constexpr qsizetype kBlockSize = qsizetype(1) << 20;
// Two masks of the fields: those the contact has, and those of them stored as references.
constexpr qsizetype kHeaderSize = 4;

// Writes seven bits per byte, low bits first, with the high bit set on every byte but the last:
// 300 becomes 0xAC 0x02.
void PutVarint(QByteArray& out, quint64 value)
{
    while (value >= 0x80) {
        out.append(static_cast<char>((value & 0x7F) | 0x80));
        value >>= 7;
    }
    out.append(static_cast<char>(value));
}

// Advances `at` past the varint; it stops only at a byte whose high bit is clear, so it relies on
// bytes written by PutVarint.
quint64 TakeVarint(const char*& at)
{
    quint64 value = 0;
    for (int shift = 0;; shift += 7) {
        const auto byte = static_cast<unsigned char>(*at++);
        value |= quint64(byte & 0x7F) << shift;
        if (!(byte & 0x80))
            return value;
    }
}

// Counts the bytes PutVarint would write: 127 takes 1, 128 takes 2.
int VarintSize(quint64 value)
{
    int size = 1;
    while (value >= 0x80) {
        value >>= 7;
        ++size;
    }
    return size;
}

struct Masks {
    unsigned present;
    unsigned references;
};

// Each mask is read low byte first, matching how push_back writes the header.
Masks TakeMasks(const char*& at)
{
    const auto byte
        = [&](int i) { return static_cast<unsigned>(static_cast<unsigned char>(at[i])); };
    const Masks masks { byte(0) | byte(1) << 8, byte(2) | byte(3) << 8 };
    at += kHeaderSize;
    return masks;
}

} // namespace

LogEntries::LogEntries(std::initializer_list<LogEntry> entries)
{
    for (const LogEntry& entry : entries)
        push_back(entry);
}

LogEntries::LogEntries(const std::vector<LogEntry>& entries)
{
    for (const LogEntry& entry : entries)
        push_back(entry);
}

bool LogEntries::push_back(const LogEntry& entry)
{
    const auto index = static_cast<qint64>(size());
    QByteArray bytes(kHeaderSize, '\0');
    unsigned present = 0;
    unsigned references = 0;
    // The fields this contact stores itself; they become the ones later contacts refer to.
    unsigned stored = 0;
    for (std::size_t field = 0; field < kLogFieldCount; ++field) {
        const QString& value = entry.fields[field];
        if (value.isEmpty())
            continue;
        present |= 1u << field;
        // The distance is measured to m_holder, the last contact that stored this text itself, so
        // a reference always lands on stored text and never on another reference.
        if (!m_last[field].isEmpty() && value == m_last[field]) {
            // A reference costs its distance; the text costs its length and at least a byte
            // per character.
            const quint64 distance = quint64(index - m_holder[field]);
            // For example, "FT8" at distance 200 costs 2 bytes against 4, so it becomes a
            // reference; a one-character value needs a distance under 128.
            if (VarintSize(distance) < 1 + value.size()) {
                references |= 1u << field;
                PutVarint(bytes, distance);
                continue;
            }
        }
        const QByteArray utf8 = value.toUtf8();
        PutVarint(bytes, quint64(utf8.size()));
        bytes.append(utf8);
        stored |= 1u << field;
    }
    // The header can only be filled in once every field has been encoded.
    bytes[0] = static_cast<char>(present & 0xFF);
    bytes[1] = static_cast<char>(present >> 8);
    bytes[2] = static_cast<char>(references & 0xFF);
    bytes[3] = static_cast<char>(references >> 8);

    // A record never straddles blocks, so a block is closed once its reserved capacity cannot hold
    // the next record.
    const bool newBlock
        = m_blocks.empty() || m_blocks.back().size() + bytes.size() > m_blocks.back().capacity();
    const qsizetype blockSize = std::max(kBlockSize, bytes.size());
    // The growth counts a new block's whole reserved size plus one 8-byte index slot; when it is
    // refused, nothing has been changed yet.
    const qint64 growth = (newBlock ? blockSize : 0) + qint64(sizeof(quint64));
    if (memoryBytes() + growth > m_memoryLimit)
        return false;
    if (newBlock) {
        m_blocks.emplace_back();
        m_blocks.back().reserve(blockSize);
        m_blockBytes += blockSize;
    }
    QByteArray& block = m_blocks.back();
    // The block number goes in the high 32 bits and the offset within that block in the low 32
    // bits.
    m_index.push_back((quint64(m_blocks.size() - 1) << 32) | quint64(block.size()));
    block.append(bytes);
    // m_holder and m_last change only after the record is committed, and only for fields stored as
    // text.
    for (std::size_t field = 0; field < kLogFieldCount; ++field) {
        if (stored & (1u << field)) {
            m_holder[field] = index;
            m_last[field] = entry.fields[field];
        }
    }
    return true;
}

LogEntry LogEntries::operator[](std::size_t index) const
{
    const quint64 at = m_index[index];
    const char* bytes = m_blocks[at >> 32].constData() + (at & 0xFFFFFFFFu);
    const Masks masks = TakeMasks(bytes);
    LogEntry entry;
    for (std::size_t field = 0; field < kLogFieldCount; ++field) {
        if (!(masks.present & (1u << field)))
            continue;
        if (masks.references & (1u << field)) {
            // The stored distance leads back to the contact that holds the text itself.
            entry.fields[field] = fieldOf(index - TakeVarint(bytes), field);
        } else {
            const auto length = static_cast<qsizetype>(TakeVarint(bytes));
            entry.fields[field] = QString::fromUtf8(bytes, length);
            bytes += length;
        }
    }
    // Values set with setForAll replace whatever the record holds, even fields it left empty.
    for (std::size_t field = 0; field < kLogFieldCount; ++field) {
        if (m_forAll[field])
            entry.fields[field] = *m_forAll[field];
    }
    return entry;
}

// The field of a contact that stores it itself, as every reference's target does.
QString LogEntries::fieldOf(std::size_t index, std::size_t field) const
{
    const quint64 at = m_index[index];
    const char* bytes = m_blocks[at >> 32].constData() + (at & 0xFFFFFFFFu);
    const Masks masks = TakeMasks(bytes);
    // Skips the earlier present fields: a reference is just its varint, while stored text is a
    // length varint followed by that many bytes.
    for (std::size_t before = 0; before < field; ++before) {
        if (!(masks.present & (1u << before)))
            continue;
        const quint64 value = TakeVarint(bytes);
        if (!(masks.references & (1u << before)))
            bytes += value;
    }
    // The target contact stores this field as text, so a length and text follow here.
    const auto length = static_cast<qsizetype>(TakeVarint(bytes));
    return QString::fromUtf8(bytes, length);
}

// Everything is reset except the memory limit.
void LogEntries::clear()
{
    const qint64 limit = m_memoryLimit;
    *this = LogEntries();
    m_memoryLimit = limit;
}

void LogEntries::setForAll(LogField field, const QString& value)
{
    m_forAll[static_cast<std::size_t>(field)] = value;
}

qint64 LogEntries::memoryBytes() const
{
    // Counts each block's reserved size rather than the bytes it actually uses, plus 8 bytes per
    // index entry.
    return m_blockBytes + qint64(m_index.size()) * qint64(sizeof(quint64));
}

std::vector<LogEntry> LogEntries::toVector() const
{
    std::vector<LogEntry> entries;
    entries.reserve(size());
    for (const LogEntry& entry : *this)
        entries.push_back(entry);
    return entries;
}

QString TooManyContactsMessage(const QString& path, qint64 memoryLimit)
{
    return QStringLiteral("No se puede leer %1: sus QSOs ocuparían más de %2 de memoria")
        .arg(QDir::toNativeSeparators(path), FileSizeText(memoryLimit));
}

QString LoggerCaption(const QString& program, qint64 contacts)
{
    const QString named = program.trimmed();
    return QStringLiteral("Logger: ") + (named.isEmpty() ? QStringLiteral("desconocido") : named)
        + QStringLiteral(" con ") + CountedText(contacts, u"QSO", u"QSOs");
}

QString OutOfMemoryMessage(const QString& path)
{
    return QStringLiteral("No se puede leer %1: no hay memoria suficiente")
        .arg(QDir::toNativeSeparators(path));
}

// Assigning the equal value from `previous` makes both QStrings share one buffer through Qt's
// implicit sharing.
void ShareRepeatedValues(LogEntry& entry, const LogEntry& previous)
{
    for (std::size_t i = 0; i < kLogFieldCount; ++i) {
        if (!entry.fields[i].isEmpty() && entry.fields[i] == previous.fields[i])
            entry.fields[i] = previous.fields[i];
    }
}

bool LogBelongsToDesign(const QString& logCall, const QString& designCall)
{
    // A log with no station call is taken to match any design.
    return logCall.isEmpty() || logCall == designCall;
}

QString OwnershipWarning(const QString& logCall, const QString& designCall)
{
    return QStringLiteral("¡El ADIF parece ser de ") + logCall
        + QStringLiteral(" y la QSL en el editor es de ") + designCall + u'!';
}

QString ShownLogDate(const QString& yyyymmdd)
{
    // Eight characters YYYYMMDD become DD/MM/YYYY; any other length is returned unchanged.
    if (yyyymmdd.size() != 8)
        return yyyymmdd;
    return yyyymmdd.sliced(6, 2) + u'/' + yyyymmdd.sliced(4, 2) + u'/' + yyyymmdd.first(4);
}

QString ShownLogTime(const QString& hhmm)
{
    // "1530" becomes "15:30"; anything after the fourth character, such as seconds, is dropped.
    if (hhmm.size() < 4)
        return hhmm;
    return hhmm.first(2) + u':' + hhmm.sliced(2, 2);
}

} // namespace zavazo
