// "miConfig.ini" of any bytes: read, written, read again to the same folders. The picture
// folder is read but never written (it starts at home each time), and a key inside a value
// is read as that key too, as the file has always been read: those are left out.
#include "FuzzSupport.h"
#include "app/Settings.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const zavazo::ProgramFolder& folder = zavazo::fuzz::Folder(false);
    const QString path = zavazo::fuzz::WriteInput(
        folder.root() + QStringLiteral("/miConfig.ini"), zavazo::fuzz::Bytes(data, size));
    zavazo::Settings settings;
    zavazo::ReadSettings(path, settings);
    if (!zavazo::WriteSettings(path, settings))
        return 0;
    if (settings.lastAdifFolder.contains(u'=') || settings.lastCabrilloFolder.contains(u'='))
        return 0;
    zavazo::Settings reread;
    zavazo::ReadSettings(path, reread);
    if (reread.lastAdifFolder != settings.lastAdifFolder
        || reread.lastCabrilloFolder != settings.lastCabrilloFolder)
        std::abort();
    return 0;
}
