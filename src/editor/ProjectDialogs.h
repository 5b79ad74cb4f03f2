#pragma once

#include <QDialog>
#include <QString>

#include "editor/ProjectManager.h"

class QLineEdit;
class QListWidget;

namespace zavazo {

class Platform;
class ProgramFolder;

// "Nueva QSL ...": the name of a new project, with the existing projects listed for the
// existence test. Enter (or "Crear QSL") with a name accepts; Esc cancels.
class NewProjectDialog : public QDialog {
    Q_OBJECT

public:
    NewProjectDialog(const ProgramFolder& folder, Platform& platform, QWidget* parent = nullptr);

    // The full path of the project to create ("" until accepted).
    const QString& chosenPath() const { return m_chosenPath; }
    void refreshList();

public slots:
    void create();

private:
    const ProgramFolder& m_folder;
    Platform& m_platform;
    QLineEdit* m_name;
    QListWidget* m_list;
    QString m_chosenPath;
};

// "Abrir Proyecto de QSL": the projects of the projects folder, "Abrir" and "Eliminar".
class OpenProjectDialog : public QDialog {
    Q_OBJECT

public:
    OpenProjectDialog(const ProgramFolder& folder, Platform& platform, QWidget* parent = nullptr);

    // The file name to open ("" until "Abrir" accepted one).
    const QString& chosenName() const { return m_chosenName; }
    void refreshList();

public slots:
    void openSelected();
    void deleteSelected();

private:
    QString selectedName() const;

    const ProgramFolder& m_folder;
    Platform& m_platform;
    QListWidget* m_list;
    QString m_chosenName;
};

// The two dialogs shown modally over the main window.
class QtProjectDialogs : public ProjectDialogs {
public:
    QtProjectDialogs(const ProgramFolder& folder, Platform& platform, QWidget* owner)
        : m_folder(folder)
        , m_platform(platform)
        , m_owner(owner)
    {
    }

    QString askNewProjectName() override;
    QString askProjectToOpen() override;

private:
    const ProgramFolder& m_folder;
    Platform& m_platform;
    QWidget* m_owner;
};

} // namespace zavazo
