#include "app/Settings.h"

#include "files/InputFile.h"
#include "files/TextFile.h"

namespace zavazo {

namespace {

const QString kAdifKey = QStringLiteral("MemADIF=");
const QString kCabrilloKey = QStringLiteral("MemCabrillo=");
const QString kImageKey = QStringLiteral("MemImagen=");

void takeKey(const QString& line, const QString& key, QString& folder)
{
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
    for (const QString& line : splitLines(decodeText(*bytes))) {
        takeKey(line, kAdifKey, settings.lastAdifFolder);
        takeKey(line, kCabrilloKey, settings.lastCabrilloFolder);
        takeKey(line, kImageKey, settings.lastImageFolder);
    }
}

bool WriteSettings(const QString& path, const Settings& settings, QString* error)
{
    const QString text = joinCrLf(
        { kAdifKey + settings.lastAdifFolder, kCabrilloKey + settings.lastCabrilloFolder });
    return writeFileAtomically(path, encodeTextFile(text), error);
}

} // namespace zavazo
