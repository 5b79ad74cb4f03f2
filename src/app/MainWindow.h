#pragma once

#include <QList>
#include <QMainWindow>
#include <QTimer>

#include "app/Settings.h"
#include "design/QsoRecord.h"
#include "editor/DesignDocument.h"
#include "editor/PreviewRenderer.h"
#include "editor/ProjectDialogs.h"
#include "editor/ProjectManager.h"
#include "files/ProgramFolder.h"
#include "platform/Platform.h"
#include "render/DesignRenderer.h"

#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;

namespace zavazo {

class CardView;
class EditorPanel;
class EntryForm;
class ImportCommands;
class LiveCards;
class MainMenu;
class PictureFrame;
class Platform;
class ThumbnailFrame;
enum class MenuCommand;

// The editor's window: the card, the editing panel, the picture and thumbnail frames and
// the menus. It owns the document and the renderer; every change of the design redraws the
// card and sets what is enabled. Questions and messages go through the platform it is given.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    MainWindow(const ProgramFolder& folder, Settings& settings, Platform& platform,
        QWidget* parent = nullptr);
    ~MainWindow() override;

    DesignDocument& document() { return m_document; }
    DesignRenderer& renderer() { return m_renderer; }
    CardView& cardView() const { return *m_cardView; }
    EditorPanel& editorPanel() const { return *m_panel; }
    MainMenu& menu() const { return *m_menu; }
    EntryForm& entryForm() const { return *m_entryForm; }
    ImportCommands& imports() const { return *m_imports; }
    LiveCards& liveCards() const { return *m_live; }
    // What the live cards say at the bottom of the window ("" when they are off).
    QString liveStatus() const;

    // The whole card in small, as the frame "Miniatura" shows it now.
    QImage thumbnail() const;

    // Asked once the user has said Yes to quitting; false keeps the program running.
    bool confirmSaveChanges();

    // The project dialogs the "Archivo" commands show; tests put their own in.
    void setProjectDialogs(ProjectDialogs& dialogs) { m_projects.setDialogs(dialogs); }
    ProjectManager& projects() { return m_projects; }

signals:
    // The quit was confirmed and the settings were written; the window closes next.
    void quitting();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildWidgets();
    void runCommand(MenuCommand command);
    void onDesignChanged();
    void updateEditorEnabled();
    void updateCaption();
    void redraw();
    // A failure or warning of the redraw, over the window: at once when it is shown, else
    // once it is.
    void tell(const MessageBox& box);
    void makeCard();
    // The card of the form's one contact; null, with the reason told, when it cannot be drawn.
    QImage formCard();
    // "Imprimir la QSL (PDF) ...": the card shown, in a PDF to print.
    void printCard();
    void showCardFile(const QString& path);
    void showCard(const QImage& card);
    void setLive(bool on);
    void refreshThumbnail();
    void refreshThumbnailAfterDrag();
    bool confirmQuit();

    ProgramFolder m_folder;
    Settings& m_settings;
    Platform& m_platform;
    DesignDocument m_document;
    DesignRenderer m_renderer;
    PreviewRenderer m_preview { m_renderer };
    QtProjectDialogs m_projectDialogs { m_folder, m_platform, this };
    ProjectManager m_projects { m_document, m_platform, m_folder, m_projectDialogs,
        m_settings.lastImageFolder };

    CardView* m_cardView = nullptr;
    EditorPanel* m_panel = nullptr;
    MainMenu* m_menu = nullptr;
    PictureFrame* m_pictureFrame = nullptr;
    ThumbnailFrame* m_thumbnailFrame = nullptr;
    QPushButton* m_fillButton = nullptr;
    QPushButton* m_makeButton = nullptr;
    // The contact typed in last: every redraw prints it into the box.
    EntryForm* m_entryForm = nullptr;
    ImportCommands* m_imports = nullptr;
    LiveCards* m_live = nullptr;
    QLabel* m_liveStatus = nullptr;
    QCheckBox* m_fitCheck = nullptr;
    QList<MessageBox> m_untold;
    // While a text is dragged the thumbnail waits; this looks again until the drag is over.
    QTimer m_thumbnailTimer;
    std::optional<bool> m_editorEnabled;
};

} // namespace zavazo
