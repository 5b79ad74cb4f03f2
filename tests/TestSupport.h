#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include "files/ProgramFolder.h"

namespace zavazo::test {

// A program folder of its own for one test, with "MisQSLs", "Fondos" and "Salida".
class TempProgramFolder {
public:
    TempProgramFolder();
    const ProgramFolder& folder() const { return m_folder; }
    QString path(const QString& name) const { return m_folder.file(name); }
    bool isValid() const { return m_dir.isValid(); }

private:
    QTemporaryDir m_dir;
    ProgramFolder m_folder;
};

QByteArray readBytes(const QString& path);
void writeBytes(const QString& path, const QByteArray& bytes);
// A fixture under tests/data.
QString dataPath(const QString& relative);
// Inputs no reader may take whole, made in `folder` under the names given: a pipe nobody
// writes to (an open would wait forever), a link to /dev/zero (endless) and a sparse file of
// `gibibytes` GiB (no disk used). A path is empty when it could not be made.
struct HostileInputs {
    QString pipe;
    QString device;
    QString big;
};
HostileInputs makeHostileInputs(const QString& folder, const QString& pipeName,
    const QString& deviceName, const QString& bigName, int gibibytes = 3);

// ../shared beside the repository, or $ZAVAZO_SHARED; empty when neither exists.
QString sharedPath(const QString& relative);

} // namespace zavazo::test
