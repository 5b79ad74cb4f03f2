#pragma once

#include <QString>

#include <QByteArray>

#include <array>
#include <cstddef>
#include <deque>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <vector>

namespace zavazo {

// The eleven fields of an imported contact, in the order the list window shows them. The
// names follow the ADIF reading; a Cabrillo entry uses the same slots with the meanings of
// the aliases (sent call, sent report, contest name, sent exchange) and leaves
// PropagationMode empty.
enum class LogField : std::size_t {
    StationCall,
    Call,
    Date,
    Time,
    Mode,
    Band,
    Frequency,
    Report,
    PropagationMode,
    Satellite,
    Comment,
    // Not shown in the list: where the card is mailed to, and whom the message greets.
    Email,
    Name,
    // Not shown either: whether our card went out and theirs came in (ADIF "Y", "N", "R",
    // ...; empty for a Cabrillo log), and the QSL manager the card goes through.
    QslSent,
    QslReceived,
    QslVia,

    SentCall = StationCall,
    SentReport = Report,
    ContestName = Satellite,
    SentExchange = Comment,
};

inline constexpr std::size_t kLogFieldCount = 16;
// The stored contact keeps a bit per field in a 16-bit mask.
static_assert(kLogFieldCount <= 16);
// The fields the list shows, from StationCall to Comment.
inline constexpr std::size_t kShownFieldCount = 11;

// One contact of an imported log (the list window's `LogEntryLine`). The fields stay apart,
// so a "|" inside a value cannot shift the others; the "|"-joined text is built only to be
// shown.
struct LogEntry {
    std::array<QString, kLogFieldCount> fields;

    QString& operator[](LogField field) { return fields[static_cast<std::size_t>(field)]; }
    const QString& operator[](LogField field) const
    {
        return fields[static_cast<std::size_t>(field)];
    }

    // The eleven shown fields joined by "|", as one line: a line break inside a value (ADIF allows
    // them) is shown as a space so that every entry stays on one line of the list.
    QString displayLine() const;

    bool operator==(const LogEntry&) const = default;
};

// The contacts of an imported log, in file order, kept compactly: a log of millions of
// short records must not take many times its size in memory (a decoded LogEntry is eleven
// strings, some 300 bytes even when empty). Each contact is stored as the UTF-8 bytes of the
// fields it has, in large shared blocks; a field equal to the same field of an earlier
// contact (the station call, the date, the mode) refers to it instead. A contact is decoded
// when it is read. The whole store is bounded: push_back refuses a contact that would take
// it past memoryLimit() bytes.
class LogEntries {
public:
    // Far more than the contacts of the largest log the imports read (kMaxLogFileSize) can
    // take, far below what would exhaust the machine.
    static constexpr qint64 kDefaultMemoryLimit = qint64(2) << 30;

    LogEntries() = default;
    // For callers that build a few entries by hand.
    LogEntries(std::initializer_list<LogEntry> entries);
    LogEntries(const std::vector<LogEntry>& entries);

    std::size_t size() const { return m_index.size(); }
    bool empty() const { return m_index.empty(); }
    LogEntry operator[](std::size_t index) const;
    LogEntry front() const { return (*this)[0]; }
    LogEntry back() const { return (*this)[size() - 1]; }

    // False, and nothing stored, when the contact would take the store past its limit.
    bool push_back(const LogEntry& entry);
    void clear();
    // Gives `field` of every contact, stored or still to come, the value `value` (a log's
    // header can name what holds for all its contacts, after them).
    void setForAll(LogField field, const QString& value);

    qint64 memoryLimit() const { return m_memoryLimit; }
    void setMemoryLimit(qint64 bytes) { m_memoryLimit = bytes; }
    // What the store takes now: its blocks and its index.
    qint64 memoryBytes() const;

    std::vector<LogEntry> toVector() const;
    bool operator==(const LogEntries& other) const { return toVector() == other.toVector(); }

    class const_iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = LogEntry;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = LogEntry;

        const_iterator(const LogEntries* entries, std::size_t index)
            : m_entries(entries)
            , m_index(index)
        {
        }
        LogEntry operator*() const { return (*m_entries)[m_index]; }
        const_iterator& operator++()
        {
            ++m_index;
            return *this;
        }
        bool operator==(const const_iterator& other) const { return m_index == other.m_index; }

    private:
        const LogEntries* m_entries;
        std::size_t m_index;
    };
    const_iterator begin() const { return { this, 0 }; }
    const_iterator end() const { return { this, size() }; }

private:
    QString fieldOf(std::size_t index, std::size_t field) const;

    std::vector<QByteArray> m_blocks;
    // Block number in the high 32 bits, the offset in it in the low ones.
    std::deque<quint64> m_index;
    // The entry that stores the last value of each field, and that value.
    std::array<qint64, kLogFieldCount> m_holder {};
    std::array<QString, kLogFieldCount> m_last;
    std::array<std::optional<QString>, kLogFieldCount> m_forAll;
    qint64 m_memoryLimit = kDefaultMemoryLimit;
    qint64 m_blockBytes = 0;
};

// A log's date "20240315" as a person reads it, "15/03/2024", and its time "1215" or "121530"
// as "12:15"; a text of another length as it stands.
QString ShownLogDate(const QString& yyyymmdd);
QString ShownLogTime(const QString& hhmm);

// The message of a log whose contacts would take a LogEntries past `memoryLimit`.
QString TooManyContactsMessage(const QString& path, qint64 memoryLimit);
// The message of a log the machine has not the memory to read.
QString OutOfMemoryMessage(const QString& path);

// The list window's caption: "Logger: " + program + " con " + "54 QSOs" ("1 QSO"), the program
// named "desconocido" when the log does not say which wrote it.
QString LoggerCaption(const QString& program, qint64 contacts);

// Makes each field of `entry` that equals the same field of `previous` share its text:
// a long log repeats its dates, modes, bands and station call from one contact to the next,
// and holds each of those once.
void ShareRepeatedValues(LogEntry& entry, const LogEntry& previous);

// The station check of both imports, before the list opens: a log whose station call is
// the design's belongs to it; so does a log that names no station at all, since that is
// unknown rather than different: the batch asks about its contacts instead. A call is
// compared exactly, as the log and the design write it.
bool LogBelongsToDesign(const QString& logCall, const QString& designCall);

// The warning of both imports when the log's station is not the one of the design.
QString OwnershipWarning(const QString& logCall, const QString& designCall);

} // namespace zavazo
