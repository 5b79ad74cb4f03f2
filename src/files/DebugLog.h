#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

namespace zavazo {

// Appends one entry to the diagnostic log: "dd/MM/yy hh:mm", a blank, the message unchanged,
// CR LF. A message that holds CR LF spans several lines and only its first line is stamped.
// The file is opened and closed for every entry, so the entry is on disk when this returns,
// even if the program ends right afterwards. Each entry is encoded on its own (Windows-1252
// when it fits, else UTF-8). Returns false when the entry could not be written.
bool WriteDebugLog(const QString& logPath, const QString& message,
    const QDateTime& now = QDateTime::currentDateTime());

// Text from outside the program (a request's field) as it goes into a log entry: CR, LF and
// the other control characters are shown escaped ("\r", "\n", "\t", "\x1b", "\u2028"), so
// that a value cannot start a line of its own that reads like an entry of the log.
QString LogFieldText(QStringView text);

// The diagnostic log of one program folder, with a clock that tests can fix.
class DebugLog {
public:
    using Clock = std::function<QDateTime()>;

    explicit DebugLog(QString path, Clock clock = {});

    const QString& path() const { return m_path; }
    bool write(const QString& message) const;

private:
    QString m_path;
    Clock m_clock;
};

} // namespace zavazo
