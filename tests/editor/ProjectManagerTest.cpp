#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QImage>

#include "TestSupport.h"
#include "design/ProjectFile.h"
#include "editor/BackgroundPicture.h"
#include "editor/DesignDocument.h"
#include "editor/PreviewRenderer.h"
#include "editor/ProjectManager.h"
#include "editor/RedrawForWindow.h"
#include "files/TextFile.h"
#include "platform/ScriptedPlatform.h"
#include "render/DesignRenderer.h"

#include <deque>

using namespace zavazo;
using namespace zavazo::test;

namespace {

class FakeDialogs : public ProjectDialogs {
public:
    QString askNewProjectName() override { return next(newNames); }
    QString askProjectToOpen() override { return next(openNames); }

    std::deque<QString> newNames;
    std::deque<QString> openNames;

private:
    static QString next(std::deque<QString>& queue)
    {
        if (queue.empty())
            return {};
        QString value = queue.front();
        queue.pop_front();
        return value;
    }
};

class Projects : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        m_picture = m_home.path("Fondos/faro.jpg");
        WritePicture(m_picture, 1600, 1000);
        QslDesign design;
        design.setImagePath(m_picture);
        design.item(ItemKind::Call).text = "EA4ZZZ";
        design.setBox(BoxScheme::Azul);
        ASSERT_TRUE(SaveProject(design, path("FARO.QSL"), m_platform));
        m_document.load(design, "FARO.QSL");
    }

    static void WritePicture(const QString& file, int width, int height)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        ASSERT_TRUE(image.save(file, "JPEG", 50));
    }

    QString path(const QString& name) const { return ProjectFilePath(m_home.folder(), name); }
    QString text(const QString& name) const { return DecodeText(ReadBytes(path(name))); }

    TempProgramFolder m_home;
    ScriptedPlatform m_platform;
    DesignDocument m_document;
    FakeDialogs m_dialogs;
    QString m_lastImageFolder = "/";
    ProjectManager m_projects { m_document, m_platform, m_home.folder(), m_dialogs,
        m_lastImageFolder };
    QString m_picture;
};

} // namespace

TEST_F(Projects, NewStartsTheDefaultDesignWithAGreenBoxAndAsksForThePicture)
{
    m_document.moveItem(ItemKind::Otro, "321", "654");
    m_platform.queueAnswer(Answer::No); // do not save the changes to FARO.QSL
    m_dialogs.newNames.push_back(path("AB.qsl"));
    m_platform.queueFile({ true, m_picture, "faro.jpg" });
    m_projects.NewProject();

    EXPECT_EQ(m_platform.messageTexts().value(0), "¿Guarda los cambios en FARO.QSL?");
    EXPECT_EQ(m_platform.messages()[0].defaultButton, Answer::Yes);
    EXPECT_EQ(m_document.caption(), "ZA VAZo AB.qsl");
    ASSERT_EQ(m_platform.fileRequests().size(), 1u) << "the picture dialog comes at once";
    EXPECT_EQ(m_document.design().box(), BoxScheme::Verde);
    EXPECT_EQ(m_document.design().item(ItemKind::Call).text, QString());
    EXPECT_EQ(m_document.design().item(ItemKind::Otro).x, "321") << "kept from the open design";
    // The picture is the new project's first change, still to be saved.
    EXPECT_EQ(m_document.design().imagePath(), m_picture);
    EXPECT_FALSE(m_document.isSaved());
    EXPECT_EQ(m_document.undoStack().count(), 1);
}

TEST_F(Projects, ANewLeftWithoutPictureIsRemovedWithoutAQuestion)
{
    m_dialogs.newNames.push_back(path("AB.qsl"));
    m_projects.NewProject(); // the picture dialog is cancelled
    EXPECT_TRUE(QFileInfo::exists(path("AB.qsl")));
    EXPECT_TRUE(text("AB.qsl").startsWith("Imagen=\r\n"));
    EXPECT_TRUE(m_document.pendingNew());
    EXPECT_EQ(m_document.design().imagePath(), QString());

    EXPECT_TRUE(m_projects.ConfirmSaveChanges());
    EXPECT_TRUE(m_platform.messages().empty());
    EXPECT_FALSE(QFileInfo::exists(path("AB.qsl")));
    EXPECT_FALSE(m_document.pendingNew());
    EXPECT_EQ(m_document.caption(), "ZA VAZo");
}

// A cancelled New used to drop the name of the open project, so its later changes could
// be neither saved nor asked about.
TEST_F(Projects, ACancelledNewLeavesTheOpenProject)
{
    m_projects.NewProject();
    EXPECT_EQ(m_document.caption(), "ZA VAZo FARO.QSL");
    m_document.setItemText(ItemKind::Nombres, "Ana");
    m_platform.queueAnswer(Answer::Yes);
    EXPECT_TRUE(m_projects.ConfirmSaveChanges());
    EXPECT_TRUE(text("FARO.QSL").contains("SuNombre=Ana"));
    EXPECT_TRUE(m_document.isSaved());
}

TEST_F(Projects, OpenAsksForChangesReadsTheProjectAndChecksItsPicture)
{
    QslDesign other;
    const QString narrow = m_home.path("Fondos/estrecha.jpg");
    WritePicture(narrow, 1200, 1000);
    other.setImagePath(narrow);
    other.item(ItemKind::Call).text = "LU1ZZ";
    ASSERT_TRUE(SaveProject(other, path("OTRA.QSL"), m_platform));
    m_platform.clear();

    m_document.setItemText(ItemKind::Call, "EA4Z");
    m_platform.queueAnswer(Answer::No);
    m_dialogs.openNames.push_back("OTRA.QSL");
    m_projects.OpenProject();

    EXPECT_EQ(m_platform.messageTexts(), QStringList { "¿Guarda los cambios en FARO.QSL?" });
    EXPECT_FALSE(text("FARO.QSL").contains("SuCall=EA4Z\r")) << "No discards the changes";
    EXPECT_EQ(m_platform.aspectWarnings().size(), 1) << "the picture's warning, reading goes on";
    EXPECT_EQ(m_platform.aspectFitOffers(), std::vector<bool> { false }) << "nothing to fit here";
    EXPECT_EQ(m_document.design().item(ItemKind::Call).text, "LU1ZZ");
    EXPECT_EQ(m_document.design().imagePath(), narrow);
    EXPECT_EQ(m_document.caption(), "ZA VAZo OTRA.QSL");
    EXPECT_TRUE(m_document.isSaved());
    EXPECT_FALSE(m_platform.busy());
}

// Choosing the picture used to write the project at once, so "No" at the save question (or
// "Deshacer" first) still left the new picture in the file.
TEST_F(Projects, APictureChosenInAnOpenProjectIsWrittenOnlyBySaving)
{
    m_dialogs.openNames.push_back("FARO.QSL");
    m_projects.OpenProject();
    const QByteArray onDisk = ReadBytes(path("FARO.QSL"));
    const QString photo = m_home.path("mar.jpg");
    WritePicture(photo, 1600, 1000);
    const auto choosePhoto = [&] {
        m_platform.queueFile({ true, photo, "mar.jpg" });
        ASSERT_TRUE(ChooseBackground(m_document, m_platform, m_home.folder(), m_lastImageFolder));
        ASSERT_EQ(m_document.design().imagePath(), m_home.path("Fondos/mar.jpg"));
    };

    choosePhoto();
    EXPECT_EQ(ReadBytes(path("FARO.QSL")), onDisk);
    m_platform.clear();
    m_platform.queueAnswer(Answer::No);
    EXPECT_TRUE(m_projects.ConfirmSaveChanges());
    EXPECT_EQ(m_platform.messageTexts(), QStringList { "¿Guarda los cambios en FARO.QSL?" });
    EXPECT_EQ(ReadBytes(path("FARO.QSL")), onDisk);

    // "Deshacer" takes the choice back; nothing is left to ask about or to write.
    m_document.undo();
    EXPECT_EQ(m_document.design().imagePath(), m_picture);
    m_platform.clear();
    EXPECT_TRUE(m_projects.ConfirmSaveChanges());
    EXPECT_TRUE(m_platform.messages().empty());
    EXPECT_EQ(ReadBytes(path("FARO.QSL")), onDisk);

    // "Guardar QSL" writes it.
    choosePhoto();
    ASSERT_TRUE(m_projects.SaveCurrentProject());
    EXPECT_TRUE(text("FARO.QSL").contains("Imagen=" + m_home.path("Fondos/mar.jpg") + "\r\n"));
}

TEST_F(Projects, OpenThatChoosesNothingOrADeletedFileDoesNothing)
{
    const QslDesign before = m_document.design();
    for (const QString& answer : { QString(), QString("!BORRADA.QSL") }) {
        m_dialogs.openNames.push_back(answer);
        m_projects.OpenProject();
        EXPECT_EQ(m_document.design(), before);
        EXPECT_EQ(m_document.caption(), "ZA VAZo FARO.QSL");
    }
    EXPECT_TRUE(m_platform.messages().empty());
}

TEST_F(Projects, OpeningASkeletonSaysItsPictureIsMissing)
{
    ASSERT_TRUE(WriteSkeletonProject(path("VACIA.QSL"), m_platform));
    m_dialogs.openNames.push_back("VACIA.QSL");
    m_projects.OpenProject();
    EXPECT_EQ(m_platform.messageTexts(),
        QStringList { QString::fromUtf8("No se encuentra la imagen del proyecto VACIA.QSL") });
    EXPECT_EQ(m_document.design().imagePath(), QString());
    EXPECT_EQ(m_document.caption(), "ZA VAZo VACIA.QSL");
}

// A project whose picture is gone: the redraw says so, and the design stays as the file has
// it, unchanged, so leaving asks nothing and saving writes it back as it was.
TEST_F(Projects, AProjectWhosePictureIsGoneKeepsItsDesign)
{
    QslDesign lost;
    const QString picture = m_home.path("Fondos/perdida.jpg");
    lost.setImagePath(picture);
    lost.item(ItemKind::Call).text = "LU1ZZ";
    lost.item(ItemKind::Nombres).y = "4321";
    lost.setBox(BoxScheme::Rojo);
    ASSERT_TRUE(SaveProject(lost, path("PERDIDA.QSL"), m_platform));
    const QByteArray stored = ReadBytes(path("PERDIDA.QSL"));
    DesignRenderer renderer;
    PreviewRenderer preview(renderer);
    QObject::connect(&m_document, &DesignDocument::designChanged,
        [&] { RedrawForWindow(m_document, preview, m_platform); });
    m_dialogs.openNames.push_back("PERDIDA.QSL");
    m_projects.OpenProject();

    EXPECT_EQ(m_platform.messageTexts(),
        QStringList { QString::fromUtf8("Falta la imagen: ") + picture
            + QString::fromUtf8("\r\nNo se encontró el archivo. Error:53\r\n") });
    EXPECT_EQ(m_document.design(), lost);
    EXPECT_EQ(m_document.caption(), "ZA VAZo PERDIDA.QSL");
    EXPECT_TRUE(m_document.isSaved());

    m_platform.clear();
    EXPECT_TRUE(m_projects.ConfirmSaveChanges());
    EXPECT_TRUE(m_platform.messages().empty());
    EXPECT_TRUE(m_projects.SaveCurrentProject());
    EXPECT_EQ(ReadBytes(path("PERDIDA.QSL")), stored);
}

// A design made with no project open is an unsaved change like any other: the question
// names the new QSL, Yes asks for its name with the "Nueva QSL" dialog and keeps the design,
// and a name not given keeps everything where it was.
TEST_F(Projects, ADesignWithoutAProjectIsAskedAboutAndSavedUnderANewName)
{
    m_document.load(QslDesign(), QString());
    m_document.setBackground(m_picture);
    m_document.setItemText(ItemKind::Call, "LU2AB");
    const QString question = QString::fromUtf8("¿Guarda los cambios en la QSL nueva?");

    m_platform.queueAnswer(Answer::Yes); // and the name dialog is cancelled
    EXPECT_FALSE(m_projects.ConfirmSaveChanges());
    EXPECT_EQ(m_platform.messageTexts(), QStringList { question });
    EXPECT_EQ(m_platform.messages()[0].defaultButton, Answer::Yes);
    EXPECT_FALSE(m_document.isSaved());
    EXPECT_EQ(m_document.design().item(ItemKind::Call).text, "LU2AB");

    m_platform.queueAnswer(Answer::Yes);
    m_dialogs.newNames.push_back(path("LU2AB.qsl"));
    EXPECT_TRUE(m_projects.ConfirmSaveChanges());
    EXPECT_TRUE(text("LU2AB.qsl").contains("SuCall=LU2AB\r\n"));
    EXPECT_EQ(m_document.caption(), "ZA VAZo LU2AB.qsl");
    EXPECT_TRUE(m_document.isSaved());

    // No lets the design go.
    m_document.load(QslDesign(), QString());
    m_document.setBackground(m_picture);
    m_platform.clear();
    m_platform.queueAnswer(Answer::No);
    EXPECT_TRUE(m_projects.ConfirmSaveChanges());
    EXPECT_EQ(m_platform.messageTexts(), QStringList { question });

    // "Guardar QSL" asks for the name at once, keeping the design.
    m_platform.clear();
    m_dialogs.newNames.push_back(path("OTRA.qsl"));
    EXPECT_TRUE(m_projects.SaveCurrentProject());
    EXPECT_TRUE(m_platform.messages().empty());
    EXPECT_EQ(m_document.caption(), "ZA VAZo OTRA.qsl");
    EXPECT_EQ(m_document.design().imagePath(), m_picture);
    EXPECT_TRUE(text("OTRA.qsl").contains("Imagen=" + m_picture + "\r\n"));
    EXPECT_TRUE(m_document.isSaved());
}

// A New that got a picture but was not saved yet is asked about like any project: Yes writes
// it in full over the skeleton, No removes the skeleton.
TEST_F(Projects, ANewWithChangesIsAskedAboutBeforeItsSkeletonGoes)
{
    for (const Answer answer : { Answer::Yes, Answer::No }) {
        SCOPED_TRACE(answer == Answer::Yes ? "Yes" : "No");
        QFile::remove(path("AB.qsl")); // a new name each time, not the project saved before
        m_platform.clear();
        m_dialogs.newNames.push_back(path("AB.qsl"));
        m_projects.NewProject(); // the picture dialog is cancelled
        ASSERT_TRUE(m_document.pendingNew());
        m_document.setBackground(m_picture);

        m_platform.clear();
        m_platform.queueAnswer(answer);
        EXPECT_TRUE(m_projects.ConfirmSaveChanges());
        EXPECT_EQ(m_platform.messageTexts(), QStringList { "¿Guarda los cambios en AB.qsl?" });
        EXPECT_FALSE(m_document.pendingNew());
        EXPECT_EQ(QFileInfo::exists(path("AB.qsl")), answer == Answer::Yes);
        if (answer == Answer::Yes) {
            EXPECT_TRUE(text("AB.qsl").contains("Imagen=" + m_picture + "\r\n"));
            EXPECT_TRUE(m_document.isSaved());
        } else {
            EXPECT_EQ(m_document.caption(), "ZA VAZo");
        }
    }
}

// A New that takes the name of a project that exists leaves that project whole in its file
// until the new one is saved: it used to write its skeleton there at once, so a cancelled
// picture dialog, or No at the prompt, deleted a finished project.
TEST_F(Projects, ANewUnderAnExistingNameReplacesItsProjectOnlyWhenSaved)
{
    const QByteArray faro = ReadBytes(path("FARO.QSL"));
    enum class Then { LeftUntouched, PictureThenNo, PictureThenYes };
    for (const Then then : { Then::LeftUntouched, Then::PictureThenNo, Then::PictureThenYes }) {
        SCOPED_TRACE(int(then));
        ASSERT_TRUE(m_projects.OpenProjectFile("FARO.QSL"));
        m_platform.clear();
        m_dialogs.newNames.push_back(path("FARO.QSL"));
        m_projects.NewProject(); // the picture dialog is cancelled
        ASSERT_TRUE(m_document.pendingNew());
        EXPECT_EQ(ReadBytes(path("FARO.QSL")), faro);
        if (then != Then::LeftUntouched) {
            m_document.setBackground(m_picture);
            m_platform.queueAnswer(then == Then::PictureThenYes ? Answer::Yes : Answer::No);
        }
        EXPECT_TRUE(m_projects.ConfirmSaveChanges());
        EXPECT_FALSE(m_document.pendingNew());
        if (then == Then::PictureThenYes) {
            EXPECT_NE(ReadBytes(path("FARO.QSL")), faro);
            EXPECT_TRUE(text("FARO.QSL").contains("Imagen=" + m_picture + "\r\n"));
            EXPECT_TRUE(text("FARO.QSL").contains("SuCall=\r\n"));
        } else {
            EXPECT_EQ(ReadBytes(path("FARO.QSL")), faro);
            EXPECT_EQ(m_document.caption(), "ZA VAZo");
        }
    }
}

TEST_F(Projects, SaveNeedsAPictureAndMovesTheCleanPoint)
{
    m_document.setItemText(ItemKind::Call, "EA4ZY");
    EXPECT_TRUE(m_projects.SaveCurrentProject());
    EXPECT_TRUE(m_document.isSaved());
    EXPECT_TRUE(text("FARO.QSL").contains("SuCall=EA4ZY\r\n"));

    // A deleted open project is written again by Save.
    QFile::remove(path("FARO.QSL"));
    EXPECT_TRUE(m_projects.SaveCurrentProject());
    EXPECT_TRUE(QFileInfo::exists(path("FARO.QSL")));

    m_document.setBackground(QString());
    const QByteArray stored = ReadBytes(path("FARO.QSL"));
    EXPECT_FALSE(m_projects.SaveCurrentProject());
    ASSERT_EQ(m_platform.messages().size(), 1u);
    EXPECT_EQ(
        m_platform.messages()[0].text, QString::fromUtf8("¡La QSL no tiene imagen asignada!"));
    EXPECT_EQ(m_platform.messages()[0].icon, MessageIcon::Question);
    EXPECT_EQ(m_platform.messages()[0].buttons, MessageButtons::Ok);
    EXPECT_EQ(ReadBytes(path("FARO.QSL")), stored);
    EXPECT_FALSE(m_document.isSaved());
}

// A project loaded by a request goes by its whole path; saving it writes that file.
TEST_F(Projects, AProjectNamedByItsPathIsSavedThere)
{
    m_document.load(m_document.design(), path("FARO.QSL"));
    m_document.setItemText(ItemKind::Call, "EA4ZY");
    m_platform.queueAnswer(Answer::Yes);
    EXPECT_TRUE(m_projects.ConfirmSaveChanges());
    EXPECT_TRUE(text("FARO.QSL").contains("SuCall=EA4ZY\r\n"));
    EXPECT_EQ(m_platform.messages().size(), 1u);
}

// When the changes cannot be saved, leaving the project would lose them: stay instead.
TEST_F(Projects, AFailedSaveAtThePromptKeepsTheProjectOpen)
{
    m_document.setItemText(ItemKind::Call, "EA4ZY");
    QFile::remove(path("FARO.QSL"));
    ASSERT_TRUE(QDir().mkpath(path("FARO.QSL"))); // a folder where the file should go
    m_platform.queueAnswer(Answer::Yes);
    m_dialogs.newNames.push_back(path("NUEVA.qsl"));
    m_projects.NewProject();
    EXPECT_EQ(m_platform.messages().size(), 2u) << "the question, then why the save failed";
    EXPECT_EQ(m_document.caption(), "ZA VAZo FARO.QSL");
    EXPECT_EQ(m_document.design().item(ItemKind::Call).text, "EA4ZY");
    EXPECT_FALSE(QFileInfo::exists(path("NUEVA.qsl")));
    EXPECT_EQ(m_dialogs.newNames.size(), 1u) << "the dialog was not even shown";
}
