#include "qso/LogEntry.h"

namespace zavazo {

QString LogEntry::displayLine() const
{
    QString line;
    qsizetype size = kLogFieldCount - 1;
    for (const auto& field : fields)
        size += field.size();
    line.reserve(size);
    for (std::size_t i = 0; i < fields.size(); ++i) {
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

void ShareRepeatedValues(LogEntry& entry, const LogEntry& previous)
{
    for (std::size_t i = 0; i < kLogFieldCount; ++i) {
        if (!entry.fields[i].isEmpty() && entry.fields[i] == previous.fields[i])
            entry.fields[i] = previous.fields[i];
    }
}

bool LogBelongsToDesign(const QString& logCall, const QString& designCall)
{
    return logCall.isEmpty() || logCall == designCall;
}

QString OwnershipWarning(const QString& logCall, const QString& designCall)
{
    return QStringLiteral("El ADIF parece ser de ") + logCall
        + QStringLiteral(" y la QSL en el editor es de ") + designCall + u'!';
}

} // namespace zavazo
