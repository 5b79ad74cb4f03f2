#include "app/DeveloperOptions.h"

#include "app/MainWindow.h"
#include "design/ProjectFile.h"
#include "files/AtomicSave.h"
#include "files/TextFile.h"

#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdio>

namespace zavazo {

namespace {

const char* const kItemNames[] = { "Call", "Nombres", "Domicilio", "Otro" };

// Waits for the window's first paint; what follows runs once that paint has reached the
// screen (the flush comes right after the paint, in the same pass of the event loop).
class FirstPaintWatcher : public QObject {
public:
    explicit FirstPaintWatcher(MainWindow& window)
        : QObject(&window)
        , m_window(window)
    {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &m_window && event->type() == QEvent::Paint) {
            m_window.removeEventFilter(this);
            QTimer::singleShot(0, this, [] {
                const auto now = std::chrono::system_clock::now().time_since_epoch();
                std::printf("first-paint %lld\n",
                    static_cast<long long>(
                        std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }
        return false;
    }

private:
    MainWindow& m_window;
};

// Writes the geometry once the window has first painted, and again whenever anything the
// program shows has painted, appeared or gone since: a test driving the program sees its
// dialogs, menus and message boxes as they come. One write per pass of the event loop, and
// none when nothing moved, so a drag's many repaints cost little.
class GeometryWriter : public QObject {
public:
    GeometryWriter(MainWindow& window, QString file)
        : QObject(&window)
        , m_window(window)
        , m_file(std::move(file))
    {
        qApp->installEventFilter(this);
    }

    ~GeometryWriter() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (m_pending || !watched->isWidgetType()
            || (type != QEvent::Paint && type != QEvent::Show && type != QEvent::Hide))
            return false;
        if (type == QEvent::Paint)
            m_painted = true;
        if (m_painted) {
            m_pending = true;
            QTimer::singleShot(0, this, [this] { write(); });
        }
        return false;
    }

private:
    void write()
    {
        m_pending = false;
        const QString text = DescribeGeometry(m_window);
        if (text == m_written)
            return;
        QString error;
        if (SaveFileAtomically(m_file, text.toUtf8(), SaveMode::Durable, &error))
            m_written = text;
        else
            std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
    }

    MainWindow& m_window;
    QString m_file;
    QString m_written;
    bool m_painted = false;
    bool m_pending = false;
};

} // namespace

DeveloperOptions DeveloperOptions::fromEnvironment()
{
    DeveloperOptions options;
    options.openProject = qEnvironmentVariable("ZAVAZO_OPEN_PROJECT");
    options.geometryFile = qEnvironmentVariable("ZAVAZO_DEBUG_GEOMETRY");
    options.dumpFile = qEnvironmentVariable("ZAVAZO_DEBUG_DUMP");
    options.benchFirstPaint = qEnvironmentVariableIntValue("ZAVAZO_BENCH_FIRST_PAINT") != 0;
    return options;
}

void InstallDeveloperOptions(
    const DeveloperOptions& options, MainWindow& window, Platform& platform)
{
    if (options.benchFirstPaint)
        new FirstPaintWatcher(window);
    if (!options.geometryFile.isEmpty())
        new GeometryWriter(window, options.geometryFile);
    if (!options.dumpFile.isEmpty()) {
        QObject::connect(&window, &MainWindow::quitting, &window, [&window, &platform, options] {
            SaveProject(window.document().design(), options.dumpFile, platform);
        });
    }
}

QString DescribeGeometry(MainWindow& window)
{
    QString text;
    const auto line = [&text](const QString& name, const QRectF& rect) {
        text += QStringLiteral("%1 %2 %3 %4 %5\n")
                    .arg(name)
                    .arg(rect.x())
                    .arg(rect.y())
                    .arg(rect.width())
                    .arg(rect.height());
    };
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        const QString name = widget->objectName();
        if (name.isEmpty() || name.startsWith(u"qt_") || !widget->isVisible())
            continue;
        line(name, QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()));
    }
    // Menu titles and the entries of an open menu, by their actions' names.
    const auto actions = [&line](QWidget* owner, const auto& geometryOf) {
        for (QAction* action : owner->actions()) {
            if (!action->objectName().isEmpty() && !action->isSeparator())
                line(QStringLiteral("menu:") + action->objectName(),
                    QRect(owner->mapToGlobal(geometryOf(action).topLeft()),
                        geometryOf(action).size()));
        }
    };
    if (QMenuBar* bar = window.menuBar(); bar->isVisible())
        actions(bar, [bar](QAction* action) { return bar->actionGeometry(action); });
    for (QMenu* menu : window.findChildren<QMenu*>()) {
        if (menu->isVisible())
            actions(menu, [menu](QAction* action) { return menu->actionGeometry(action); });
    }
    // What an open message box says, on one line.
    for (QMessageBox* box : window.findChildren<QMessageBox*>()) {
        if (box->isVisible())
            text += QStringLiteral("message ") + box->text().simplified() + u'\n';
    }
    for (ItemKind item : kItemKinds) {
        line(QStringLiteral("text:") + QString::fromLatin1(kItemNames[static_cast<int>(item)]),
            window.renderer().textRect(item));
    }
    return text;
}

} // namespace zavazo
