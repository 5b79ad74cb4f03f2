#pragma once

#include <QString>

namespace zavazo {

class DesignDocument;
class Platform;
class ProgramFolder;

// The two project dialogs, behind an interface so the commands run without a screen.
class ProjectDialogs {
public:
    virtual ~ProjectDialogs() = default;
    // "Nueva QSL ...": the full path of the project to create, "" when cancelled. The
    // dialog has asked about overwriting an existing project already.
    virtual QString askNewProjectName() = 0;
    // "Abrir Proyecto de QSL": the file name chosen in the projects folder, "" when
    // cancelled (also after a deletion, which the dialog does itself).
    virtual QString askProjectToOpen() = 0;
};

// The project commands of the "Archivo" menu and the save-changes prompt before a project
// is left (New, Open, quit).
class ProjectManager {
public:
    ProjectManager(DesignDocument& document, Platform& platform, const ProgramFolder& folder,
        ProjectDialogs& dialogs, QString& lastImageFolder);

    // "Guarda los cambios en <name>?" when the design differs from its file, and "¿Guarda los
    // cambios en la QSL nueva?" for a design made with no project open (Yes asks its name).
    // A New that never changed is removed; one with changes (its picture) is asked about
    // like any project, and No removes it. False when the user's changes were not saved
    // (the save failed, or the name was not given): the caller then stays where it is, so
    // nothing is lost.
    bool ConfirmSaveChanges();

    // "Nueva QSL": the prompt, the name, the skeleton project, the default design with the
    // green box, then the picture dialog at once. A New under the name of a project that
    // exists writes no skeleton: that project stays in its file, for the logging programs'
    // requests too, until the new one is saved over it, and a New left without saving
    // leaves it as it was.
    void NewProject();
    // "Abrir QSL": the prompt, the project chosen, read with the picture's checks.
    void OpenProject();
    // Reads a project of the projects folder (by its file name) or anywhere (by its whole
    // path) into the document, as Open does once the project is chosen. False, after saying
    // why, when the file cannot be read.
    bool OpenProjectFile(const QString& name);
    // "Guardar QSL". A design with no project asks for its name first, with the "Nueva QSL"
    // dialog, and keeps the design; a New still waiting for its picture is written in full.
    bool SaveCurrentProject();

    void setDialogs(ProjectDialogs& dialogs) { m_dialogs = &dialogs; }

private:
    QString currentProjectPath() const;
    void removeSkeleton();
    // Writes the design where the project is, or asks for a name when there is none.
    bool saveDesign();

    DesignDocument& m_document;
    Platform& m_platform;
    const ProgramFolder& m_folder;
    ProjectDialogs* m_dialogs;
    QString& m_lastImageFolder;
    // The New still waiting (pendingNew) took the name of a project that exists.
    bool m_newReplacesProject = false;
};

} // namespace zavazo
