/*
 * Checks each file dialog's name filter as a user would see it. The scripted platform captures the
 * four requests the program makes: background, ADIF list, Cabrillo list and card save. Each
 * request is then built into a real Qt dialog pointed at a folder of sample files, and the names
 * it lists are compared. Matching ignores letter case, and the .doc and .webp files appear in no
 * list.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "TestSupport.h"
#include "app/ImportCommands.h"
#include "app/LogListWindow.h"
#include "app/Settings.h"
#include "app/SingleCard.h"
#include "editor/BackgroundPicture.h"
#include "editor/DesignDocument.h"
#include "platform/FileDialogListing.h"
#include "platform/QtPlatform.h"
#include "platform/ScriptedPlatform.h"
#include "render/DesignRenderer.h"

using namespace zavazo;
using namespace zavazo::test;

namespace {

// Each file dialog of the program, as the user sees it: the files its filter lists in a
// folder that holds what hams keep, written the ways they come.
TEST(FileFilters, EachDialogListsTheFilesHamsHaveInAnyLetterCase)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QStringList names { "foto.jpg", "FOTO2.JPEG", "logo.png", "Mapa.PNG", "viejo.bmp",
        "anim.GIF", "log.adi", "LOG2.ADIF", "viejo.Adi", "concurso.log", "CQWW.CBR", "ar.cab",
        "resumen.TXT", "notas.doc", "foto.webp" };
    for (const QString& name : names) {
        // Empty files are enough: only their names are listed.
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
    }

    TempProgramFolder home;
    ScriptedPlatform platform;
    DesignDocument document;
    DesignRenderer renderer;
    Settings settings;
    ImportCommands imports(document, renderer, platform, home.folder(), settings, nullptr);
    QString lastImageFolder;
    // Every dialog is cancelled: only its request is wanted.
    ChooseBackground(document, platform, home.folder(), lastImageFolder);
    imports.prepareAdifList();
    imports.prepareCabrilloList();
    MakeCardFromForm(QImage(10, 10, QImage::Format_RGB32), "EA1ABC", home.folder(), platform);
    ASSERT_EQ(platform.fileRequests().size(), 4u);

    const struct {
        const char* dialog;
        QFileDialog::AcceptMode mode;
        QSet<QString> listed;
    } cases[] = {
        { "Elegir Imagen", QFileDialog::AcceptOpen,
            { "foto.jpg", "FOTO2.JPEG", "logo.png", "Mapa.PNG", "viejo.bmp", "anim.GIF" } },
        { "de ADIF", QFileDialog::AcceptOpen, { "log.adi", "LOG2.ADIF", "viejo.Adi" } },
        { "de Cabrillo", QFileDialog::AcceptOpen,
            { "concurso.log", "CQWW.CBR", "ar.cab", "resumen.TXT" } },
        { "Hacer QSL", QFileDialog::AcceptSave, { "foto.jpg", "FOTO2.JPEG" } },
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.dialog);
        FileDialogRequest request = platform.fileRequests()[i];
        // Each captured request is pointed at the sample folder and its proposed name is dropped.
        // Its filter and accept mode are left as the program set them.
        request.initialFolder = dir.path();
        request.proposedName.clear();
        const auto dialog = BuildFileDialog(request, c.mode, nullptr);
        EXPECT_EQ(ListedNames(*dialog, c.listed.size()), c.listed);
    }
}

} // namespace
