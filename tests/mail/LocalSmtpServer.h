#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <algorithm>

// A real SMTP server on 127.0.0.1 for the mail tests (smtp_server.py beside this file), and
// the stored messages decoded as a mail program decodes them (dump_message.py).
namespace zavazo::test {

inline const QString kScripts = QStringLiteral(ZAVAZO_TEST_DATA "/../mail/");

// Debian's interpreter, where python3-aiosmtpd installs; another python3 on the PATH may
// lack it.
inline QString PythonProgram()
{
    return QFileInfo::exists("/usr/bin/python3") ? QStringLiteral("/usr/bin/python3")
                                                 : QStringLiteral("python3");
}

inline bool HaveAiosmtpd()
{
    QProcess probe;
    probe.start(PythonProgram(), { "-c", "import aiosmtpd" });
    return probe.waitForFinished(30000) && probe.exitStatus() == QProcess::NormalExit
        && probe.exitCode() == 0;
}

// A real SMTP server on 127.0.0.1 (tests/mail/smtp_server.py) for one test; it stops when
// its standard input closes.
class LocalSmtpServer {
public:
    bool start(const QString& folder, const QStringList& options)
    {
        m_folder = folder;
        m_process.start(
            PythonProgram(), QStringList { kScripts + "smtp_server.py", folder } + options);
        m_process.waitForStarted(30000);
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 30000 && m_process.state() == QProcess::Running) {
            m_process.waitForReadyRead(200);
            m_out += m_process.readAllStandardOutput();
            if (m_out.contains('\n')) {
                m_port = m_out.trimmed().split(' ').value(1).toInt();
                return m_port > 0;
            }
        }
        ADD_FAILURE() << "the SMTP server did not start: "
                      << m_process.readAllStandardError().toStdString();
        return false;
    }
    ~LocalSmtpServer() { stop(); }
    // Ends the server: its port is free again, with nobody listening.
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
        m_process.waitForFinished(10000);
    }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }
    QStringList messages() const
    {
        QStringList files = QDir(m_folder).entryList({ "*.eml" }, QDir::Files);
        std::sort(files.begin(), files.end(),
            [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
        for (QString& file : files)
            file = m_folder + '/' + file;
        return files;
    }
    QString certificate() const { return m_folder + "/cert.pem"; }

private:
    QProcess m_process;
    QByteArray m_out;
    QString m_folder;
    int m_port = 0;
};

inline QJsonObject DumpMessage(const QString& eml)
{
    QProcess process;
    process.start(PythonProgram(), { kScripts + "dump_message.py", eml });
    process.waitForFinished(30000);
    return QJsonDocument::fromJson(process.readAllStandardOutput()).object();
}

} // namespace zavazo::test
