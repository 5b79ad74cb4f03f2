#include "files/DebugLog.h"

#include <QFile>

#include "files/TextFile.h"

namespace zavazo {

bool WriteDebugLog(const QString& logPath, const QString& message, const QDateTime& now)
{
    // The literal "/" and ":" are kept whatever the regional settings say.
    const QString entry = now.toString(QStringLiteral("dd'/'MM'/'yy hh':'mm")) + u' ' + message
        + QStringLiteral("\r\n");
    const QByteArray bytes = encodeText(entry);

    QFile file(logPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    const bool written = file.write(bytes) == bytes.size();
    file.close();
    return written && file.error() == QFileDevice::NoError;
}

DebugLog::DebugLog(QString path, Clock clock)
    : m_path(std::move(path))
    , m_clock(std::move(clock))
{
}

bool DebugLog::write(const QString& message) const
{
    return WriteDebugLog(m_path, message, m_clock ? m_clock() : QDateTime::currentDateTime());
}

} // namespace zavazo
