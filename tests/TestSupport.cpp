/*
 * Helpers shared by the tests: a temporary program folder, a fixed set of box options, whole-file
 * reads and writes, inputs that no reader should take whole, and paths to fixtures and to the
 * shared corpus. The last two functions work as a pair. CardWithThinLines draws thin black rows
 * and records where they are. LostLines takes that list and finds which of those rows a smaller
 * copy of the card no longer shows.
 */
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <algorithm>

namespace zavazo::test {

// m_dir is declared before m_folder, so the temporary directory exists before its path is handed
// to the folder. The result of ensureFolders is dropped, and isValid reports only on the temporary
// directory.
TempProgramFolder::TempProgramFolder()
    : m_folder(m_dir.path())
{
    m_folder.ensureFolders();
}

BoxOptions EveryBoxOption()
{
    BoxOptions options;
    options.contactsPerCard = BoxOptions::kMaxContactsPerCard;
    options.pseTnx = true;
    options.bandShown = BandShown::Both;
    options.slashedZero = true;
    options.qrCode = true;
    return options;
}

// A file that cannot be opened reads as an empty array, the same as an empty file.
QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// When the file cannot be opened nothing is written and the caller is not told.
void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

// The three inputs are tried one after the other, and each is tried on its own. One that cannot be
// made leaves its path empty and does not stop the rest.
HostileInputs MakeHostileInputs(const QString& folder, const QString& pipeName,
    const QString& deviceName, const QString& bigName, int gibibytes)
{
    const QDir dir(folder);
    HostileInputs made;
    const QString pipe = dir.filePath(pipeName);
    if (::mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0)
        made.pipe = pipe;
    const QString device = dir.filePath(deviceName);
    if (QFile::link(QStringLiteral("/dev/zero"), device))
        made.device = device;
    const QString big = dir.filePath(bigName);
    QFile sparse(big);
    // The count is widened to qint64 before the shift: 3 << 30 is 3221225472 bytes, which is past
    // the range of int.
    if (sparse.open(QIODevice::WriteOnly) && sparse.resize(qint64(gibibytes) << 30))
        made.big = big;
    return made;
}

QString DataPath(const QString& relative)
{
    return QStringLiteral(ZAVAZO_TEST_DATA) + u'/' + relative;
}

QString SharedPath(const QString& relative)
{
    // The environment variable wins over the build-time directory. cleanPath folds any ".." in
    // `relative` before the existence check.
    QString base = qEnvironmentVariable("ZAVAZO_SHARED");
    if (base.isEmpty())
        base = QStringLiteral(ZAVAZO_SHARED_DIR);
    const QString path = QDir::cleanPath(base + u'/' + relative);
    return QFileInfo::exists(path) ? path : QString();
}

bool CorpusRequired()
{
    // The value is trimmed and lower-cased first, so "FALSE" or " 0 " also count as not CI.
    const QByteArray ci = qgetenv("CI").trimmed().toLower();
    return !ci.isEmpty() && ci != "false" && ci != "0";
}

// Rows are appended to `rows` without clearing it first. Example: with height 10, first 2 and step
// 3, the rows drawn are 2, 5 and 8.
QImage CardWithThinLines(QSize size, int first, int step, QList<int>* rows)
{
    QImage card(size, QImage::Format_RGB32);
    card.fill(Qt::white);
    for (int y = first; y < size.height(); y += step) {
        for (int x = 0; x < size.width(); ++x)
            card.setPixel(x, y, qRgb(0, 0, 0));
        rows->append(y);
    }
    return card;
}

QList<int> LostLines(const QImage& scaled, QSize full, const QList<int>& rows)
{
    QList<int> lost;
    // Each row is mapped by the height ratio and truncated. A 1000-high card shrunk to 500 gives a
    // scale of 0.5, so row 301 lands at centre 150.
    const double scale = double(scaled.height()) / full.height();
    const int x = scaled.width() / 2;
    for (int row : rows) {
        const int centre = static_cast<int>(row * scale);
        int darkest = 255;
        // The window centre-1..centre+1 is clamped to the image, so rows at the edges stay in
        // range. Only the middle column is sampled.
        for (int y = std::max(0, centre - 1); y <= std::min(scaled.height() - 1, centre + 1); ++y)
            darkest = std::min(darkest, qGray(scaled.pixel(x, y)));
        // A gray value above 235 on every checked pixel counts as near-white, so the line is
        // reported lost.
        if (darkest > 235)
            lost.append(row);
    }
    return lost;
}

} // namespace zavazo::test
