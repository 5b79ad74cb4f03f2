#pragma once

#include <QImage>
#include <QList>

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include "design/QslDesign.h"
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

// Every box option away from the card the program always made: six contacts a card, PSE/TNX,
// band and frequency, a slashed zero and the QR code.
BoxOptions EveryBoxOption();

QByteArray ReadBytes(const QString& path);
void WriteBytes(const QString& path, const QByteArray& bytes);
// A fixture under tests/data.
QString DataPath(const QString& relative);
// Inputs no reader may take whole, made in `folder` under the names given: a pipe nobody
// writes to (an open would wait forever), a link to /dev/zero (endless) and a sparse file of
// `gibibytes` GiB (no disk used). A path is empty when it could not be made.
struct HostileInputs {
    QString pipe;
    QString device;
    QString big;
};
HostileInputs MakeHostileInputs(const QString& folder, const QString& pipeName,
    const QString& deviceName, const QString& bigName, int gibibytes = 3);

// A white card of `size` crossed by black rows one pixel high, `step` apart from `first`, as
// the lines of the QSO box are; the rows drawn are returned in `rows`.
QImage CardWithThinLines(QSize size, int first, int step, QList<int>* rows);
// The rows of `rows` (on a card of `full` size) that `scaled`, the card made smaller, no
// longer shows: no pixel at or beside the row's scaled place is darker than near-white.
QList<int> LostLines(const QImage& scaled, QSize full, const QList<int>& rows);

// ../shared beside the repository, or $ZAVAZO_SHARED; empty when neither exists.
QString SharedPath(const QString& relative);

// Whether the run is a CI run (CI set, and not to "false" or "0"): there the real logs of
// ../shared/corpus must be present, and their absence fails the tests that read them.
bool CorpusRequired();

} // namespace zavazo::test

// Ends a test whose real logs are missing (`folder` from SharedPath is empty): reported as
// skipped, never as passed, and as a failure on CI, where a missing corpus would otherwise
// go unnoticed.
#define ZAVAZO_NEEDS_CORPUS(folder)                                                                \
    do {                                                                                           \
        if ((folder).isEmpty()) {                                                                  \
            if (::zavazo::test::CorpusRequired())                                                  \
                FAIL() << "CI is set but the log corpus ../shared/corpus is missing";              \
            GTEST_SKIP() << "no log corpus beside the repository";                                 \
        }                                                                                          \
    } while (false)
