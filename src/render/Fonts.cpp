#include "render/Fonts.h"

#include <QFileInfo>
#include <QFontDatabase>

namespace zavazo {

namespace {

constexpr const char* kWineFontFolder = "/usr/share/wine/fonts/";
constexpr const char* kWineFonts[] = {"tahoma.ttf", "tahomabd.ttf", "fixedsys.ttf"};

} // namespace

void registerProgramFonts()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    for (const char* name : kWineFonts) {
        const QString path = QString::fromLatin1(kWineFontFolder) + QString::fromLatin1(name);
        if (QFileInfo::exists(path))
            QFontDatabase::addApplicationFont(path);
    }
}

QString resolveFontFamily(const QString& face)
{
    if (face.compare(u"Trebuchet MS", Qt::CaseInsensitive) == 0)
        return QStringLiteral("DejaVu Sans");
    return face;
}

} // namespace zavazo
