/*
 * The list window of an imported log. It shows a table of the log's contacts, filtered by call
 * and, for ADIF, by pending status, with a selection over the filtered rows. Three commands act on
 * that selection: cards written to "Salida", cards printed to a PDF, and cards mailed through the
 * outbox. The rows the selection gives are used as indices into m_entries. While a batch runs,
 * m_busy disables the commands and blocks closing and rejecting, and Esc becomes a stop request
 * that the batch's abort callback reads and clears.
 */
#include "app/LogListWindow.h"

#include "app/PrintPdf.h"
#include "editor/DesignDocument.h"
#include "mail/MailDelivery.h"
#include "mail/PasswordStore.h"
#include "platform/Platform.h"
#include "qso/PrintCards.h"
#include "render/DesignRenderer.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>

namespace zavazo {

namespace {

// Progress shown more often than this is not seen, and 10 000 repaints would slow the batch.
constexpr qint64 kProgressIntervalMs = 50;

QPushButton* MakeButton(const QString& caption, const char* name, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    // Enter in the list must not start a batch.
    button->setAutoDefault(false);
    return button;
}

} // namespace

// m_jobs is the ideal thread count, and never less than 1.
LogListWindow::LogListWindow(LogKind kind, LogEntries entries, const LogListInfo& info,
    DesignDocument& document, DesignRenderer& renderer, Platform& platform,
    const ProgramFolder& folder, QWidget* parent)
    : QDialog(parent)
    , m_kind(kind)
    , m_entries(std::move(entries))
    , m_document(document)
    , m_renderer(renderer)
    , m_platform(platform)
    , m_folder(folder)
    , m_jobs(std::max(1, QThread::idealThreadCount()))
{
    setObjectName(kind == LogKind::Adif ? QStringLiteral("Form5") : QStringLiteral("Form6"));
    setWindowTitle(info.caption);

    // The table model reads m_entries and the filter model shows it. The selection works on the
    // filtered rows, and the view is given the selection's model below instead of its own.
    m_table = new LogTableModel(kind, m_entries, this);
    m_shown = new LogFilterModel(m_table, this);
    m_selection = std::make_unique<LogSelection>(m_shown);

    m_countFrame = new QGroupBox(this);
    m_countFrame->setObjectName(QStringLiteral("Cuenta"));
    m_filter = new QLineEdit(m_countFrame);
    m_filter->setObjectName(QStringLiteral("Filtro"));
    m_filter->setPlaceholderText(QStringLiteral("Buscar Call ..."));
    m_filter->setAccessibleName(QStringLiteral("Buscar Call"));
    m_filter->setClearButtonEnabled(true);
    // Each change of the typed text copies the current filter and replaces only its call, so the
    // pending choice is kept.
    connect(m_filter, &QLineEdit::textChanged, this, [this](const QString& text) {
        LogListFilter filter = m_shown->filter();
        filter.call = text;
        m_shown->setFilter(filter);
    });

    // A Cabrillo log does not say which cards went out: the choice is off there.
    m_pendingOnly = new QCheckBox(QStringLiteral("Sólo pendientes"), m_countFrame);
    m_pendingOnly->setObjectName(QStringLiteral("SoloPendientes"));
    m_pendingOnly->setAccessibleName(m_pendingOnly->text());
    m_pendingOnly->setToolTip(kind == LogKind::Adif
            ? QStringLiteral("Sólo los QSOs cuya QSL aún se debe (QSL_SENT distinto de Y)")
            : QStringLiteral("Un log Cabrillo no tiene QSL_SENT"));
    m_pendingOnly->setEnabled(kind == LogKind::Adif);
    // The toggle replaces only the pending flag, so the call typed in the filter is kept.
    connect(m_pendingOnly, &QCheckBox::toggled, this, [this](bool pending) {
        LogListFilter filter = m_shown->filter();
        filter.pendingOnly = pending;
        m_shown->setFilter(filter);
    });

    m_list = new QTableView(m_countFrame);
    m_list->setObjectName(QStringLiteral("Lista"));
    m_list->setAccessibleName(QStringLiteral("QSOs"));
    m_list->setModel(m_shown);
    m_list->setSelectionModel(m_selection->selectionModel());
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setWordWrap(false);
    m_list->setShowGrid(false);
    m_list->setAlternatingRowColors(true);
    // Rows of one height and columns sized once: a view that measured its cells would read
    // every contact of a long log.
    QHeaderView* rows = m_list->verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    // Every row is the font's line height plus 6 pixels.
    rows->setDefaultSectionSize(m_list->fontMetrics().height() + 6);
    QHeaderView* columns = m_list->horizontalHeader();
    const int digit = m_list->fontMetrics().horizontalAdvance(u'0');
    // Column widths are given in digits of '0', plus 16 pixels each. With a 7-pixel digit, the
    // first column is 7 × 11 + 16 = 93 pixels wide.
    constexpr int kColumnDigits[kLogColumnCount] = { 11, 11, 6, 7, 7, 5, 12 };
    for (int column = 0; column < kLogColumnCount; ++column)
        columns->resizeSection(column, digit * kColumnDigits[column] + 16);
    columns->setStretchLastSection(true);
    columns->setHighlightSections(false);
    // The log's own order until a heading is clicked; a third click brings it back.
    columns->setSortIndicatorClearable(true);
    // Column -1 means no sort indicator, so the rows start in the log's order.
    columns->setSortIndicator(-1, Qt::AscendingOrder);
    m_list->setSortingEnabled(true);
    int width = 0;
    for (int column = 0; column < kLogColumnCount; ++column)
        width += columns->sectionSize(column);
    // The minimum width is the sum of the sized columns plus 24 pixels. The minimum height fits 12
    // rows.
    m_list->setMinimumWidth(width + 24);
    m_list->setMinimumHeight(rows->defaultSectionSize() * 12);
    // The filter sends a bare Esc pressed in the list to escapePressed (see eventFilter).
    m_list->installEventFilter(this);
    auto* frameLayout = new QVBoxLayout(m_countFrame);
    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(m_filter, 1);
    filterRow->addWidget(m_pendingOnly);
    frameLayout->addLayout(filterRow);
    frameLayout->addWidget(m_list);

    m_makeButton = MakeButton(QStringLiteral("¡Hacer QSLs!"), "HacerQSLs", this);
    m_allButton = MakeButton(QStringLiteral("Seleccionar todo"), "SelectarTodo", this);
    m_noneButton = MakeButton(QStringLiteral("Deseleccionar todo"), "DesSelectarTodo", this);
    m_invertButton = MakeButton(QStringLiteral("Invertir Selección"), "InvertirSeleccion", this);
    m_printButton = MakeButton(QStringLiteral("Imprimir (PDF) ..."), "ImprimirPDF", this);
    m_emailButton = MakeButton(QStringLiteral("Enviar por e-mail"), "EnviarEmail", this);
    connect(m_makeButton, &QPushButton::clicked, this, &LogListWindow::makeCards);
    connect(m_printButton, &QPushButton::clicked, this, &LogListWindow::printCards);
    connect(m_emailButton, &QPushButton::clicked, this, &LogListWindow::sendByEmail);
    connect(m_allButton, &QPushButton::clicked, this, [this] { m_selection->selectAll(); });
    connect(m_noneButton, &QPushButton::clicked, this, [this] { m_selection->selectNone(); });
    connect(m_invertButton, &QPushButton::clicked, this, [this] { m_selection->invert(); });
    connect(m_selection->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        &LogListWindow::updateCount);
    // The filter hides rows and takes their selection with them.
    connect(m_shown, &QAbstractItemModel::layoutChanged, this, &LogListWindow::updateCount);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("Progreso"));
    // The range is 0..1 until a batch sets the real count, so the bar starts empty.
    m_progress->setRange(0, 1);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    m_progressText = new QLabel(this);
    m_progressText->setObjectName(QStringLiteral("TextoProgreso"));
    m_progressText->setTextFormat(Qt::PlainText);
    m_summary = new QLabel(info.summary, this);
    m_summary->setObjectName(QStringLiteral("Resumen"));
    m_summary->setTextFormat(Qt::PlainText);
    m_summary->setWordWrap(true);
    // The summary line is shown only when reading the log produced one.
    m_summary->setVisible(!info.summary.isEmpty());

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_makeButton);
    buttons->addWidget(m_emailButton);
    buttons->addSpacing(12);
    buttons->addWidget(m_allButton);
    buttons->addWidget(m_noneButton);
    buttons->addWidget(m_invertButton);
    buttons->addStretch();
    buttons->addWidget(m_printButton);

    auto* upper = new QHBoxLayout;
    upper->addWidget(m_countFrame, 1);
    upper->addLayout(buttons);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(upper, 1);
    layout->addWidget(m_summary);
    layout->addWidget(m_progress);
    layout->addWidget(m_progressText);

    // The frame title shows the selection caption from the start.
    updateCount();
}

LogListWindow::~LogListWindow()
{
    // The view lets go of the selection model before the controller that owns it goes.
    delete m_list;
}

void LogListWindow::updateCount()
{
    // The caption comes from LogSelection. It is refreshed on selection changes and on filter
    // layout changes.
    m_countFrame->setTitle(m_selection->caption());
}

void LogListWindow::setCommandsEnabled(bool enabled)
{
    for (QPushButton* button :
        { m_makeButton, m_allButton, m_noneButton, m_invertButton, m_printButton, m_emailButton })
        button->setEnabled(enabled);
    m_filter->setEnabled(enabled);
    // The pending box comes back on only for ADIF, as at construction.
    m_pendingOnly->setEnabled(enabled && m_kind == LogKind::Adif);
}

void LogListWindow::showProgress(int position, const QString& fileName)
{
    // The value is capped at the bar's maximum, while the text still shows the position as given.
    m_progress->setValue(std::min(position, m_progress->maximum()));
    // The cards of a PDF are not left in "Salida".
    m_progressText->setText(QString::number(position)
        + (m_printing ? QStringLiteral(" ") : QStringLiteral(" Salida/")) + fileName);
}

void LogListWindow::makeCards()
{
    runBatch(false);
}

void LogListWindow::printCards()
{
    runBatch(true);
}

std::vector<int> LogListWindow::selectedRowsOrWarn()
{
    std::vector<int> rows = m_selection->selectedRows();
    if (rows.empty())
        m_platform.warn(QStringLiteral("¡Seleccione al menos un QSO!"));
    return rows;
}

// Collects the selected entries and runs them through RunBatch, or RunBatchToPdf, inside this call
// with the progress and abort callbacks. Afterwards it restores the commands and reports the
// result. A call while busy, with an empty selection, or with the PDF choice cancelled returns
// without doing anything.
void LogListWindow::runBatch(bool toPdf)
{
    if (m_busy)
        return;
    const std::vector<int> rows = selectedRowsOrWarn();
    if (rows.empty())
        return;
    std::optional<PdfTarget> pdf;
    if (toPdf) {
        pdf = ChoosePdfTarget(m_platform, m_folder.outputFolder(), QStringLiteral("QSLs.pdf"));
        if (!pdf)
            return;
    }
    // The chosen entries keep the order in which selectedRows gives their indices.
    LogEntries chosen;
    for (int row : rows)
        chosen.push_back(m_entries[static_cast<std::size_t>(row)]);

    setCommandsEnabled(false);
    m_busy = true;
    m_printing = toPdf;
    m_abortRequested = false;
    QString lastName;
    // The bar counts cards, as the progress it is given does: with several contacts a card
    // there are fewer of them than of contacts.
    const BatchCards cards(chosen, m_document.design().boxOptions().contactsPerCard);
    // The range is at least 1, so a batch with no cards still has a valid range.
    m_progress->setRange(0, std::max(1, static_cast<int>(cards.size())));
    m_progress->setValue(0);
    m_progressText->clear();
    m_platform.setBusyPointer(true);

    BatchOptions options;
    options.outputFolder = m_folder.outputFolder();
    // The folder is made at start-up; one removed since would fail every card.
    QDir().mkpath(options.outputFolder);
    options.jobs = m_jobs;
    options.swl = m_document.swlMode();
    // lastPosition and lastName keep the latest progress even when the throttle did not show it,
    // so the final state can be shown after the batch.
    int lastPosition = 0;
    m_sinceProgress.invalidate();
    // The lambda captures locals by reference, so it may only be called before runBatch returns.
    options.progress = [&](int position, const QString& fileName) {
        lastName = fileName;
        lastPosition = position;
        // The first call always shows progress. Later calls show it only once 50 ms have passed
        // since the last shown one.
        if (!m_sinceProgress.isValid() || m_sinceProgress.elapsed() >= kProgressIntervalMs) {
            showProgress(position, fileName);
            m_sinceProgress.start();
        }
    };
    options.abortRequested = [this] {
        // Asking clears the request: a No lets the batch go on until the next Esc.
        const bool requested = m_abortRequested;
        m_abortRequested = false;
        return requested;
    };

    PrintResult printed;
    if (pdf) {
        printed = RunBatchToPdf(m_document.design(), m_renderer, chosen, m_kind, m_platform,
            std::move(options), { pdf->path, pdf->layout, false });
    } else {
        printed.batch
            = RunBatch(m_document.design(), m_renderer, chosen, m_kind, m_platform, options);
    }
    const BatchResult& result = printed.batch;

    // Shows the final position, which the 50 ms throttle may have skipped.
    if (lastPosition > 0)
        showProgress(lastPosition, lastName);
    setCommandsEnabled(true);
    m_busy = false;
    m_abortRequested = false;
    m_platform.setBusyPointer(false);

    // The cards of a PDF were made in a folder that is gone.
    if (result.made > 0 && !pdf)
        emit lastCardMade(result.lastCardPath);
    if (!result.redrawFailure.isEmpty())
        m_platform.error(result.redrawFailure);
    // hideList closes the list as rejected and skips every report that follows.
    if (result.hideList) {
        QDialog::done(QDialog::Rejected);
        return;
    }
    // A stopped batch reports nothing more.
    if (result.stopped)
        return;
    QString report = result.finalReport();
    if (!result.syncError.isEmpty())
        report += QStringLiteral("\r\n") + result.syncError;
    // A card that could not be written is a warning, not a plain report.
    if (result.failed != 0 || !result.syncError.isEmpty())
        m_platform.warn(report);
    else if (!pdf)
        m_platform.inform(report);
    // An aborted PDF batch tells the user that no PDF was written. The PDF outcome is reported
    // only when the PDF was written or failed with a reason.
    if (pdf && result.aborted)
        m_platform.inform(QStringLiteral("Proceso abortado: no se escribió el PDF"));
    if (pdf && (printed.pdfWritten || !printed.pdfError.isEmpty()))
        ReportPdf(m_platform, pdf->path, printed.pdfWritten, printed.pdfError);
}

// Queues cards for the selected contacts in the outbox and delivers them inside this call, showing
// progress between sends. Incomplete mail settings send the user to the mail configuration before
// anything is queued.
void LogListWindow::sendByEmail()
{
    if (m_busy)
        return;
    const std::vector<int> rows = selectedRowsOrWarn();
    if (rows.empty())
        return;
    const MailSettings settings = LoadMailSettings(MailSettingsFile(m_folder));
    if (const QString problem = MailSettingsProblem(settings); !problem.isEmpty()) {
        m_platform.warn(
            problem + QStringLiteral("\r\nConfigure el correo en Archivo > Correo ..."));
        return;
    }
    const QString password = StoredPassword(m_folder, settings.user, settings.host);
    Outbox outbox;
    QString error;
    if (!outbox.open(m_folder.file(OutboxFileName()), &error)) {
        m_platform.error(error);
        return;
    }
    LogEntries chosen;
    for (int row : rows)
        chosen.push_back(m_entries[static_cast<std::size_t>(row)]);
    const QString folder = m_folder.outputFolder();
    const QString stationCall = m_document.design().item(ItemKind::Call).text;
    // The chosen contacts go on cards as "Hacer QSLs!" puts them.
    const int perCard = m_document.design().boxOptions().contactsPerCard;
    // The first queuing passes false. If it reports cards already sent and the user answers Yes,
    // the queuing runs again with true to resend them.
    MailQueueResult queued
        = QueueLogCards(outbox, chosen, m_kind, folder, stationCall, settings.from, false, perCard);
    if (queued.error.isEmpty() && queued.alreadySent > 0
        && m_platform.ask(queued.alreadySent == 1
                   ? QStringLiteral("1 ya se envió. ¿Reenviarla?")
                   : QStringLiteral("%1 ya se enviaron. ¿Reenviarlas?").arg(queued.alreadySent))
            == Answer::Yes) {
        queued = QueueLogCards(
            outbox, chosen, m_kind, folder, stationCall, settings.from, true, perCard);
    }
    if (!queued.error.isEmpty()) {
        m_platform.error(queued.error);
        return;
    }

    setCommandsEnabled(false);
    m_busy = true;
    m_abortRequested = false;
    // The range is at least 1, so zero queued cards still give a valid range. The progress
    // callback later resets the maximum to the total that delivery reports.
    m_progress->setRange(0, std::max(1, queued.queued));
    m_progress->setValue(0);
    m_progressText->clear();
    m_platform.setBusyPointer(true);
    DeliveryOptions options;
    options.perMinute = settings.perMinute;
    // Each step calls processPendingEvents, which repaints the bar and lets an Esc reach
    // escapePressed while sending goes on.
    options.progress = [this](int done, int total, const QString& call) {
        m_progress->setMaximum(std::max(1, total));
        m_progress->setValue(std::min(done, total));
        m_progressText->setText(QStringLiteral("%1/%2 %3").arg(done).arg(total).arg(call));
        m_platform.processPendingEvents();
    };
    // Delivery polls this callback. Pending events run first so an Esc can set the flag. The flag
    // is cleared before asking, so a No lets sending go on until the next Esc.
    options.abortRequested = [this] {
        m_platform.processPendingEvents();
        if (!m_abortRequested)
            return false;
        m_abortRequested = false;
        return m_platform.ask(QStringLiteral("¿Aborta el envío?")) == Answer::Yes;
    };
    SmtpSender sender(ServerFrom(settings, password));
    const DeliveryResult delivered = DeliverQueued(outbox, sender, settings, options);
    setCommandsEnabled(true);
    m_busy = false;
    m_abortRequested = false;
    m_platform.setBusyPointer(false);

    QString report = DeliverySummary(queued, delivered);
    QString adif;
    if (!ReportSentCards(outbox, folder, &adif, &error))
        report += QStringLiteral("\r\nNo se pudo escribir el ADIF de las enviadas: ") + error;
    else if (!adif.isEmpty())
        report += QStringLiteral("\r\nPara el logger: ") + adif;
    // Normalizes line ends: every \n becomes \r\n, then any \r\r\n becomes \r\n again. For
    // example, "a\r\nb" becomes "a\r\r\nb" and then "a\r\nb".
    report.replace(u'\n', QStringLiteral("\r\n"));
    report.replace(QStringLiteral("\r\r\n"), QStringLiteral("\r\n"));
    // Only a delivery with no stop reason, no rejection and no bad address is reported as
    // information; anything else is shown as a warning.
    const bool clean = delivered.stopReason.isEmpty() && delivered.rejections.isEmpty()
        && queued.badAddresses.isEmpty();
    if (clean)
        m_platform.inform(report);
    else
        m_platform.warn(report);
}

// The stop request is only a flag; the batch's abortRequested callback is what reads and clears
// it.
void LogListWindow::escapePressed()
{
    // Esc stops a batch (after asking) and closes an idle list.
    if (m_busy)
        m_abortRequested = true;
    else
        reject();
}

void LogListWindow::keyPressEvent(QKeyEvent* event)
{
    // Only a bare Esc is taken here; with modifiers the key goes to QDialog's own handling.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        escapePressed();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool LogListWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The list has the keyboard most of the time; its Esc belongs to the window.
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            escapePressed();
            // Returning true keeps the list from handling this Esc itself.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// While busy, rejecting does nothing, so the window stays open until the batch ends.
void LogListWindow::reject()
{
    if (!m_busy)
        QDialog::reject();
}

void LogListWindow::closeEvent(QCloseEvent* event)
{
    // A close request made while a batch runs is ignored.
    if (m_busy) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

} // namespace zavazo
