/*
 * Tests for the design document's undo history and its Saved flag, and for the window redraw that
 * reports a missing picture. Each case loads a sample design as a project, applies edits through
 * the document, and then checks the design, the undo stack, the action texts and the signals. How
 * steps merge matters to most cases: typing in one box and one drag each make a single step, while
 * an edit that changes nothing makes no step. Saved follows the clean point that load and
 * markSaved set. The redraw case checks that a missing picture leaves the document untouched,
 * shows a placeholder card and reports the problem once until the picture is back.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "TestSupport.h"
#include "editor/DesignDocument.h"
#include "editor/PreviewRenderer.h"
#include "editor/RedrawForWindow.h"
#include "platform/ScriptedPlatform.h"
#include "render/DesignRenderer.h"

#include <functional>

using namespace zavazo;

namespace {

// A loaded project with a picture, a box scheme, two texts and one moved X, so every edit below
// changes something away from a known state.
QslDesign SampleDesign()
{
    QslDesign design;
    design.setImagePath("/fondos/faro.jpg");
    design.setBox(BoxScheme::Azul);
    design.item(ItemKind::Call).text = "EA4ZZZ";
    design.item(ItemKind::Nombres).text = "Juan";
    design.item(ItemKind::Domicilio).x = "3100";
    return design;
}

} // namespace

// Before any load the document holds a default-constructed design, and the caption is the bare
// title until a project name is set.
TEST(DesignDocument, StartsWithTheDefaultDesignSavedAndNoProject)
{
    DesignDocument document;
    EXPECT_EQ(document.design(), QslDesign());
    EXPECT_TRUE(document.isSaved());
    EXPECT_FALSE(document.pendingNew());
    EXPECT_FALSE(document.swlMode());
    EXPECT_EQ(document.caption(), "ZA VAZo");
    document.setProjectName("FARO.QSL");
    EXPECT_EQ(document.caption(), "ZA VAZo FARO.QSL");
}

// Every kind of edit is one step; undo puts back every field, redo brings the edit back, and
// Saved follows the clean point all the way.
TEST(DesignDocument, EachEditUndoesAndRedoesFieldForField)
{
    // One kind of edit with the undo caption the document must give that edit, so each case checks
    // the label as well as the data.
    struct Case {
        const char* name;
        std::function<void(DesignDocument&)> edit;
        QString undoText;
    };
    const Case cases[] = {
        { "text", [](DesignDocument& d) { d.setItemText(ItemKind::Otro, "73!"); },
            "Deshacer escribir Otro Texto" },
        { "move", [](DesignDocument& d) { d.moveItem(ItemKind::Domicilio, "3000", "3600"); },
            "Deshacer mover Domicilio" },
        { "drag",
            [](DesignDocument& d) {
                d.beginDrag(ItemKind::Call);
                d.dragItemTo("10", "20");
                d.endDrag();
            },
            "Deshacer mover Señal Distintiva" },
        { "font",
            [](DesignDocument& d) { d.setItemFont(ItemKind::Nombres, "Fixedsys", "12", 0, 1); },
            "Deshacer fuente de Nombre y Apellido" },
        { "colour", [](DesignDocument& d) { d.setItemColor(ItemKind::Call, 0x00C000); },
            "Deshacer color de Señal Distintiva" },
        { "box", [](DesignDocument& d) { d.setBoxScheme(BoxScheme::None); },
            "Deshacer colores de la caja" },
        { "picture", [](DesignDocument& d) { d.setBackground("/otro/fondo.bmp"); },
            QString::fromUtf8("Deshacer imagen de fondo") },
    };
    // Each case starts from a fresh document, so the expected counts of steps and signals belong
    // to that one edit alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DesignDocument document;
        document.load(SampleDesign(), "FARO.QSL");
        QSignalSpy changes(&document, &DesignDocument::designChanged);
        QSignalSpy saved(&document, &DesignDocument::savedChanged);

        // The drag case runs begin, one move and end, and expects the same single step and single
        // designChanged as a plain edit.
        c.edit(document);
        const QslDesign edited = document.design();
        EXPECT_NE(edited, SampleDesign());
        EXPECT_EQ(document.undoStack().count(), 1);
        EXPECT_FALSE(document.isSaved());
        EXPECT_EQ(document.undoAction()->text(), c.undoText);
        EXPECT_TRUE(document.undoAction()->isEnabled());

        // Undo restores the whole sample design, so it must put back every field the edit touched,
        // not only the one shown in the caption.
        document.undo();
        EXPECT_EQ(document.design(), SampleDesign());
        EXPECT_TRUE(document.isSaved()) << "back at the saved state, no save question";
        EXPECT_TRUE(document.redoAction()->text().startsWith("Rehacer "));

        document.redo();
        EXPECT_EQ(document.design(), edited);
        EXPECT_FALSE(document.isSaved());
        // Edit, undo and redo each emit designChanged once and flip Saved once (unsaved, saved,
        // unsaved), which gives 3 of each.
        EXPECT_EQ(changes.count(), 3);
        EXPECT_EQ(saved.count(), 3);
    }
}

// Every field written to the project file clears Saved, including negative and tiny coordinates;
// the SWL switch is a view setting and never does.
TEST(DesignDocument, EveryStoredFieldAsksTheSaveQuestionAndSwlNever)
{
    // The moves of Domicilio and Otro, the Y of Nombres and the box are changes like any other.
    const std::function<void(DesignDocument&)> edits[] = {
        [](DesignDocument& d) { d.moveItem(ItemKind::Nombres, "2000", "2600"); },
        [](DesignDocument& d) { d.moveItem(ItemKind::Domicilio, "1", "3500"); },
        [](DesignDocument& d) { d.moveItem(ItemKind::Otro, "0", "-100"); },
        [](DesignDocument& d) { d.setBoxScheme(BoxScheme::Negro); },
    };
    for (const auto& edit : edits) {
        DesignDocument document;
        document.load(SampleDesign(), "FARO.QSL");
        edit(document);
        EXPECT_FALSE(document.isSaved());
    }

    DesignDocument document;
    document.load(SampleDesign(), "FARO.QSL");
    QSignalSpy swl(&document, &DesignDocument::swlModeChanged);
    // SWL changes through its own signal and does not touch the undo stack, so an undo can never
    // switch it back.
    document.setSwlMode(true);
    EXPECT_TRUE(document.swlMode());
    EXPECT_TRUE(document.isSaved());
    EXPECT_EQ(document.undoStack().count(), 0);
    EXPECT_EQ(swl.count(), 1);
}

// Moves between beginDrag and endDrag merge into one step that keeps only the last position, here
// X 500 and Y -250 after five moves.
TEST(DesignDocument, TheMovesOfOneDragAreOneStep)
{
    DesignDocument document;
    document.load(SampleDesign(), "FARO.QSL");
    const QslDesign before = document.design();

    document.beginDrag(ItemKind::Nombres);
    for (int i = 1; i <= 5; ++i)
        document.dragItemTo(QString::number(100 * i), QString::number(-50 * i));
    document.endDrag();
    EXPECT_EQ(document.design().item(ItemKind::Nombres).x, "500");
    EXPECT_EQ(document.design().item(ItemKind::Nombres).y, "-250");
    EXPECT_EQ(document.undoStack().count(), 1);

    // A second drag of the same item is a step of its own.
    document.beginDrag(ItemKind::Nombres);
    // A second drag of the same item still opens a new step, because merging ends at endDrag and
    // not when a different item is chosen.
    document.dragItemTo("7", "8");
    document.dragItemTo("9", "10");
    document.endDrag();
    EXPECT_EQ(document.undoStack().count(), 2);

    document.undo();
    EXPECT_EQ(document.design().item(ItemKind::Nombres).x, "500");
    // Two undos go back past both drags to the loaded design, and Saved returns with it.
    document.undo();
    EXPECT_EQ(document.design(), before);
    EXPECT_TRUE(document.isSaved());
}

// Keystrokes in one box merge into the step of the first one, and any other edit ends that
// merging.
TEST(DesignDocument, TypingInOneBoxIsOneStepUntilSomethingElseHappens)
{
    DesignDocument document;
    document.load(SampleDesign(), "FARO.QSL");
    for (const char* text : { "E", "EA", "EA4" })
        document.setItemText(ItemKind::Call, text);
    // Three texts typed in Call give one step: E, EA, EA4.
    EXPECT_EQ(document.undoStack().count(), 1);
    document.setItemText(ItemKind::Nombres, "Ana");
    document.setItemText(ItemKind::Call, "EA4B");
    // Typing in Nombres is a new step, and Call again after it is a third, so Call's later typing
    // can be undone apart from the earlier typing.
    EXPECT_EQ(document.undoStack().count(), 3);

    // The first undo takes back Call's last text and the second takes back Nombres, which leaves
    // Call at EA4 from the first step; the third undo restores the loaded text.
    document.undo();
    document.undo();
    EXPECT_EQ(document.design().item(ItemKind::Call).text, "EA4");
    document.undo();
    EXPECT_EQ(document.design().item(ItemKind::Call).text, "EA4ZZZ");
}

TEST(DesignDocument, LoadAndSaveSetTheCleanPoint)
{
    DesignDocument document;
    document.load(SampleDesign(), "FARO.QSL");
    document.setItemText(ItemKind::Otro, "uno");
    // markSaved moves the clean point to the present step and also ends text merging, as the next
    // lines show.
    document.markSaved();
    EXPECT_TRUE(document.isSaved());

    // Typing after a save starts a new step, so undo goes back to the saved text.
    document.setItemText(ItemKind::Otro, "unos");
    EXPECT_FALSE(document.isSaved());
    document.undo();
    EXPECT_EQ(document.design().item(ItemKind::Otro).text, "uno");
    EXPECT_TRUE(document.isSaved());
    document.undo();
    // Undoing past the clean point counts as unsaved, even though that state was once the loaded
    // one.
    EXPECT_FALSE(document.isSaved()) << "before the save point the design differs from the file";

    // Another project: no way back into the previous one.
    QslDesign other = SampleDesign();
    other.item(ItemKind::Call).text = "LU1ZZ";
    // Loading another project clears the history, so the undo action goes disabled and its caption
    // loses the step name.
    document.load(other, "OTRO.QSL");
    EXPECT_TRUE(document.isSaved());
    EXPECT_FALSE(document.undoAction()->isEnabled());
    EXPECT_EQ(document.undoAction()->text(), "Deshacer");
    EXPECT_EQ(document.caption(), "ZA VAZo OTRO.QSL");
}

// Edits whose new value equals the stored one push no step. The values passed here are the ones
// the sample already holds, which for Domicilio's Y is the value it starts with.
TEST(DesignDocument, AnEditThatChangesNothingIsNoStep)
{
    DesignDocument document;
    document.load(SampleDesign(), "FARO.QSL");
    document.setItemText(ItemKind::Call, "EA4ZZZ");
    document.setBoxScheme(BoxScheme::Azul);
    document.moveItem(ItemKind::Domicilio, "3100", "3500");
    EXPECT_EQ(document.undoStack().count(), 0);
    EXPECT_TRUE(document.isSaved());
}

// A failed redraw leaves the design alone: a missing picture is shown by a placeholder that
// names it, with the texts and the box drawn on it, and said once until the picture is back.
TEST(RedrawForWindow, AMissingPictureKeepsTheDesignAndIsToldOnce)
{
    // The picture path points into an empty temporary directory, so the file surely does not
    // exist.
    QTemporaryDir dir;
    const QString picture = dir.filePath("no-esta.jpg");
    QslDesign broken = SampleDesign();
    broken.setImagePath(picture);
    DesignDocument document;
    document.load(broken, "FARO.QSL");
    DesignRenderer renderer;
    PreviewRenderer preview(renderer);
    ScriptedPlatform platform;

    // The redraw reports failure, and the platform gets one critical message that names the path,
    // followed by the platform's not-found text.
    EXPECT_FALSE(RedrawForWindow(document, preview, platform));
    ASSERT_EQ(platform.messages().size(), 1u);
    EXPECT_EQ(platform.messages()[0].icon, MessageIcon::Critical);
    EXPECT_EQ(platform.messages()[0].text,
        QString::fromUtf8("Falta la imagen: ") + picture
            + QString::fromUtf8("\r\nNo se encontró el archivo. Error:53\r\n"));
    // Failing to draw must not touch the document: the design, Saved and the empty history all
    // stay as loaded.
    EXPECT_EQ(document.design(), broken);
    EXPECT_TRUE(document.isSaved());
    EXPECT_EQ(document.undoStack().count(), 0);
    EXPECT_TRUE(preview.showsPlaceholder());
    const QImage card = renderer.surface().image();
    // The placeholder card has a fixed size of 1600 x 1000 and a plain fill, and the text items
    // are still laid out on it.
    EXPECT_EQ(card.size(), QSize(1600, 1000));
    EXPECT_EQ(QColor(card.pixel(1500, 40)), QColor(0x4a, 0x55, 0x60)) << "a plain card";
    EXPECT_GT(renderer.textRect(ItemKind::Call).width(), 0) << "the texts are drawn on it";

    // Typing over it redraws without a new box; the picture back draws the real card.
    document.setItemText(ItemKind::Nombres, "Ana");
    // Another failed redraw for the same missing path adds no second message, so typing over a
    // missing picture does not repeat it.
    EXPECT_FALSE(RedrawForWindow(document, preview, platform));
    EXPECT_EQ(platform.messages().size(), 1u);
    // A real JPEG written at the same path lets the next redraw succeed, and the card then takes
    // the picture's own size instead of the placeholder's.
    QImage found(1200, 800, QImage::Format_RGB32);
    found.fill(Qt::darkGreen);
    ASSERT_TRUE(found.save(picture, "JPEG"));
    EXPECT_TRUE(RedrawForWindow(document, preview, platform));
    EXPECT_FALSE(preview.showsPlaceholder());
    EXPECT_EQ(renderer.surface().image().size(), QSize(1200, 800));

    // Gone again: said again.
    ASSERT_TRUE(QFile::remove(picture));
    // Once a success has cleared the reported state, a missing picture is reported again, and the
    // path in the design is kept.
    EXPECT_FALSE(RedrawForWindow(document, preview, platform));
    EXPECT_EQ(platform.messages().size(), 2u);
    EXPECT_EQ(document.design().imagePath(), picture);

    // A design without a picture draws nothing and says nothing.
    platform.clear();
    // A document with no picture path draws successfully and reports nothing, so an empty project
    // raises no error.
    DesignDocument empty;
    EXPECT_TRUE(RedrawForWindow(empty, preview, platform));
    EXPECT_TRUE(platform.messages().empty());
}
