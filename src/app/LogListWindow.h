#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

#include "app/LogSelection.h"
#include "app/LogTableModel.h"
#include "files/ProgramFolder.h"
#include "qso/BatchEngine.h"
#include "qso/LogEntry.h"

class QGroupBox;
class QLabel;
class QCheckBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableView;

namespace zavazo {

class DesignDocument;
class DesignRenderer;
class Platform;

// What the import tells the list window besides the entries.
struct LogListInfo {
    // "Logger: " + program + " con " + count + " QSOs" (LoggerCaption).
    QString caption;
    // One line on what the reader did with the file; nothing is shown when empty.
    QString summary;
};

// The list of an imported log ("Form5" for ADIF, "Form6" for Cabrillo): a table of the
// contacts that sorts on a heading's click and narrows to the calls typed in the filter box.
// The user selects contacts and "¡Hacer QSLs!" makes their cards into "Salida" with the
// current design, showing progress. Esc closes the idle window and, during the batch, asks
// whether to stop; the window cannot be closed while cards are being made.
class LogListWindow : public QDialog {
    Q_OBJECT

public:
    LogListWindow(LogKind kind, LogEntries entries, const LogListInfo& info,
        DesignDocument& document, DesignRenderer& renderer, Platform& platform,
        const ProgramFolder& folder, QWidget* parent = nullptr);
    ~LogListWindow() override;

    LogKind kind() const { return m_kind; }
    LogSelection& selection() { return *m_selection; }
    bool busy() const { return m_busy; }
    // Cards made at a time; the number of cores unless set.
    void setJobs(int jobs) { m_jobs = jobs; }

    // The rows shown: the filter and the sort of the table.
    LogFilterModel& shownRows() { return *m_shown; }

    // "¡Hacer QSLs!": the cards of the selected contacts, in log order. Returns when the
    // batch is over; the window's events are handled meanwhile.
    void makeCards();
    // "Imprimir (PDF) ...": the cards of the selected contacts made afresh (none is left in
    // "Salida") and laid out in one PDF, in log order, where and as the user chooses.
    void printCards();
    // "Enviar por e-mail": the cards already made of the selected contacts go to their
    // addresses through the outbox, with progress, Esc and a summary at the end.
    void sendByEmail();

signals:
    // After a batch that wrote cards: the last one written, for the preview.
    void lastCardMade(const QString& path);

public slots:
    // Closing is refused while cards are being made.
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The selected rows in log order; none (and the user told so) when nothing is selected.
    std::vector<int> selectedRowsOrWarn();
    // The batch behind both buttons; `toPdf` asks for a PDF and makes the cards for it only.
    void runBatch(bool toPdf);
    void escapePressed();
    void updateCount();
    void setCommandsEnabled(bool enabled);
    void showProgress(int position, const QString& fileName);

    LogKind m_kind;
    LogEntries m_entries;
    DesignDocument& m_document;
    DesignRenderer& m_renderer;
    Platform& m_platform;
    ProgramFolder m_folder;
    int m_jobs;

    LogTableModel* m_table = nullptr;
    LogFilterModel* m_shown = nullptr;
    std::unique_ptr<LogSelection> m_selection;
    QGroupBox* m_countFrame = nullptr;
    QLineEdit* m_filter = nullptr;
    QCheckBox* m_pendingOnly = nullptr;
    QTableView* m_list = nullptr;
    QPushButton* m_makeButton = nullptr;
    QPushButton* m_allButton = nullptr;
    QPushButton* m_noneButton = nullptr;
    QPushButton* m_invertButton = nullptr;
    QPushButton* m_printButton = nullptr;
    QPushButton* m_emailButton = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_progressText = nullptr;
    QLabel* m_summary = nullptr;

    bool m_busy = false;
    // The batch running makes the cards of a PDF.
    bool m_printing = false;
    bool m_abortRequested = false;
    // The progress shown is at most this old, so a long batch spends its time on cards.
    QElapsedTimer m_sinceProgress;
};

} // namespace zavazo
