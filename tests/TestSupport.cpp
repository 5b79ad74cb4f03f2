#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zavazo::test {

TempProgramFolder::TempProgramFolder()
    : m_folder(m_dir.path())
{
    m_folder.ensureFolders();
}

QByteArray readBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

QString dataPath(const QString& relative)
{
    return QStringLiteral(ZAVAZO_TEST_DATA) + u'/' + relative;
}

QString sharedPath(const QString& relative)
{
    QString base = qEnvironmentVariable("ZAVAZO_SHARED");
    if (base.isEmpty())
        base = QStringLiteral(ZAVAZO_SHARED_DIR);
    const QString path = QDir::cleanPath(base + u'/' + relative);
    return QFileInfo::exists(path) ? path : QString();
}

} // namespace zavazo::test
