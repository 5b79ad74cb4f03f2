/*
 * Loads reader test cases from data folders and turns parsed log entries into the lines a list
 * shows, so tests can compare the two. ReaderCases walks the case folders in name order, takes the
 * first listed input.* file as raw bytes, and splits expected.txt at its first empty line into
 * key-value pairs and entry lines.
 */
#pragma once

#include <QDir>
#include <QMap>
#include <QString>
#include <QStringList>

#include <vector>

#include "TestSupport.h"
#include "files/TextFile.h"
#include "qso/LogEntry.h"

namespace zavazo::test {

// A reader case folder under tests/data/<format>/: the log as "input.*" and "expected.txt",
// which holds "key: value" lines, an empty line, then the entries as the list shows them.
struct ReaderCase {
    QString name;
    QByteArray input;
    QMap<QString, QString> values;
    QStringList entries;
};

inline std::vector<ReaderCase> ReaderCases(const QString& format)
{
    std::vector<ReaderCase> cases;
    const QDir root(DataPath(format));
    for (const QString& name : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QDir folder(root.filePath(name));
        ReaderCase c;
        c.name = name;
        const QStringList inputs = folder.entryList({ QStringLiteral("input.*") }, QDir::Files);
        if (!inputs.isEmpty())
            c.input = ReadBytes(folder.filePath(inputs.first()));
        const QStringList lines = SplitLines(
            QString::fromUtf8(ReadBytes(folder.filePath(QStringLiteral("expected.txt")))));
        // Lines before the first empty line are key-value pairs. Every line after it is an entry,
        // including any later empty lines.
        bool inEntries = false;
        for (const QString& line : lines) {
            if (inEntries) {
                c.entries.append(line);
            } else if (line.isEmpty()) {
                inEntries = true;
            } else {
                // A line without ": " gives -1 here, so left(-1) keeps the whole line as the key
                // with an empty value; "total: 3" gives key "total" and value "3". A repeated key
                // keeps its last value.
                const qsizetype colon = line.indexOf(QStringLiteral(": "));
                c.values.insert(line.left(colon), colon < 0 ? QString() : line.mid(colon + 2));
            }
        }
        cases.push_back(std::move(c));
    }
    return cases;
}

inline QStringList DisplayLines(const LogEntries& entries)
{
    QStringList lines;
    for (const auto& entry : entries)
        lines.append(entry.displayLine());
    return lines;
}

} // namespace zavazo::test
