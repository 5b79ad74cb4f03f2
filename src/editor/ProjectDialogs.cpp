#include "editor/ProjectDialogs.h"

#include "design/ProjectFile.h"
#include "files/ProgramFolder.h"
#include "files/SystemError.h"
#include "platform/Platform.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace zavazo {

namespace {

QListWidget* MakeProjectList(QWidget* parent)
{
    auto* list = new QListWidget(parent);
    list->setObjectName(QStringLiteral("File1"));
    list->setAccessibleName(QStringLiteral("Proyectos"));
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    return list;
}

void FillList(QListWidget* list, const ProgramFolder& folder)
{
    list->clear();
    list->addItems(ListProjectFiles(folder));
}

// The name a project is known by in the existence test: capitals, without ".QSL".
QString BareName(const QString& fileName)
{
    return fileName.toUpper().remove(QStringLiteral(".QSL"));
}

// Why a name cannot be the name of a project file, or "" when it can. Accents and "Ñ" are
// fine; what the file system cannot hold, or would take for something else, is not.
QString NameProblem(const QString& name)
{
    for (const QChar c : name) {
        if (c == u'/' || c == u'\\')
            return QStringLiteral("no admite el carácter \"%1\"").arg(c);
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return QStringLiteral("no admite caracteres de control");
    }
    if (name.count(u'.') == name.size())
        return QStringLiteral("no puede ser solo puntos");
    // The longest file name Linux file systems take is 255 bytes.
    if (QFile::encodeName(name + QStringLiteral(".qsl")).size() > 255)
        return QStringLiteral("es demasiado largo");
    return {};
}

} // namespace

NewProjectDialog::NewProjectDialog(const ProgramFolder& folder, Platform& platform, QWidget* parent)
    : QDialog(parent)
    , m_folder(folder)
    , m_platform(platform)
    , m_name(new QLineEdit(this))
    , m_list(MakeProjectList(this))
{
    setObjectName(QStringLiteral("frmNueva"));
    setWindowTitle(QStringLiteral("Nueva QSL ..."));
    auto* prompt = new QLabel(QStringLiteral("Ingrese el nombre del Proyecto ..."), this);
    prompt->setBuddy(m_name);
    m_name->setObjectName(QStringLiteral("Text1"));
    m_name->setAccessibleName(prompt->text());
    auto* create = new QPushButton(QStringLiteral("Crear QSL"), this);
    create->setObjectName(QStringLiteral("Command1"));
    create->setDefault(true);
    connect(create, &QPushButton::clicked, this, &NewProjectDialog::create);
    // The list only shows what exists; picking from it does nothing.
    m_list->setFocusPolicy(Qt::NoFocus);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(prompt);
    auto* row = new QHBoxLayout;
    row->addWidget(m_name, 1);
    row->addWidget(create);
    layout->addLayout(row);
    layout->addWidget(m_list);
    refreshList();
    m_name->setFocus();
}

void NewProjectDialog::refreshList()
{
    FillList(m_list, m_folder);
}

void NewProjectDialog::create()
{
    if (m_name->text().isEmpty())
        return;
    const QString name = m_name->text().toUpper();
    m_name->setText(name);
    if (const QString problem = NameProblem(name); !problem.isEmpty()) {
        m_platform.warn(QStringLiteral("El nombre ") + name
            + QStringLiteral(" no sirve para un proyecto: ") + problem + u'.');
        return;
    }

    QString existing;
    for (int i = 0; i < m_list->count() && existing.isEmpty(); ++i) {
        if (BareName(m_list->item(i)->text()) == name)
            existing = m_list->item(i)->text();
    }
    QString fileName = name + QStringLiteral(".qsl");
    if (!existing.isEmpty()) {
        if (m_platform.ask(
                QStringLiteral("La QSL ") + name + QStringLiteral(" ya existe, ¿sobregraba?"))
            != Answer::Yes)
            return;
        // On a file system that tells letter cases apart, overwriting means that very file,
        // not a second project whose name differs only in case.
        fileName = existing;
    }
    m_chosenPath = m_folder.projectsFolder() + u'/' + fileName;
    m_name->clear();
    accept();
}

OpenProjectDialog::OpenProjectDialog(
    const ProgramFolder& folder, Platform& platform, QWidget* parent)
    : QDialog(parent)
    , m_folder(folder)
    , m_platform(platform)
    , m_list(MakeProjectList(this))
{
    setObjectName(QStringLiteral("frmAbrir"));
    setWindowTitle(QStringLiteral("Abrir Proyecto de QSL"));
    auto* open = new QPushButton(QStringLiteral("Abrir"), this);
    open->setObjectName(QStringLiteral("Command1"));
    open->setDefault(true);
    auto* remove = new QPushButton(QStringLiteral("Eliminar"), this);
    remove->setObjectName(QStringLiteral("Command2"));
    connect(open, &QPushButton::clicked, this, &OpenProjectDialog::openSelected);
    connect(remove, &QPushButton::clicked, this, &OpenProjectDialog::deleteSelected);
    // Return already presses "Abrir", the default button; a double click opens too.
    connect(m_list, &QListWidget::itemDoubleClicked, this, &OpenProjectDialog::openSelected);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(open);
    row->addWidget(remove);
    layout->addLayout(row);
    refreshList();
}

void OpenProjectDialog::refreshList()
{
    FillList(m_list, m_folder);
    if (m_list->count() > 0) {
        // The first project comes selected, so the keys alone open one: Return, or the
        // arrows and then Return.
        m_list->setCurrentRow(0);
        m_list->setFocus();
    }
}

QString OpenProjectDialog::selectedName() const
{
    const QList<QListWidgetItem*> selected = m_list->selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->text();
}

void OpenProjectDialog::openSelected()
{
    const QString name = selectedName();
    if (name.isEmpty()) {
        m_platform.warn(QStringLiteral("¡Seleccione la QSL que desea abrir!"));
        return;
    }
    m_chosenName = name;
    accept();
}

void OpenProjectDialog::deleteSelected()
{
    const QString name = selectedName();
    if (name.isEmpty()) {
        m_platform.warn(QStringLiteral("¡Seleccione la QSL que desea eliminar!"));
        return;
    }
    if (m_platform.ask(QStringLiteral("¿Elimina la QSL ") + name + u'?') != Answer::Yes)
        return;
    const QString path = ProjectFilePath(m_folder, name);
    QFile file(path);
    if (!file.remove())
        m_platform.error(QStringLiteral("No se pudo eliminar ") + path + QStringLiteral(": ")
            + FileErrorText(file));
    refreshList();
}

QString QtProjectDialogs::askNewProjectName()
{
    NewProjectDialog dialog(m_folder, m_platform, m_owner);
    return dialog.exec() == QDialog::Accepted ? dialog.chosenPath() : QString();
}

QString QtProjectDialogs::askProjectToOpen()
{
    OpenProjectDialog dialog(m_folder, m_platform, m_owner);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    m_platform.setBusyPointer(true);
    m_platform.processPendingEvents();
    return dialog.chosenName();
}

} // namespace zavazo
