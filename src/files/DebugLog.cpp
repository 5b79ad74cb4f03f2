#include "files/DebugLog.h"

#include <QFile>
#include <QFileInfo>

#include "files/TextFile.h"

namespace zavazo {

bool WriteDebugLog(const QString& logPath, const QString& message, const QDateTime& now)
{
    // The literal "/" and ":" are kept whatever the regional settings say.
    const QString entry = now.toString(QStringLiteral("dd'/'MM'/'yy hh':'mm")) + u' ' + message
        + QStringLiteral("\r\n");
    QByteArray bytes = EncodeText(entry);

    QFile file(logPath);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Append))
        return false;
    // An entry cut short earlier (a full disk in another program's write, a kill) is ended
    // first, so that this one starts a line of its own.
    const qint64 size = file.size();
    if (size > 0 && file.seek(size - 1)) {
        char last = 0;
        if (file.read(&last, 1) == 1 && last != '\n')
            bytes.prepend("\r\n");
    }
    bool written = file.write(bytes) == bytes.size() && file.flush();
    if (!written) {
        // A full disk took part of the entry: what did reach the file is taken back, so the
        // log never ends in half a line.
        file.resize(size);
    }
    file.close();
    written = written && file.error() == QFileDevice::NoError;
    if (!written && QFileInfo(logPath).size() > size)
        QFile::resize(logPath, size);
    return written;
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
