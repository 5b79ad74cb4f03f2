#include "app/MainWindow.h"

#include "app/EntryForm.h"
#include "app/ImportCommands.h"
#include "app/LiveCards.h"
#include "app/MailCommand.h"
#include "app/MailSettingsDialog.h"
#include "app/MainMenu.h"
#include "app/MenuCommands.h"
#include "app/PictureFrame.h"
#include "app/PrintPdf.h"
#include "app/SingleCard.h"
#include "app/ThumbnailFrame.h"
#include "design/ProjectFile.h"
#include "editor/BackgroundPicture.h"
#include "editor/CardView.h"
#include "editor/EditorPanel.h"
#include "editor/PreviewRenderer.h"
#include "editor/RedrawForWindow.h"
#include "platform/Platform.h"
#include "render/CardSurface.h"
#include "render/DesignRenderer.h"
#include "render/JpegOutput.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include <utility>

namespace zavazo {

namespace {

// How often the thumbnail looks whether a drag has ended.
constexpr int kDragPollMs = 150;

// The menu commands runCommand carries out; the menu keeps the others disabled.
const std::set<MenuCommand> kWindowCommands = {
    MenuCommand::NewQsl,
    MenuCommand::OpenQsl,
    MenuCommand::SaveQsl,
    MenuCommand::PrintPdf,
    MenuCommand::OutputFolder,
    MenuCommand::MailSettings,
    MenuCommand::ImportAdif,
    MenuCommand::ImportCabrillo,
    MenuCommand::ImportOne,
    MenuCommand::ImportLive,
    MenuCommand::Quit,
    MenuCommand::Help,
    MenuCommand::About,
};

QPushButton* MakeButton(const QString& caption, const char* name, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAccessibleName(caption);
    return button;
}

} // namespace

MainWindow::MainWindow(
    const ProgramFolder& folder, Settings& settings, Platform& platform, QWidget* parent)
    : QMainWindow(parent)
    , m_folder(folder)
    , m_settings(settings)
    , m_platform(platform)
{
    setObjectName(QStringLiteral("Form1"));
    buildWidgets();

    m_menu = new MainMenu(*menuBar(), m_document, kWindowCommands);
    connect(m_menu, &MainMenu::triggered, this, &MainWindow::runCommand);

    updateCaption();
    connect(&m_document, &DesignDocument::captionChanged, this, &MainWindow::updateCaption);
    connect(&m_document, &DesignDocument::savedChanged, this, &MainWindow::updateCaption);
    // A project read again says again what is wrong with it.
    connect(&m_document, &DesignDocument::loaded, this, [this] { m_preview.forgetToldFailure(); });
    connect(&m_document, &DesignDocument::designChanged, this, &MainWindow::onDesignChanged);
    // The title of the box changes with SWL.
    connect(&m_document, &DesignDocument::swlModeChanged, this, &MainWindow::redraw);

    m_thumbnailTimer.setSingleShot(true);
    m_thumbnailTimer.setInterval(kDragPollMs);
    connect(&m_thumbnailTimer, &QTimer::timeout, this, &MainWindow::refreshThumbnailAfterDrag);

    onDesignChanged();
}

MainWindow::~MainWindow()
{
    // The panel's controllers speak to the document when they go; let them go first.
    delete takeCentralWidget();
}

void MainWindow::buildWidgets()
{
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("central"));

    m_cardView = new CardView(central);
    m_panel = new EditorPanel(m_document, m_renderer, m_platform, *m_cardView, central);
    m_pictureFrame = new PictureFrame(central);
    m_thumbnailFrame = new ThumbnailFrame(central);
    m_fillButton = MakeButton(QStringLiteral("Llenar QSL con datos"), "Command11", central);
    m_makeButton = MakeButton(QStringLiteral("Hacer QSL"), "Command6", central);

    connect(m_pictureFrame, &PictureFrame::chooseRequested, this,
        [this] { ChooseBackground(m_document, m_platform, m_folder, m_settings.lastImageFolder); });
    connect(
        m_thumbnailFrame, &ThumbnailFrame::refreshRequested, this, &MainWindow::refreshThumbnail);

    m_entryForm = new EntryForm(m_document, m_platform, this);
    connect(m_fillButton, &QPushButton::clicked, m_entryForm, &EntryForm::open);
    connect(m_entryForm, &QDialog::accepted, this, &MainWindow::redraw);
    connect(m_makeButton, &QPushButton::clicked, this, &MainWindow::makeCard);
    m_imports = new ImportCommands(m_document, m_renderer, m_platform, m_folder, m_settings, this);
    connect(m_imports, &ImportCommands::lastCardMade, this, &MainWindow::showCardFile);

    m_live = new LiveCards(m_folder, m_platform, this);
    m_liveStatus = new QLabel(this);
    m_liveStatus->setObjectName(QStringLiteral("estadoVivo"));
    m_liveStatus->hide();
    statusBar()->addPermanentWidget(m_liveStatus);
    statusBar()->hide();
    connect(m_live, &LiveCards::statusChanged, this, [this](const QString& line) {
        m_liveStatus->setText(line);
        m_liveStatus->setVisible(!line.isEmpty());
        statusBar()->setVisible(!line.isEmpty());
    });
    connect(m_live, &LiveCards::cardMade, this, [this](const QImage& card) { showCard(card); });
    // A contact without a card says so for a while; the counts stay beside it.
    connect(m_live, &LiveCards::problem, this,
        [this](const QString& reason) { statusBar()->showMessage(reason, 15000); });

    // The card takes what is left; the controls keep their size at the right.
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_pictureFrame);
    buttons->addStretch();
    buttons->addWidget(m_fillButton);
    buttons->addWidget(m_makeButton);

    auto* lower = new QHBoxLayout;
    lower->addWidget(m_thumbnailFrame);
    lower->addLayout(buttons, 1);

    // The controls stand together at the top; what height is left goes under them.
    auto* side = new QVBoxLayout;
    side->addWidget(m_panel);
    side->addLayout(lower);
    side->addStretch();

    // The whole card is the default, so a card larger than the screen shows whole; full size
    // shows it pixel for pixel. The choice is kept in the settings.
    m_fitCheck = new QCheckBox(QStringLiteral("Ver la QSL entera"), central);
    m_fitCheck->setObjectName(QStringLiteral("verEntera"));
    m_fitCheck->setAccessibleName(m_fitCheck->text());
    m_fitCheck->setChecked(m_settings.fitWholeCard);
    m_cardView->setFitToWindow(m_settings.fitWholeCard);
    connect(m_fitCheck, &QCheckBox::toggled, this, [this](bool fit) {
        m_cardView->setFitToWindow(fit);
        m_settings.fitWholeCard = fit;
    });
    auto* cardColumn = new QVBoxLayout;
    cardColumn->addWidget(m_cardView, 1);
    cardColumn->addWidget(m_fitCheck);

    auto* layout = new QHBoxLayout(central);
    layout->addLayout(cardColumn, 1);
    layout->addLayout(side);
    setCentralWidget(central);
}

QImage MainWindow::thumbnail() const
{
    return m_thumbnailFrame->thumbnail();
}

void MainWindow::runCommand(MenuCommand command)
{
    switch (command) {
    case MenuCommand::OutputFolder:
        OpenOutputFolder(m_folder, m_platform);
        break;
    case MenuCommand::MailSettings: {
        MailSettingsDialog dialog(m_folder, m_platform, this);
        dialog.exec();
        break;
    }
    case MenuCommand::Quit:
        close();
        break;
    case MenuCommand::Help:
        ShowHelp(m_folder, m_platform);
        break;
    case MenuCommand::About:
        m_platform.showAbout(MakeAboutBox());
        break;
    case MenuCommand::NewQsl:
        m_projects.NewProject();
        break;
    case MenuCommand::OpenQsl:
        m_projects.OpenProject();
        break;
    case MenuCommand::SaveQsl:
        m_projects.SaveCurrentProject();
        break;
    case MenuCommand::PrintPdf:
        printCard();
        break;
    case MenuCommand::ImportAdif:
        m_imports->importAdif();
        break;
    case MenuCommand::ImportCabrillo:
        m_imports->importCabrillo();
        break;
    case MenuCommand::ImportOne:
        m_entryForm->open();
        break;
    case MenuCommand::ImportLive:
        setLive(m_menu->action(MenuCommand::ImportLive)->isChecked());
        break;
    }
}

void MainWindow::onDesignChanged()
{
    updateEditorEnabled();
    redraw();
}

void MainWindow::updateEditorEnabled()
{
    const QslDesign& design = m_document.design();
    const bool hasPicture = !design.imagePath().isEmpty();
    // The panel puts the keyboard in the call sign when it is enabled, so it hears only of
    // a change: the box being typed in keeps the keyboard.
    if (m_editorEnabled != hasPicture) {
        m_panel->setEditorEnabled(hasPicture);
        m_editorEnabled = hasPicture;
    }
    m_fillButton->setEnabled(hasPicture);
    m_makeButton->setEnabled(hasPicture);
    m_menu->updateEnabled(hasPicture);
    m_pictureFrame->setImageName(design.imageName());
}

void MainWindow::updateCaption()
{
    // The usual mark of unsaved changes.
    setWindowTitle(m_document.caption() + (m_document.isSaved() ? QString() : QStringLiteral("*")));
}

void MainWindow::redraw()
{
    const WindowRedraw drawn = RedrawForWindow(m_document, m_preview);
    if (!drawn.failure.isEmpty())
        tell({ drawn.failure, MessageIcon::Critical });
    if (!drawn.warning.isEmpty())
        tell({ drawn.warning, MessageIcon::Exclamation });
    if (m_document.design().imagePath().isEmpty()) {
        m_cardView->setCard(QImage());
    } else {
        // A picture that cannot be read leaves the design on the placeholder, which takes the
        // contact as the card would; any other failure leaves what was drawn before it.
        if (drawn.drawn || m_preview.showsPlaceholder()) {
            const QslDesign& design = m_document.design();
            const int rows = design.boxOptions().contactsPerCard;
            m_renderer.FillQsoData(
                PreviewContacts(m_entryForm->currentQso(), rows), CardBoxFor(design, rows));
        }
        m_cardView->setCard(m_renderer.surface().image());
    }
    // Scaling the whole card on every move of a drag would slow the drag down.
    if (m_document.dragging())
        m_thumbnailTimer.start();
    else
        refreshThumbnail();
}

void MainWindow::tell(const MessageBox& box)
{
    if (isVisible())
        m_platform.showMessage(box);
    else
        m_untold.append(box);
}

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (m_untold.isEmpty())
        return;
    // Once the window is on the screen, so the boxes stand over it.
    QTimer::singleShot(0, this, [this] {
        const QList<MessageBox> boxes = std::exchange(m_untold, {});
        for (const MessageBox& box : boxes)
            m_platform.showMessage(box);
    });
}

void MainWindow::makeCard()
{
    // The placeholder stands in for a picture that cannot be read; it is no card to send.
    if (m_preview.showsPlaceholder()) {
        m_platform.error(QStringLiteral("Falta la imagen: ") + m_document.design().imagePath()
            + QStringLiteral("\r\nElíjala con \"Elegir Imagen\"."));
        return;
    }
    const QImage card = formCard();
    if (card.isNull())
        return;
    QString path;
    if (!MakeCardFromForm(card, m_entryForm->pendingCall(), m_folder, m_platform, &path))
        return;
    m_entryForm->clearPendingCall();
    const QString address = m_entryForm->currentEmail();
    if (address.isEmpty()
        || m_platform.ask(QStringLiteral("¿Enviar la QSL por e-mail a %1?").arg(address))
            != Answer::Yes)
        return;
    m_platform.setBusyPointer(true);
    const SingleMailResult mailed = MailOneCard(m_folder, path, m_entryForm->currentQso(), address,
        m_document.design().item(ItemKind::Call).text);
    m_platform.setBusyPointer(false);
    if (mailed.ok)
        m_platform.inform(mailed.text);
    else
        m_platform.warn(mailed.text);
}

QImage MainWindow::formCard()
{
    const QslDesign& design = m_document.design();
    if (design.boxOptions().contactsPerCard <= 1)
        return m_cardView->card();
    // With several contacts per card the window shows the box filled with sample contacts
    // beside the typed one, and no card may confirm those: the card is drawn as a logging
    // program's request draws it, with the one contact in a box of one row.
    DesignRenderer renderer;
    const DesignRenderer::Result drawn = renderer.RedrawDesign(design, m_document.swlMode(), 1);
    if (!drawn.ok()) {
        m_platform.error(QStringLiteral("No se pudo dibujar la QSL: ")
            + (drawn.failure ? drawn.failure->message().trimmed() : QString()));
        return {};
    }
    renderer.FillQsoData(PreviewContacts(m_entryForm->currentQso(), 1), CardBoxFor(design, 1));
    return renderer.surface().image();
}

void MainWindow::printCard()
{
    if (m_preview.showsPlaceholder()) {
        m_platform.error(QStringLiteral("Falta la imagen: ") + m_document.design().imagePath()
            + QStringLiteral("\r\nElíjala con \"Elegir Imagen\"."));
        return;
    }
    const QImage card = formCard();
    if (!card.isNull())
        PrintCardToPdf(card, m_folder, m_platform);
}

void MainWindow::showCardFile(const QString& path)
{
    showCard(CardSurface::readPicture(path));
}

void MainWindow::showCard(const QImage& card)
{
    if (card.isNull())
        return;
    m_cardView->setCard(card);
    refreshThumbnail();
}

void MainWindow::setLive(bool on)
{
    const bool listening = m_live->setListening(on) && on;
    m_menu->action(MenuCommand::ImportLive)->setChecked(listening);
}

QString MainWindow::liveStatus() const
{
    return m_liveStatus->isHidden() ? QString() : m_liveStatus->text();
}

void MainWindow::refreshThumbnail()
{
    m_thumbnailTimer.stop();
    const QImage& card = m_cardView->card();
    if (card.isNull()) {
        m_thumbnailFrame->setThumbnail({});
        return;
    }
    m_thumbnailFrame->setUpdating(true);
    m_thumbnailFrame->setThumbnail(RefreshThumbnail(card));
    m_thumbnailFrame->setUpdating(false);
}

void MainWindow::refreshThumbnailAfterDrag()
{
    if (m_document.dragging())
        m_thumbnailTimer.start();
    else
        refreshThumbnail();
}

bool MainWindow::confirmSaveChanges()
{
    return m_projects.ConfirmSaveChanges();
}

bool MainWindow::confirmQuit()
{
    if (m_platform.ask(QStringLiteral("¿Sale de ZA VAZo?")) != Answer::Yes)
        return false;
    if (!confirmSaveChanges())
        return false;
    // The next start opens the project left open now.
    m_settings.lastProject = m_document.projectName().isEmpty()
        ? QString()
        : QFileInfo(ProjectFilePath(m_folder, m_document.projectName())).absoluteFilePath();
    QString error;
    // The remembered folders are a convenience: failing to keep them does not hold the
    // user in the program.
    if (!WriteSettings(m_folder.settingsFile(), m_settings, &error))
        m_platform.error(
            QStringLiteral("No se pudo guardar %1: %2").arg(m_folder.settingsFile(), error));
    emit quitting();
    return true;
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (confirmQuit())
        event->accept();
    else
        event->ignore();
}

} // namespace zavazo
