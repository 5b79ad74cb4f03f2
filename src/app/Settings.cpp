/*
 * Reads and writes the settings file as key and value lines. ReadSettings checks every line for
 * each key and overwrites a field whenever its key appears, so a later line beats an earlier one.
 * WriteSettings puts the lines in a fixed order and saves them in one durable atomic write.
 */
#include "app/Settings.h"

#include "files/AtomicSave.h"
#include "files/InputFile.h"
#include "files/TextFile.h"

namespace zavazo {

namespace {

const QString kAdifKey = QStringLiteral("MemADIF=");
const QString kCabrilloKey = QStringLiteral("MemCabrillo=");
const QString kImageKey = QStringLiteral("MemImagen=");
const QString kProjectKey = QStringLiteral("MemProyecto=");
const QString kFitKey = QStringLiteral("VerQSLEntera=");

void TakeKey(const QString& line, const QString& key, QString& folder)
{
    // remove drops every copy of the key wherever it sits, so "xMemADIF=/home/a" gives "x/home/a"
    // and "MemADIF=" alone gives an empty folder.
    if (line.contains(key))
        folder = QString(line).remove(key);
}

} // namespace

void ReadSettings(const QString& path, Settings& settings)
{
    // Only a plain file of a sensible size: a pipe or a device under that name must not hold
    // up the start.
    const auto bytes = ReadInputFile(path, kMaxProjectFileSize, nullptr);
    if (!bytes)
        return;
    for (const QString& line : SplitLines(DecodeText(*bytes))) {
        TakeKey(line, kAdifKey, settings.lastAdifFolder);
        TakeKey(line, kCabrilloKey, settings.lastCabrilloFolder);
        TakeKey(line, kImageKey, settings.lastImageFolder);
        // An empty value still sets lastProject, to "", which is not the same as never having been
        // set.
        if (line.contains(kProjectKey))
            settings.lastProject = QString(line).remove(kProjectKey);
        if (line.contains(kFitKey)) {
            const QString fit = QString(line).remove(kFitKey).trimmed();
            // Blanks around the value are trimmed first, so " 1 " counts as 1. Anything else, such
            // as "yes", leaves fitWholeCard as it was.
            if (fit == u"0" || fit == u"1")
                settings.fitWholeCard = fit == u"1";
        }
    }
}

bool WriteSettings(const QString& path, const Settings& settings, QString* error)
{
    QStringList lines { kAdifKey + settings.lastAdifFolder,
        kCabrilloKey + settings.lastCabrilloFolder };
    // An unset lastProject writes no line, so the next read keeps it unset.
    if (settings.lastProject)
        lines.append(kProjectKey + *settings.lastProject);
    lines.append(kFitKey + (settings.fitWholeCard ? u'1' : u'0'));
    const QString text = JoinCrLf(lines);
    return SaveFileAtomically(path, EncodeTextFile(text), SaveMode::Durable, error);
}

} // namespace zavazo
