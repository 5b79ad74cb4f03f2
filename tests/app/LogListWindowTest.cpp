/*
 * Tests the window that lists a log's contacts and makes their cards, reached through
 * ImportCommands for ADIF and Cabrillo files or built directly from a list of entries. Each test's
 * fixture gives a design document with a drawn background and the call N0CALL, a renderer, a
 * scripted platform that answers file dialogs and questions from queues and records every message,
 * and a temporary program folder whose "Salida" folder receives the cards. A test either imports a
 * file through the queued dialog or constructs the window itself, then drives it with clicks, keys
 * and selection calls and checks the count caption, the table, the messages and the files written.
 * EventPlatform lets a test act in the middle of a batch, because the batch hands control back
 * through processPendingEvents.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

#include "TestSupport.h"
#include "app/DemoFolder.h"
#include "app/ImportCommands.h"
#include "app/LogListWindow.h"
#include "app/Settings.h"
#include "editor/DesignDocument.h"
#include "platform/ScriptedPlatform.h"
#include "qso/AdifReader.h"
#include "qso/CabrilloReader.h"
#include "render/DesignRenderer.h"

using namespace zavazo;
using namespace zavazo::test;

namespace {

// The scripted user, who can also act while the batch lets the window's events run.
class EventPlatform : public ScriptedPlatform {
public:
    // Runs the scripted base first, then counts the call and passes the 1-based count to the hook.
    // The Qt events are processed last, so any click or key the hook sends reaches the window in
    // the same turn.
    void processPendingEvents() override
    {
        ScriptedPlatform::processPendingEvents();
        ++m_calls;
        if (m_onEvents)
            m_onEvents(m_calls);
        QCoreApplication::processEvents();
    }
    // Setting a hook restarts the count at 0, so call numbers are relative to the hook; an empty
    // function turns the hook off, since the call checks it before use.
    void onEvents(std::function<void(int call)> hook)
    {
        m_calls = 0;
        m_onEvents = std::move(hook);
    }

private:
    std::function<void(int)> m_onEvents;
    int m_calls = 0;
};

// An ADIF log of `count` contacts of N0CALL, each with a call of its own.
QByteArray GeneratedAdif(int count, const QString& stationCall = QStringLiteral("N0CALL"))
{
    // The header ends at EOH; each record follows on its own CRLF line.
    QByteArray text = "<PROGRAMID:6>Prueba<EOH>\r\n";
    for (int i = 0; i < count; ++i) {
        // The index is zero-padded to four digits, e.g. i = 12 gives "EA2X0012", so card names
        // sort in log order.
        const QByteArray call
            = QStringLiteral("EA%1X%2").arg(i % 10).arg(i, 4, 10, QChar(u'0')).toLatin1();
        QByteArray station;
        // An empty station call leaves out the STATION_CALLSIGN field altogether rather than
        // writing it with length 0.
        if (!stationCall.isEmpty())
            station = "<STATION_CALLSIGN:" + QByteArray::number(stationCall.size()) + '>'
                + stationCall.toLatin1() + ' ';
        text += station + "<CALL:" + QByteArray::number(call.size()) + '>' + call
            + " <QSO_DATE:8>20240101 <TIME_ON:4>1200 <MODE:3>SSB <BAND:3>20M <RST_SENT:2>59 "
              "<EOR>\r\n";
    }
    return text;
}

// Each test gets a fresh program folder, design and settings; m_commands is declared last because
// it takes references to all the members before it.
class LogListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString picture = m_home.path("Fondos/fondo.jpg");
        // The background must exist on disk before the design points at it, or the cards would
        // have nothing to draw on.
        ASSERT_TRUE(DrawDemoBackground(450, 300).save(picture, "JPEG", 90));
        QslDesign design;
        design.setImagePath(picture);
        // N0CALL matches the station call of GeneratedAdif's default, so those logs pass the
        // station check.
        design.item(ItemKind::Call).text = "N0CALL";
        design.setBox(BoxScheme::Celeste);
        m_document.load(design, "prueba");
        // Folders that do not exist make it visible whether a dialog started from the remembered
        // folder and whether the import replaced it.
        m_settings.lastAdifFolder = "/ninguna";
        m_settings.lastCabrilloFolder = "/otra";
    }

    void setDesignCall(const QString& call) { m_document.setItemText(ItemKind::Call, call); }

    // The list an ADIF import of `bytes` shows, through the file dialog.
    std::unique_ptr<LogListWindow> importAdif(
        const QByteArray& bytes, const QString& name = "log.adi")
    {
        const QString path = m_home.path("logs/" + name);
        QDir().mkpath(m_home.path("logs"));
        WriteBytes(path, bytes);
        // The queued answer is what the next file dialog returns, so prepareAdifList reads this
        // file.
        m_platform.queueFile({ true, path, name });
        return m_commands.prepareAdifList();
    }

    template <typename T> T* child(QWidget& window, const char* name)
    {
        T* found = window.findChild<T*>(QString::fromLatin1(name));
        // A missing child is reported but nullptr is still returned, and callers dereference it,
        // so the test then crashes rather than fails.
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    void click(QWidget& window, const char* button)
    {
        QTest::mouseClick(child<QPushButton>(window, button), Qt::LeftButton);
    }
    QString countCaption(QWidget& window) { return child<QGroupBox>(window, "Cuenta")->title(); }
    QStringList written() const
    {
        // Sorted by name and with hidden files, so a leftover temporary file would show up in the
        // comparison.
        return QDir(m_home.folder().outputFolder())
            .entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    TempProgramFolder m_home;
    DesignDocument m_document;
    DesignRenderer m_renderer;
    EventPlatform m_platform;
    Settings m_settings;
    ImportCommands m_commands { m_document, m_renderer, m_platform, m_home.folder(), m_settings,
        nullptr };
};

TEST_F(LogListTest, AdifImportThroughTheDialogShowsTheLogsCaptionAndEntries)
{
    setDesignCall("EA1ZZ");
    const QByteArray original = ReadBytes(DataPath("adif/records/input.adi"));
    ASSERT_FALSE(original.isEmpty());
    const auto list = importAdif(original, "input.adi");
    ASSERT_NE(list, nullptr);

    // Exactly one file dialog, opened at the remembered folder; accepting it stores the log's
    // folder.
    ASSERT_EQ(m_platform.fileRequests().size(), 1u);
    EXPECT_EQ(m_platform.fileRequests()[0].initialFolder, "/ninguna");
    EXPECT_EQ(m_settings.lastAdifFolder, m_home.path("logs"));
    // The log has bare LF line ends: it is read as it is and left untouched.
    ASSERT_TRUE(HasBareLineFeed(original));
    // The file's bytes must be identical after the import.
    EXPECT_EQ(ReadBytes(m_home.path("logs/input.adi")), original);

    const AdifLog log = ReadAdif(original);
    EXPECT_EQ(list->objectName(), "Form5");
    EXPECT_EQ(list->windowTitle(), AdifCaption(log));
    EXPECT_TRUE(list->windowTitle().startsWith("Logger: LOGGER con "));
    const QTableView* view = child<QTableView>(*list, "Lista");
    // One table row per log entry, in log order.
    ASSERT_EQ(view->model()->rowCount(), qsizetype(log.entries.size()));
    EXPECT_EQ(view->model()->index(0, 0).data().toString(), log.entries[0][LogField::Call]);
    EXPECT_EQ(
        countCaption(*list), QStringLiteral("%1 QSOs · 0 seleccionados").arg(log.entries.size()));
    EXPECT_TRUE(m_platform.messages().empty());
    // What the reading did with the file stands under the list, the LF line ends once.
    const QLabel* summary = child<QLabel>(*list, "Resumen");
    // The summary line is the reader's summary plus the line-end note, so the note appears once.
    EXPECT_EQ(summary->text(),
        ImportSummaryLine(log) + " · fin de línea LF: leído sin modificar el archivo");
    EXPECT_FALSE(summary->text().isEmpty());
    EXPECT_FALSE(summary->isHidden());
}

// Earlier versions rewrote a log with bare LF line ends through a hidden file beside it; a
// kill during that rewrite left the file there. The import removes it, and nothing else.
TEST_F(LogListTest, AdifImportRemovesTheLeftoverOfAnEarlierRewriteBesideTheLog)
{
    setDesignCall("EA1ZZ");
    // The leftover is 64 KiB to show that size does not keep it; the second hidden file has
    // another name shape and must survive.
    const QString leftover = m_home.path("logs/.zavazo.4194305.k2j");
    const QString others = m_home.path("logs/.zavazo-otro");
    QDir().mkpath(m_home.path("logs"));
    WriteBytes(leftover, QByteArray(1 << 16, 'x'));
    WriteBytes(others, "x");
    // The station call EA1ZZ matches the design, so the import gets past the station check and
    // reaches the cleanup.
    ASSERT_NE(importAdif(GeneratedAdif(3, "EA1ZZ")), nullptr);
    EXPECT_FALSE(QFileInfo::exists(leftover));
    EXPECT_TRUE(QFileInfo::exists(others));
}

TEST_F(LogListTest, AdifImportStopsOnCancelAndOnAnotherStationsLog)
{
    // No file is queued, so the prepare step ends with nullptr, leaving the remembered folder
    // unchanged and showing no message.
    EXPECT_EQ(m_commands.prepareAdifList(), nullptr);
    EXPECT_EQ(m_settings.lastAdifFolder, "/ninguna");
    EXPECT_TRUE(m_platform.messages().empty());

    // The log's station EA9XX differs from the design's N0CALL, so the list is refused with an
    // exclamation box.
    EXPECT_EQ(importAdif(GeneratedAdif(3, "EA9XX")), nullptr);
    EXPECT_EQ(m_platform.messageTexts(),
        QStringList({ "¡El ADIF parece ser de EA9XX y la QSL en el editor es de N0CALL!" }));
    EXPECT_EQ(m_platform.messages()[0].icon, MessageIcon::Exclamation);
    // The folder is remembered even when the log is refused.
    EXPECT_EQ(m_settings.lastAdifFolder, m_home.path("logs"));
}

TEST_F(LogListTest, CabrilloImportShowsItsListOrTheErrorBox)
{
    setDesignCall("EA1ABC");
    const QString path = DataPath("cabrillo/layouts/input.log");
    m_platform.queueFile({ true, path, "input.log" });
    const auto list = m_commands.prepareCabrilloList();
    ASSERT_NE(list, nullptr);
    // The Cabrillo import keeps its own remembered folder, separate from the ADIF one.
    EXPECT_EQ(m_platform.fileRequests()[0].initialFolder, "/otra");
    EXPECT_EQ(m_settings.lastCabrilloFolder, QFileInfo(path).absolutePath());
    const CabrilloLog log = ReadCabrillo(ReadBytes(path));
    EXPECT_EQ(list->objectName(), "Form6");
    EXPECT_EQ(list->windowTitle(), CabrilloCaption(log));
    EXPECT_EQ(
        child<QTableView>(*list, "Lista")->model()->rowCount(), qsizetype(log.entries.size()));

    const QString faulty = DataPath("cabrillo/faulty/input.log");
    m_platform.queueFile({ true, faulty, "input.log" });
    // A faulty log gives no list and one critical box whose text comes from the same reader, so
    // the test does not hard-code the error details.
    EXPECT_EQ(m_commands.prepareCabrilloList(), nullptr);
    ASSERT_EQ(m_platform.messages().size(), 1u);
    EXPECT_EQ(m_platform.messages()[0].text, CabrilloErrorMessage(ReadCabrillo(ReadBytes(faulty))));
    EXPECT_TRUE(m_platform.messages()[0].text.startsWith(
        "¡Parece haber un error en algún QSO del Cabrillo!"));
    EXPECT_EQ(m_platform.messages()[0].icon, MessageIcon::Critical);
}

TEST_F(LogListTest, SelectionCommandsAndClicksKeepTheCount)
{
    const auto list = importAdif(GeneratedAdif(5));
    ASSERT_NE(list, nullptr);
    list->show();
    QTableView* view = child<QTableView>(*list, "Lista");

    // All five selected, then inverted to none.
    click(*list, "SelectarTodo");
    EXPECT_EQ(countCaption(*list), "5 QSOs · 5 seleccionados");
    click(*list, "InvertirSeleccion");
    EXPECT_EQ(countCaption(*list), "5 QSOs · 0 seleccionados");

    // Ctrl-clicks add rows 1 and 3 without clearing each other; inverting then leaves 0, 2 and 4.
    for (int row : { 1, 3 }) {
        const QRect rect = view->visualRect(view->model()->index(row, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, rect.center());
    }
    EXPECT_EQ(countCaption(*list), "5 QSOs · 2 seleccionados");
    click(*list, "InvertirSeleccion");
    EXPECT_EQ(countCaption(*list), "5 QSOs · 3 seleccionados");
    EXPECT_EQ(list->selection().selectedRows(), (std::vector<int> { 0, 2, 4 }));
    click(*list, "DesSelectarTodo");
    EXPECT_EQ(countCaption(*list), "5 QSOs · 0 seleccionados");

    // With nothing selected the command only warns and writes no file.
    click(*list, "HacerQSLs");
    EXPECT_EQ(m_platform.messageTexts(), QStringList({ "¡Seleccione al menos un QSO!" }));
    EXPECT_EQ(m_platform.messages()[0].icon, MessageIcon::Exclamation);
    EXPECT_TRUE(written().isEmpty());

    // Esc with no batch running closes the list, from the table as from the window.
    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_FALSE(list->isVisible());
    list->show();
    QTest::keyClick(child<QLineEdit>(*list, "Filtro"), Qt::Key_Escape);
    EXPECT_FALSE(list->isVisible());
}

// Five contacts whose calls, dates, times and bands sort each in another order.
std::vector<LogEntry> MixedContacts()
{
    // K3DDD has no band but a frequency of 7.074, from which the table shows 40m, and a six-digit
    // time shown as 23:59.
    struct Row {
        const char *call, *date, *time, *band, *frequency;
    };
    static constexpr Row kRows[] = {
        { "EA1AAA", "20240301", "1200", "20M", "" },
        { "DL2BBB", "20240115", "0900", "160m", "" },
        { "EA1CCC", "20240301", "0800", "70CM", "" },
        { "K3DDD", "20231231", "235930", "", "7.074" },
        { "F5EEE", "20240301", "1200", "2m", "" },
    };
    std::vector<LogEntry> entries;
    for (const Row& row : kRows) {
        LogEntry entry;
        entry[LogField::StationCall] = "N0CALL";
        entry[LogField::Call] = row.call;
        entry[LogField::Date] = row.date;
        entry[LogField::Time] = row.time;
        entry[LogField::Band] = row.band;
        entry[LogField::Frequency] = row.frequency;
        entry[LogField::Mode] = "SSB";
        entries.push_back(entry);
    }
    return entries;
}

// The calls in the order the table shows them.
QStringList ShownCalls(const QTableView& view)
{
    // Reads column 0 through the view's model, so it follows the sort and filter order rather than
    // the log's.
    QStringList calls;
    for (int row = 0; row < view.model()->rowCount(); ++row)
        calls << view.model()->index(row, 0).data().toString();
    return calls;
}

TEST_F(LogListTest, TheTableShowsTheContactsAndSortsOnAHeadingsClick)
{
    // Built directly with a caption of its own, bypassing the import and its checks.
    LogListWindow list(LogKind::Adif, MixedContacts(), { "Logger: X con 5 QSOs", {} }, m_document,
        m_renderer, m_platform, m_home.folder());
    list.show();
    auto* view = child<QTableView>(list, "Lista");
    const QAbstractItemModel& model = *view->model();
    QStringList headings;
    for (int column = 0; column < model.columnCount(); ++column)
        headings << model.headerData(column, Qt::Horizontal).toString();
    EXPECT_EQ(
        headings, QStringList({ "Call", "Fecha", "UTC", "Banda", "Modo", "RST", "Satélite" }));
    // The fourth contact: the date and time as a person reads them, the band from the
    // frequency.
    EXPECT_EQ(model.index(3, 1).data().toString(), "31/12/2023");
    EXPECT_EQ(model.index(3, 2).data().toString(), "23:59");
    EXPECT_EQ(model.index(3, 3).data().toString(), "40m");
    const QStringList logOrder = { "EA1AAA", "DL2BBB", "EA1CCC", "K3DDD", "F5EEE" };
    EXPECT_EQ(ShownCalls(*view), logOrder);

    // A click on "Call" sorts up, the next down, the third gives back the log's order.
    QHeaderView* header = view->horizontalHeader();
    // Clicks the middle of a heading section so the header sees a click on that column.
    const auto clickHeading = [&](int column) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                header->height() / 2));
    };
    // The third click returns to the unsorted log order rather than sorting up again.
    clickHeading(0);
    EXPECT_EQ(ShownCalls(*view), QStringList({ "DL2BBB", "EA1AAA", "EA1CCC", "F5EEE", "K3DDD" }));
    clickHeading(0);
    EXPECT_EQ(ShownCalls(*view), QStringList({ "K3DDD", "F5EEE", "EA1CCC", "EA1AAA", "DL2BBB" }));
    clickHeading(0);
    EXPECT_EQ(ShownCalls(*view), logOrder);

    // Dates with their times, times, and bands from the longest wave to the shortest;
    // contacts that sort alike keep the log's order either way.
    const struct {
        int column;
        Qt::SortOrder order;
        QStringList calls;
    } cases[] = {
        { 1, Qt::AscendingOrder, { "K3DDD", "DL2BBB", "EA1CCC", "EA1AAA", "F5EEE" } },
        { 1, Qt::DescendingOrder, { "EA1AAA", "F5EEE", "EA1CCC", "DL2BBB", "K3DDD" } },
        { 2, Qt::AscendingOrder, { "EA1CCC", "DL2BBB", "EA1AAA", "F5EEE", "K3DDD" } },
        { 3, Qt::AscendingOrder, { "DL2BBB", "K3DDD", "EA1AAA", "F5EEE", "EA1CCC" } },
    };
    // Date up: K3DDD (2023-12-31), DL2BBB (2024-01-15), then 2024-03-01 by time: EA1CCC 0800, then
    // EA1AAA and F5EEE tied at 1200 in log order; down keeps that tie in log order too. Band up
    // runs 160m, 40m, 20M, 2m, 70CM.
    for (const auto& sorted : cases) {
        SCOPED_TRACE(sorted.column);
        view->sortByColumn(sorted.column, sorted.order);
        EXPECT_EQ(ShownCalls(*view), sorted.calls);
    }

    // Sorted by call downwards, the cards are still made in the log's order: the last one
    // made is that of the last selected contact of the log.
    list.setJobs(1);
    // Sorted down by call the view shows K3DDD, F5EEE, EA1CCC, EA1AAA, DL2BBB, so view rows 1 and
    // 3 are F5EEE and EA1AAA, which are log rows 4 and 0.
    view->sortByColumn(0, Qt::DescendingOrder);
    QSignalSpy lastCard(&list, &LogListWindow::lastCardMade);
    for (int row : { 1, 3 })
        view->selectionModel()->select(
            model.index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(list.selection().selectedRows(), (std::vector<int> { 0, 4 }));
    click(list, "HacerQSLs");
    // The batch goes in log order, so F5EEE's card is last and is the one the signal carries,
    // once.
    EXPECT_EQ(written(), QStringList({ "EA1AAA_20240301.jpg", "F5EEE_20240301.jpg" }));
    ASSERT_EQ(lastCard.count(), 1);
    EXPECT_TRUE(lastCard[0][0].toString().endsWith("/F5EEE_20240301.jpg"));
}

// The filter box narrows the table by call; the selection commands act on the rows shown,
// and a row the filter hides is no longer selected, so no card is made for it unseen.
TEST_F(LogListTest, TheFilterNarrowsByCallAndTheCommandsActOnWhatIsShown)
{
    LogListWindow list(LogKind::Adif, MixedContacts(), { "Logger: X con 5 QSOs", {} }, m_document,
        m_renderer, m_platform, m_home.folder());
    list.show();
    auto* view = child<QTableView>(list, "Lista");
    auto* filter = child<QLineEdit>(list, "Filtro");

    // "ea1" matches EA1AAA and EA1CCC regardless of case; the caption then reads shown "de" total.
    QTest::keyClicks(filter, "ea1");
    EXPECT_EQ(ShownCalls(*view), QStringList({ "EA1AAA", "EA1CCC" }));
    EXPECT_EQ(countCaption(list), "2 de 5 QSOs · 0 seleccionados");
    // Select all selects only the two rows shown, log rows 0 and 2, and invert clears just those.
    click(list, "SelectarTodo");
    EXPECT_EQ(countCaption(list), "2 de 5 QSOs · 2 seleccionados");
    EXPECT_EQ(list.selection().selectedRows(), (std::vector<int> { 0, 2 }));
    click(list, "InvertirSeleccion");
    EXPECT_EQ(countCaption(list), "2 de 5 QSOs · 0 seleccionados");

    filter->clear();
    click(list, "SelectarTodo");
    EXPECT_EQ(countCaption(list), "5 QSOs · 5 seleccionados");
    // The spaces are trimmed; with EA1CCC alone shown, the four hidden rows lose their selection,
    // so the caption says 1.
    filter->setText(" ccc ");
    EXPECT_EQ(countCaption(list), "1 de 5 QSOs · 1 seleccionado");
    filter->setText("ZZZ");
    // With nothing shown, invert has no rows to act on and selects nothing; clearing the filter
    // then shows that the earlier selection was not restored.
    EXPECT_EQ(countCaption(list), "0 de 5 QSOs · 0 seleccionados");
    click(list, "InvertirSeleccion");
    EXPECT_TRUE(list.selection().selectedRows().empty());
    filter->clear();
    EXPECT_EQ(countCaption(list), "5 QSOs · 0 seleccionados");
    // Selecting by log row also updates the caption, with the singular "seleccionado".
    list.selection().setSelected(3, true);
    EXPECT_EQ(countCaption(list), "5 QSOs · 1 seleccionado");

    // When the first two figures are equal the caption has no "de" part, and one QSO is singular.
    EXPECT_EQ(LogSelection::countCaption(1, 1, 0), "1 QSO · 0 seleccionados");
    EXPECT_EQ(LogSelection::countCaption(438, 438, 12), "438 QSOs · 12 seleccionados");
}

// "Sólo pendientes" keeps the contacts whose card is still owed (QSL_SENT not Y) together with
// the call filter; a Cabrillo log cannot tell, so the choice is off there. The window's batch
// puts the design's contacts per card on one card per station.
TEST_F(LogListTest, PendingOnlyNarrowsAnAdifListAndCardsHoldSeveralContacts)
{
    LogEntries entries;
    // Pending means QSL_SENT is not Y in either case: rows 1, 2 and 3 ("N", empty, "R") stay, rows
    // 0 and 4 go.
    const char* const sent[] = { "Y", "N", "", "R", "y" };
    const char* const calls[] = { "EA1AAA", "EA1AAA", "EA2BBB", "EA1AAA", "EA2BBB" };
    for (int i = 0; i < 5; ++i) {
        LogEntry entry;
        entry[LogField::StationCall] = "N0CALL";
        entry[LogField::Call] = calls[i];
        entry[LogField::Date] = "20240101";
        entry[LogField::Time] = QStringLiteral("12%1").arg(i, 2, 10, QChar(u'0'));
        entry[LogField::QslSent] = sent[i];
        entries.push_back(entry);
    }
    LogListWindow list(LogKind::Adif, entries, { "Logger: X con 5 QSOs", {} }, m_document,
        m_renderer, m_platform, m_home.folder());
    list.show();
    auto* pending = child<QCheckBox>(list, "SoloPendientes");
    ASSERT_TRUE(pending->isEnabled());
    EXPECT_FALSE(pending->isChecked());
    // The click lands at x = 6, on the check box's indicator, so it toggles the box.
    QTest::mouseClick(pending, Qt::LeftButton, {}, QPoint(6, pending->height() / 2));
    EXPECT_EQ(countCaption(list), "3 de 5 QSOs · 0 seleccionados");
    child<QLineEdit>(list, "Filtro")->setText("ea1");
    // Pending and the call filter combine: of rows 1, 2 and 3 only 1 and 3 are EA1AAA.
    EXPECT_EQ(countCaption(list), "2 de 5 QSOs · 0 seleccionados");
    child<QLineEdit>(list, "Filtro")->clear();

    BoxOptions options;
    // Six contacts per card let EA1AAA's two pending contacts share one card, so 3 contacts give 2
    // cards.
    options.contactsPerCard = 6;
    m_document.setBoxOptions(options);
    // Select all while only pending rows are shown selects those 3, not all 5.
    click(list, "SelectarTodo");
    click(list, "HacerQSLs");
    EXPECT_EQ(m_platform.messageTexts(), QStringList({ "Se hicieron 2 QSLs (3 QSOs)" }));
    EXPECT_EQ(written(), QStringList({ "EA1AAA_20240101.jpg", "EA2BBB_20240101.jpg" }));
    // The bar counts the cards, and ends full.
    const QProgressBar* progress = child<QProgressBar>(list, "Progreso");
    // The bar counts cards, 2, not the 3 contacts.
    EXPECT_EQ(progress->maximum(), 2);
    EXPECT_EQ(progress->value(), 2);

    LogListWindow cabrillo(LogKind::Cabrillo, entries, { "Logger: X con 5 QSOs", {} }, m_document,
        m_renderer, m_platform, m_home.folder());
    // A Cabrillo window has no QSL_SENT to go by, so the check box is disabled and unchecked.
    EXPECT_FALSE(child<QCheckBox>(cabrillo, "SoloPendientes")->isEnabled());
    EXPECT_FALSE(child<QCheckBox>(cabrillo, "SoloPendientes")->isChecked());
}

// A Cabrillo log ends its rows with the sent exchange, and shows the band of the frequency.
TEST_F(LogListTest, ACabrilloTableEndsWithTheExchange)
{
    LogEntry entry;
    entry[LogField::Call] = "EA1ABC";
    entry[LogField::Frequency] = "14.025";
    entry[LogField::SentExchange] = "001 MD";
    entry[LogField::ContestName] = "CQ-WW-CW";
    LogListWindow list(LogKind::Cabrillo, { entry }, { "Logger: X con 1 QSO", {} }, m_document,
        m_renderer, m_platform, m_home.folder());
    const QAbstractItemModel& model = *child<QTableView>(list, "Lista")->model();
    EXPECT_EQ(model.headerData(6, Qt::Horizontal).toString(), "Intercambio");
    EXPECT_EQ(model.index(0, 6).data().toString(), "001 MD");
    // 14.025 MHz is shown as the 20m band, and column 6 holds the exchange instead of the
    // satellite.
    EXPECT_EQ(model.index(0, 3).data().toString(), "20m");
    EXPECT_EQ(countCaption(list), "1 QSO · 0 seleccionados");
}

TEST_F(LogListTest, TheSelectedContactsGetTheirCardsInListOrder)
{
    const auto list = importAdif(GeneratedAdif(5));
    ASSERT_NE(list, nullptr);
    list->setJobs(1);
    list->show();
    QSignalSpy lastCard(list.get(), &LogListWindow::lastCardMade);
    // Selected as 3 then 1; cards still come in log order, so EA3X0003 is last.
    list->selection().setSelected(3, true);
    list->selection().setSelected(1, true);
    EXPECT_EQ(countCaption(*list), "5 QSOs · 2 seleccionados");

    bool busyMeanwhile = false;
    bool buttonsEnabledMeanwhile = true;
    // Runs at every event turn during the batch; buttonsEnabledMeanwhile starts true and is ANDed,
    // so any turn with a disabled button leaves it false.
    m_platform.onEvents([&](int) {
        busyMeanwhile = m_platform.busy() && list->busy();
        for (const char* name :
            { "HacerQSLs", "SelectarTodo", "DesSelectarTodo", "InvertirSeleccion" })
            buttonsEnabledMeanwhile
                = buttonsEnabledMeanwhile && child<QPushButton>(*list, name)->isEnabled();
    });
    click(*list, "HacerQSLs");

    EXPECT_EQ(written(), QStringList({ "EA1X0001_20240101.jpg", "EA3X0003_20240101.jpg" }));
    EXPECT_TRUE(busyMeanwhile);
    EXPECT_FALSE(buttonsEnabledMeanwhile);
    EXPECT_FALSE(m_platform.busy());
    EXPECT_FALSE(list->busy());
    EXPECT_TRUE(child<QPushButton>(*list, "HacerQSLs")->isEnabled());
    const QProgressBar* progress = child<QProgressBar>(*list, "Progreso");
    EXPECT_EQ(progress->maximum(), 2);
    EXPECT_EQ(progress->value(), 2);
    // The label holds the count and the card's path under the program folder.
    EXPECT_EQ(child<QLabel>(*list, "TextoProgreso")->text(), "2 Salida/EA3X0003_20240101.jpg");
    ASSERT_EQ(m_platform.messages().size(), 1u);
    EXPECT_EQ(m_platform.messages()[0].text, "Se hicieron 2 QSLs");
    EXPECT_EQ(m_platform.messages()[0].icon, MessageIcon::Information);
    ASSERT_EQ(lastCard.count(), 1);
    // The signal carries the full path of the last card, once, after the batch.
    EXPECT_EQ(lastCard[0][0].toString(), m_home.folder().outputFolder() + "/EA3X0003_20240101.jpg");
    EXPECT_TRUE(list->isVisible());
}

// "Imprimir (PDF) ...": the layout is the file type chosen, a name gets ".pdf", an existing
// file is asked about, the cards go into the PDF and not into "Salida", and Yes opens it.
TEST_F(LogListTest, PrintMakesAPdfOfTheSelectedContactsAndOffersToOpenIt)
{
    const auto list = importAdif(GeneratedAdif(5));
    ASSERT_NE(list, nullptr);
    // Two workers make the PDF's cards.
    list->setJobs(2);
    list->show();
    list->selection().setSelected(3, true);
    list->selection().setSelected(1, true);
    // Clears the recorded messages and dialogs so the checks below see only the print command's.
    m_platform.clear();
    WriteBytes(m_home.path("viejo.pdf"), "PDF viejo");
    // "viejo" gets ".pdf" added, which names an existing file, so the overwrite question comes; No
    // sends the user back to the dialog, where "nuevo.pdf" is chosen and Yes opens it.
    m_platform.queueFile({ true, m_home.path("viejo"), "viejo", 2 });
    m_platform.queueAnswer(Answer::No);
    m_platform.queueFile({ true, m_home.path("nuevo.pdf"), "nuevo.pdf", 2 });
    m_platform.queueAnswer(Answer::Yes);
    click(*list, "ImprimirPDF");

    EXPECT_EQ(m_platform.messageTexts(),
        QStringList({ m_home.path("viejo.pdf") + " ya existe, ¿sobregraba?",
            "¡PDF nuevo.pdf guardado!\n\n¿Desea verlo?" }));
    // Refusing to overwrite leaves the old file's bytes as they were.
    EXPECT_EQ(ReadBytes(m_home.path("viejo.pdf")), "PDF viejo");
    EXPECT_EQ(m_platform.openedPaths(), QStringList({ m_home.path("nuevo.pdf") }));
    EXPECT_TRUE(written().isEmpty());
    EXPECT_FALSE(child<QLabel>(*list, "TextoProgreso")->text().contains("Salida"));
    ASSERT_EQ(m_platform.fileRequests().size(), 2u);
    // The first print dialog opens at the output folder, although no card is written there.
    EXPECT_EQ(m_platform.fileRequests()[0].initialFolder, m_home.folder().outputFolder());
    EXPECT_TRUE(child<QPushButton>(*list, "ImprimirPDF")->isEnabled());
    EXPECT_FALSE(m_platform.busy());
    const QByteArray pdf = ReadBytes(m_home.path("nuevo.pdf"));
    EXPECT_TRUE(pdf.startsWith("%PDF-"));
    // Two cards on one A4 sheet (595 × 842 points).
    EXPECT_EQ(pdf.count("/Subtype /Image"), 2);
    // Both cards sit on a single page whose MediaBox is A4 in points.
    EXPECT_EQ(pdf.count("/Type /Page\n") + pdf.count("/Type /Page "), 1);
    EXPECT_TRUE(pdf.contains("/MediaBox [ 0 0 595.275591 841.889764 ]"));

    // Nothing selected: the same warning as "¡Hacer QSLs!", no dialog.
    m_platform.clear();
    // With nothing selected, printing warns like card making and opens no dialog.
    list->selection().selectNone();
    click(*list, "ImprimirPDF");
    EXPECT_EQ(m_platform.messageTexts(), QStringList({ "¡Seleccione al menos un QSO!" }));
    EXPECT_TRUE(m_platform.fileRequests().empty());
}

TEST_F(LogListTest, EscapeYesStopsTheBatchAndTheReportCountsTheCardsOnDisk)
{
    // Enough contacts that the batch is still running when the hook acts.
    constexpr int kContacts = 300;
    const auto list = importAdif(GeneratedAdif(kContacts));
    ASSERT_NE(list, nullptr);
    list->show();
    QTableView* view = child<QTableView>(*list, "Lista");
    QSignalSpy lastCard(list.get(), &LogListWindow::lastCardMade);
    click(*list, "SelectarTodo");

    bool closedWhileBusy = false;
    bool escaped = false;
    m_platform.onEvents([&](int call) {
        // At turn 20 the batch is running, so the close is refused and the window stays visible.
        if (call == 20) {
            list->close();
            closedWhileBusy = !list->isVisible();
        }
        // Once a card is on the disk, whatever the machine's pace: cards take about a
        // millisecond, and the workers may not have finished one by a given event.
        if (call > 20 && !escaped && !written().isEmpty()) {
            escaped = true;
            QTest::keyClick(view, Qt::Key_Escape);
        }
    });
    // Yes answers the abort question that Escape raises.
    m_platform.queueAnswer(Answer::Yes);
    click(*list, "HacerQSLs");
    // Drops the hook so later event turns do not run it against this test's locals.
    m_platform.onEvents({});

    EXPECT_FALSE(closedWhileBusy);
    const QStringList texts = m_platform.messageTexts();
    ASSERT_EQ(texts.size(), 2) << texts.join(" / ").toStdString();
    EXPECT_EQ(texts[0], "¿Aborta el proceso?");
    EXPECT_EQ(m_platform.messages()[0].buttons, MessageButtons::YesNo);
    EXPECT_EQ(m_platform.messages()[0].defaultButton, Answer::No);
    // The report's count must equal the files on disk: at least 1, fewer than 300, singular text
    // for 1.
    const qsizetype made = written().size();
    EXPECT_GT(made, 0);
    EXPECT_LT(made, kContacts);
    EXPECT_EQ(texts[1],
        made == 1 ? QStringLiteral("Se hizo 1 QSL")
                  : QStringLiteral("Se hicieron %1 QSLs").arg(made));
    ASSERT_EQ(lastCard.count(), 1);
    EXPECT_TRUE(QFileInfo::exists(lastCard[0][0].toString()));
    EXPECT_FALSE(m_platform.busy());

    // Idle again: the window closes.
    EXPECT_TRUE(list->close());
    EXPECT_FALSE(list->isVisible());
}

TEST_F(LogListTest, TheImportShowsTheListModallyAndPassesOnTheLastCard)
{
    const QString path = m_home.path("log.adi");
    WriteBytes(path, GeneratedAdif(3));
    m_platform.queueFile({ true, path, "log.adi" });
    QSignalSpy lastCard(&m_commands, &ImportCommands::lastCardMade);
    bool wasModal = false;
    // The one exec of this test: the list makes its cards and is closed from inside.
    QTimer::singleShot(0, [&] {
        auto* list = qobject_cast<LogListWindow*>(QApplication::activeModalWidget());
        ASSERT_NE(list, nullptr);
        wasModal = list->isModal();
        list->setJobs(1);
        click(*list, "SelectarTodo");
        click(*list, "HacerQSLs");
        // Closing ends the exec so importAdif returns.
        list->close();
    });
    m_commands.importAdif();

    EXPECT_TRUE(wasModal);
    EXPECT_EQ(m_platform.messageTexts(), QStringList({ "Se hicieron 3 QSLs" }));
    ASSERT_EQ(lastCard.count(), 1);
    // The three cards are EA0X0000, EA1X0001 and EA2X0002, so the signal forwarded by
    // ImportCommands names EA2X0002.
    EXPECT_EQ(lastCard[0][0].toString(), m_home.folder().outputFolder() + "/EA2X0002_20240101.jpg");
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(LogListTest, CardsThatCannotBeWrittenAreReportedAsAWarning)
{
    const auto list = importAdif(GeneratedAdif(2));
    ASSERT_NE(list, nullptr);
    list->show();
    QSignalSpy lastCard(list.get(), &LogListWindow::lastCardMade);
    // "Salida" is a file: no card can go into it.
    ASSERT_TRUE(QDir(m_home.folder().outputFolder()).removeRecursively());
    // A plain file where the output folder was makes every card write fail.
    WriteBytes(m_home.folder().outputFolder(), "no es una carpeta");
    click(*list, "SelectarTodo");
    click(*list, "HacerQSLs");

    ASSERT_EQ(m_platform.messages().size(), 1u);
    const MessageBox& box = m_platform.messages()[0];
    EXPECT_EQ(box.icon, MessageIcon::Exclamation);
    // The report keeps the 0 made and the 2 failed, each failure with its path and reason after a
    // CRLF, as a warning.
    EXPECT_TRUE(box.text.startsWith("Se hicieron 0 QSLs\r\n2 no se pudieron guardar: "
        + m_home.folder().outputFolder() + "/EA0X0000_20240101.jpg: "))
        << box.text.toStdString();
    // No card was made, so no last card is signalled and the window is idle again.
    EXPECT_EQ(lastCard.count(), 0);
    EXPECT_FALSE(list->busy());
}

TEST_F(LogListTest, CancelToTheStationCallQuestionHidesTheList)
{
    std::vector<LogEntry> entries(2);
    for (LogEntry& entry : entries) {
        entry[LogField::Call] = "EA1ABC";
        entry[LogField::Date] = "20240101";
        entry[LogField::Time] = "1200";
    }
    // The first contact has no station call and the second has N0CALL, which brings a
    // Yes/No/Cancel question.
    entries[1][LogField::StationCall] = "N0CALL";
    LogListWindow list(LogKind::Adif, entries, { "Logger: X con 2 QSOs", {} }, m_document,
        m_renderer, m_platform, m_home.folder());
    list.show();
    click(list, "SelectarTodo");
    m_platform.queueAnswer(Answer::Cancel);
    click(list, "HacerQSLs");

    // Cancel hides the list and makes no card.
    EXPECT_FALSE(list.isVisible());
    ASSERT_EQ(m_platform.messages().size(), 1u);
    EXPECT_EQ(m_platform.messages()[0].buttons, MessageButtons::YesNoCancel);
    EXPECT_TRUE(written().isEmpty());
}

} // namespace
