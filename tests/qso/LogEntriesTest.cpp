#include <gtest/gtest.h>

#include <vector>

#include "qso/LogEntry.h"

using namespace zavazo;

namespace {

LogEntry EntryOf(
    const QString& station, const QString& call, const QString& date, const QString& comment = {})
{
    LogEntry entry;
    entry[LogField::StationCall] = station;
    entry[LogField::Call] = call;
    entry[LogField::Date] = date;
    entry[LogField::Comment] = comment;
    return entry;
}

} // namespace

// What goes in comes out, whichever contact is read and in whatever order: values repeated
// from earlier contacts (stored once and referred to), values that come back after a gap or
// after another value, empty fields, characters beyond ASCII, line breaks and a value larger
// than a whole block.
TEST(LogEntries, GiveBackEveryContactAsItWasStored)
{
    const QString huge(3 << 20, u'Ñ');
    std::vector<LogEntry> entries;
    for (int i = 0; i < 5000; ++i) {
        const QString station = i % 1000 < 500 ? "EA1XYZ" : "EA1XYZ/P";
        const QString comment
            = i % 7 == 0 ? QString::fromUtf8("Tnx fb QSO ñandú\r\n73") : QString();
        entries.push_back(EntryOf(
            station, "K" + QString::number(i % 37), "2024030" + QString::number(i % 3), comment));
    }
    entries[1234][LogField::Comment] = huge;
    entries[1235][LogField::Comment] = huge;
    entries.push_back(LogEntry());

    const LogEntries stored(entries);
    ASSERT_EQ(stored.size(), entries.size());
    EXPECT_EQ(stored.toVector(), entries);
    for (std::size_t i : { std::size_t(4999), std::size_t(0), std::size_t(1235), std::size_t(777) })
        EXPECT_EQ(stored[i], entries[i]) << i;
    // Far smaller than the decoded entries, whose texts alone would take megabytes.
    EXPECT_LT(stored.memoryBytes(), qint64(2 * huge.size() * 3 + (2 << 20)));
}

TEST(LogEntries, FieldForAllAndTheBound)
{
    LogEntries entries { EntryOf("", "EA1ABC", "20240305"), EntryOf("", "EA2ABC", "20240305") };
    entries.setForAll(LogField::ContestName, "CQ-WW-SSB");
    EXPECT_EQ(entries[1][LogField::ContestName], "CQ-WW-SSB");
    EXPECT_EQ(entries[1][LogField::Call], "EA2ABC");

    LogEntries bounded;
    bounded.setMemoryLimit(2 << 20);
    int stored = 0;
    while (bounded.push_back(
        EntryOf("EA1XYZ", QString(2000, u'X') + QString::number(stored), "20240305")))
        ++stored;
    EXPECT_GT(stored, 0);
    EXPECT_EQ(bounded.size(), std::size_t(stored));
    EXPECT_LE(bounded.memoryBytes(), bounded.memoryLimit());
    EXPECT_EQ(bounded.back()[LogField::Call], QString(2000, u'X') + QString::number(stored - 1));
}
