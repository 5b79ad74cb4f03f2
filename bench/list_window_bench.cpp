// The list window's batch as the user runs it: every contact of a log selected and
// "Hacer QSLs!" pressed, on the Qt platform (pending events run between cards), offscreen.
// Prints one line of key=value figures:
//   cards, wall_ms, ms_per_card  the batch from the press to the report
//   ui_updates, ui_updates_per_s the progress bar's changes that reached the window
//   event_calls_per_s            how often the batch let the window's events run
// Before the batch, the list itself on the same log (-1 where the window has no such control):
//   open_ms          from handing over the entries to the window shown and painted
//   select_all_ms    "Selectar Todo" with its count
//   sort_ms          a click on the "Call" heading (the log sorted by call), and back
//   filter_ms        "EA1" typed into the filter box, one key at a time, and cleared again
// (sort and filter with every contact selected)
// With ESC_AFTER > 0, Esc is pressed in the list once that many event calls have passed and
// the question is answered Yes:
//   esc_to_question_ms           from the key to "Aborta el proceso?"
//   esc_to_stop_ms               from the key to the end of the batch (queued cards finish)
//
// usage: list_window_bench HOME PROJECT.QSL LOG.adi JOBS [ESC_AFTER]   (JOBS 0: the list alone)

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProgressBar>
#include <QTableView>

#include <cstdio>

#include "app/LogListWindow.h"
#include "design/ProjectFile.h"
#include "editor/DesignDocument.h"
#include "files/ProgramFolder.h"
#include "platform/ConsolePlatform.h"
#include "platform/QtPlatform.h"
#include "qso/AdifReader.h"
#include "render/DesignRenderer.h"
#include "render/Fonts.h"

using namespace zavazo;

namespace {

// The Qt platform with a user who answers Yes at once and can press Esc in the list.
class BenchPlatform : public QtPlatform {
public:
    Answer showMessage(const MessageBox& box) override
    {
        if (box.text == u"Aborta el proceso?" && m_questionNs < 0)
            m_questionNs = m_clock.nsecsElapsed();
        else
            m_report = box.text;
        return box.buttons == MessageButtons::Ok ? Answer::Ok : Answer::Yes;
    }
    void processPendingEvents() override
    {
        ++m_eventCalls;
        if (m_escAfter > 0 && m_eventCalls == m_escAfter && m_list) {
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            m_escNs = m_clock.nsecsElapsed();
            QCoreApplication::sendEvent(m_list, &esc);
        }
        QtPlatform::processPendingEvents();
    }

    QElapsedTimer m_clock;
    QWidget* m_list = nullptr;
    int m_escAfter = 0;
    long long m_eventCalls = 0;
    qint64 m_escNs = -1;
    qint64 m_questionNs = -1;
    QString m_report;
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() < 5) {
        std::fprintf(
            stderr, "usage: list_window_bench HOME PROJECT.QSL LOG.adi JOBS [ESC_AFTER]\n");
        return 2;
    }
    RegisterProgramFonts();
    const ProgramFolder folder(args[1]);
    QDir().mkpath(folder.outputFolder());

    ConsolePlatform console;
    QslDesign design;
    QString error;
    if (LoadProject(design, args[2], folder, console, {}, &error) != LoadResult::Loaded) {
        std::fprintf(stderr, "project: %s\n", error.toUtf8().constData());
        return 1;
    }
    DesignDocument document;
    document.load(design, args[2]);
    AdifImport imported = ImportAdifFile(args[3]);
    if (!imported.error.isEmpty()) {
        std::fprintf(stderr, "log: %s\n", imported.error.toUtf8().constData());
        return 1;
    }

    BenchPlatform platform;
    DesignRenderer renderer;
    QElapsedTimer listClock;
    listClock.start();
    LogListWindow window(LogKind::Adif, std::move(imported.log.entries),
        { AdifCaption(imported.log), {} }, document, renderer, platform, folder);
    window.setJobs(args[4].toInt());
    platform.setOwner(&window);
    platform.m_list = window.findChild<QTableView*>(QStringLiteral("Lista"));
    platform.m_escAfter = args.size() > 5 ? args[5].toInt() : 0;
    long long uiUpdates = 0;
    QObject::connect(window.findChild<QProgressBar*>(QStringLiteral("Progreso")),
        &QProgressBar::valueChanged, [&] { ++uiUpdates; });
    window.show();
    QCoreApplication::processEvents();
    const double openMs = listClock.nsecsElapsed() / 1e6;

    const auto timed = [](auto&& step) {
        QElapsedTimer clock;
        clock.start();
        step();
        QCoreApplication::processEvents();
        return clock.nsecsElapsed() / 1e6;
    };
    // Sorted and filtered with every contact selected: the selection goes along.
    const double selectAllMs = timed([&] { window.selection().selectAll(); });
    double sortMs = -1;
    if (auto* table = window.findChild<QTableView*>(QStringLiteral("Lista"))) {
        sortMs = timed([&] {
            table->sortByColumn(0, Qt::AscendingOrder);
            table->sortByColumn(-1, Qt::AscendingOrder);
        });
    }
    double filterMs = -1;
    if (auto* filter = window.findChild<QLineEdit*>(QStringLiteral("Filtro"))) {
        filterMs = timed([&] {
            for (const char* typed : { "E", "EA", "EA1", "" })
                filter->setText(QString::fromLatin1(typed));
        });
    }
    std::printf("contacts=%d open_ms=%.1f select_all_ms=%.1f sort_ms=%.1f filter_ms=%.1f",
        window.selection().logCount(), openMs, selectAllMs, sortMs, filterMs);
    // JOBS 0: the list alone, no batch.
    if (args[4].toInt() <= 0) {
        std::printf("\n");
        return 0;
    }
    std::printf(" ");
    window.selection().selectAll();

    platform.m_clock.start();
    window.makeCards();
    const qint64 endNs = platform.m_clock.nsecsElapsed();

    const auto cards
        = QDir(folder.outputFolder()).entryList({ QStringLiteral("*.jpg") }, QDir::Files).size();
    const double wallMs = endNs / 1e6;
    std::printf("cards=%lld wall_ms=%.0f ms_per_card=%.3f ui_updates=%lld ui_updates_per_s=%.1f "
                "event_calls_per_s=%.0f",
        static_cast<long long>(cards), wallMs, cards ? wallMs / double(cards) : 0.0, uiUpdates,
        uiUpdates / (wallMs / 1000), platform.m_eventCalls / (wallMs / 1000));
    if (platform.m_escNs >= 0) {
        std::printf(" esc_to_question_ms=%.2f esc_to_stop_ms=%.1f",
            platform.m_questionNs >= 0 ? (platform.m_questionNs - platform.m_escNs) / 1e6 : -1.0,
            (endNs - platform.m_escNs) / 1e6);
    }
    std::printf(" report=\"%s\"\n", platform.m_report.toUtf8().constData());
    return 0;
}
