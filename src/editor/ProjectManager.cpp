#include "editor/ProjectManager.h"

#include "design/ProjectFile.h"
#include "editor/BackgroundPicture.h"
#include "editor/DesignDocument.h"
#include "files/ProgramFolder.h"
#include "platform/Platform.h"

#include <QFile>

namespace zavazo {

ProjectManager::ProjectManager(DesignDocument& document, Platform& platform,
    const ProgramFolder& folder, ProjectDialogs& dialogs, QString& lastImageFolder)
    : m_document(document)
    , m_platform(platform)
    , m_folder(folder)
    , m_dialogs(&dialogs)
    , m_lastImageFolder(lastImageFolder)
{
}

QString ProjectManager::currentProjectPath() const
{
    return projectFilePath(m_folder, m_document.projectName());
}

bool ProjectManager::ConfirmSaveChanges()
{
    const QString name = m_document.projectName();
    if (name.isEmpty())
        return true;
    if (m_document.pendingNew()) {
        // A New that never got its picture: its skeleton goes, and with it the project.
        QFile skeleton(currentProjectPath());
        if (skeleton.exists() && !skeleton.remove())
            m_platform.error(QStringLiteral("No se pudo eliminar ") + skeleton.fileName()
                + QStringLiteral(": ") + skeleton.errorString());
        m_document.setPendingNew(false);
        m_document.setProjectName(QString());
        return true;
    }
    if (m_document.isSaved())
        return true;
    if (m_platform.ask(QStringLiteral("Guarda los cambios en ") + name + u'?',
            MessageButtons::YesNo, Answer::Yes)
        != Answer::Yes)
        return true;
    if (!SaveProject(m_document.design(), currentProjectPath(), m_platform))
        return false;
    m_document.markSaved();
    return true;
}

void ProjectManager::NewProject()
{
    if (!ConfirmSaveChanges())
        return;
    const QString path = m_dialogs->askNewProjectName();
    // A cancelled dialog leaves the open project as it was.
    if (path.isEmpty())
        return;
    if (!WriteSkeletonProject(path, m_platform))
        return;

    QslDesign design = m_document.design();
    ResetDesign(design);
    design.setBox(BoxScheme::Verde);
    m_document.load(design, fileNamePart(path).left(QslDesign::kMaxImageNameLength));
    m_document.setPendingNew(true);
    ChooseBackground(m_document, m_platform, m_folder, m_lastImageFolder);
}

void ProjectManager::OpenProject()
{
    if (!ConfirmSaveChanges())
        return;
    const QString name = m_dialogs->askProjectToOpen();
    if (name.isEmpty() || name.startsWith(u'!'))
        return;

    m_platform.setBusyPointer(true);
    m_platform.processPendingEvents();
    QslDesign design = m_document.design();
    ProjectReadOptions options;
    options.shownName = name;
    options.pictureCheck = [this](QslDesign& read) {
        // Only its warnings count here; a picture that cannot be read is reported by the
        // redraw that follows.
        ValidateBackground(read.imagePath(), m_platform);
    };
    QString error;
    const LoadResult result = ReadProjectFile(
        design, projectFilePath(m_folder, name), m_folder, m_platform, options, &error);
    m_platform.setBusyPointer(false);
    if (result == LoadResult::Unreadable) {
        m_platform.error(
            QStringLiteral("No se pudo abrir el proyecto ") + name + QStringLiteral(": ") + error);
        return;
    }
    m_document.setPendingNew(false);
    m_document.load(design, name);
}

bool ProjectManager::SaveCurrentProject()
{
    if (m_document.design().imagePath().isEmpty()) {
        m_platform.showMessage({ QStringLiteral("La QSL no tiene Imágen asignada!"),
            MessageIcon::Question, MessageButtons::Ok });
        return false;
    }
    if (m_document.projectName().isEmpty()) {
        m_platform.warn(
            QStringLiteral("La QSL no tiene nombre de proyecto: créelo con Nueva QSL."));
        return false;
    }
    if (!SaveProject(m_document.design(), currentProjectPath(), m_platform))
        return false;
    // A New saved with its picture is a project like any other from now on.
    m_document.setPendingNew(false);
    m_document.markSaved();
    return true;
}

} // namespace zavazo
