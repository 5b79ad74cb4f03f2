// A background picture of any bytes, read as the card reads it.
#include "FuzzSupport.h"
#include "render/CardSurface.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    zavazo::fuzz::StartQt();
    const QString path = zavazo::fuzz::WriteInput(
        zavazo::fuzz::Folder(false).backgroundsFolder() + QStringLiteral("/fondo"),
        zavazo::fuzz::Bytes(data, size));
    QString error;
    int number = 0;
    zavazo::CardSurface::readPicture(path, &error, &number);
    return 0;
}
