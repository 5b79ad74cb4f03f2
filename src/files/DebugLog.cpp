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

QString LogFieldText(QStringView text)
{
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        if (unit == u'\r')
            shown += QStringLiteral("\\r");
        else if (unit == u'\n')
            shown += QStringLiteral("\\n");
        else if (unit == u'\t')
            shown += QStringLiteral("\\t");
        else if (c.category() == QChar::Other_Control)
            shown += QStringLiteral("\\x%1").arg(int(unit), 2, 16, QLatin1Char('0'));
        else if (unit == 0x2028 || unit == 0x2029)
            shown += QStringLiteral("\\u%1").arg(int(unit), 4, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    return shown;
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
