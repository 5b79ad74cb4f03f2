#include "editor/ProjectManager.h"

#include "design/ProjectFile.h"
#include "editor/BackgroundPicture.h"
#include "editor/DesignDocument.h"
#include "files/ProgramFolder.h"
#include "files/SystemError.h"
#include "platform/Platform.h"

#include <QFile>
#include <QFileInfo>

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
    return ProjectFilePath(m_folder, m_document.projectName());
}

void ProjectManager::removeSkeleton()
{
    QFile skeleton(currentProjectPath());
    // A New under an existing project's name left its file alone: nothing of it goes.
    if (!m_newReplacesProject && skeleton.exists() && !skeleton.remove())
        m_platform.error(QStringLiteral("No se pudo eliminar ") + skeleton.fileName()
            + QStringLiteral(": ") + FileErrorText(skeleton));
    m_document.setPendingNew(false);
    m_newReplacesProject = false;
    m_document.setProjectName(QString());
}

bool ProjectManager::saveDesign()
{
    if (m_document.projectName().isEmpty()) {
        // The design was made with no project open: it becomes one under the name given.
        const QString path = m_dialogs->askNewProjectName();
        if (path.isEmpty())
            return false;
        if (!SaveProject(m_document.design(), path, m_platform))
            return false;
        m_document.setProjectName(FileNamePart(path).left(QslDesign::kMaxImageNameLength));
    } else if (!SaveProject(m_document.design(), currentProjectPath(), m_platform)) {
        return false;
    }
    m_document.setPendingNew(false);
    m_newReplacesProject = false;
    m_document.markSaved();
    return true;
}

bool ProjectManager::ConfirmSaveChanges()
{
    const QString name = m_document.projectName();
    if (m_document.isSaved()) {
        // A New that never got its picture: its skeleton goes, and with it the project.
        if (m_document.pendingNew())
            removeSkeleton();
        return true;
    }
    const QString question = name.isEmpty()
        ? QStringLiteral("¿Guarda los cambios en la QSL nueva?")
        : QStringLiteral("¿Guarda los cambios en ") + name + u'?';
    if (m_platform.ask(question, MessageButtons::YesNo, Answer::Yes) != Answer::Yes) {
        if (m_document.pendingNew())
            removeSkeleton();
        return true;
    }
    return saveDesign();
}

void ProjectManager::NewProject()
{
    if (!ConfirmSaveChanges())
        return;
    const QString path = m_dialogs->askNewProjectName();
    // A cancelled dialog leaves the open project as it was.
    if (path.isEmpty())
        return;
    // The project whose name is taken stays whole in its file until the new one is saved:
    // a picture dialog cancelled, or a New left without saving, must not cost it.
    const bool replacesProject = QFileInfo::exists(path);
    if (!replacesProject && !WriteSkeletonProject(path, m_platform))
        return;

    QslDesign design = m_document.design();
    ResetDesign(design);
    design.setBox(BoxScheme::Verde);
    m_document.load(design, FileNamePart(path).left(QslDesign::kMaxImageNameLength));
    m_document.setPendingNew(true);
    m_newReplacesProject = replacesProject;
    ChooseBackground(m_document, m_platform, m_folder, m_lastImageFolder);
}

void ProjectManager::OpenProject()
{
    if (!ConfirmSaveChanges())
        return;
    const QString name = m_dialogs->askProjectToOpen();
    if (name.isEmpty() || name.startsWith(u'!'))
        return;
    OpenProjectFile(name);
}

bool ProjectManager::OpenProjectFile(const QString& name)
{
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
        design, ProjectFilePath(m_folder, name), m_folder, m_platform, options, &error);
    m_platform.setBusyPointer(false);
    if (result == LoadResult::Unreadable) {
        m_platform.error(
            QStringLiteral("No se pudo abrir el proyecto ") + name + QStringLiteral(": ") + error);
        return false;
    }
    m_document.setPendingNew(false);
    m_newReplacesProject = false;
    m_document.load(design, name);
    return true;
}

bool ProjectManager::SaveCurrentProject()
{
    if (m_document.design().imagePath().isEmpty()) {
        m_platform.showMessage({ QStringLiteral("¡La QSL no tiene imagen asignada!"),
            MessageIcon::Question, MessageButtons::Ok });
        return false;
    }
    return saveDesign();
}

} // namespace zavazo
