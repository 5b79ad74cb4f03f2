#pragma once

#include <QString>

#include <array>
#include <cstddef>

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

    SentCall = StationCall,
    SentReport = Report,
    ContestName = Satellite,
    SentExchange = Comment,
};

inline constexpr std::size_t kLogFieldCount = 11;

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

    // The eleven fields joined by "|", as one line: a line break inside a value (ADIF allows
    // them) is shown as a space so that every entry stays on one line of the list.
    QString displayLine() const;

    bool operator==(const LogEntry&) const = default;
};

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
