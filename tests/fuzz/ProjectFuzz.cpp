// A project file of any bytes: load it, draw it, save it, load it again. What was saved
// reads back as the same design, unless a value holds a "=" (a key in a value is read as
// that key too, as project files have always been read) or the design has no picture (its
// file then ends the reading at its picture line, as a new project's does).
#include "FuzzSupport.h"
#include "design/ProjectFile.h"
#include "design/QslDesign.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const zavazo::ProgramFolder& folder = zavazo::fuzz::Folder(true);
    zavazo::Platform& platform = zavazo::fuzz::QuietPlatform();
    zavazo::DesignRenderer& renderer = zavazo::fuzz::Renderer();

    const QString path = zavazo::fuzz::WriteInput(
        folder.projectsFolder() + QStringLiteral("/FUZZ.QSL"), zavazo::fuzz::Bytes(data, size));
    zavazo::QslDesign design;
    const zavazo::LoadResult loaded = zavazo::LoadProject(design, path, folder, platform,
        [&](zavazo::QslDesign& read) { (void)renderer.RedrawDesign(read).ok(); });
    if (loaded != zavazo::LoadResult::Loaded)
        return 0;
    const QString again = folder.projectsFolder() + QStringLiteral("/FUZZ2.QSL");
    if (!zavazo::SaveProject(design, again, platform))
        return 0;
    for (zavazo::ItemKind kind : zavazo::kItemKinds) {
        const zavazo::TextItem& item = design.item(kind);
        for (const QString* value :
            { &item.text, &item.x, &item.y, &item.fontName, &item.fontSize })
            if (value->contains(u'='))
                return 0;
    }
    if (design.imagePath().isEmpty() || design.imagePath().contains(u'='))
        return 0;
    zavazo::QslDesign reread;
    if (zavazo::LoadProject(reread, again, folder, platform, {}) != zavazo::LoadResult::Loaded
        || !(reread == design))
        std::abort();
    return 0;
}
