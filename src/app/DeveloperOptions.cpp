#include "app/DeveloperOptions.h"

#include "app/MainWindow.h"
#include "design/ProjectFile.h"
#include "files/TextFile.h"

#include <QCoreApplication>
#include <QEvent>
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
    FirstPaintWatcher(MainWindow& window, DeveloperOptions options)
        : QObject(&window)
        , m_window(window)
        , m_options(std::move(options))
    {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &m_window && event->type() == QEvent::Paint) {
            m_window.removeEventFilter(this);
            QTimer::singleShot(0, this, [this] { painted(); });
        }
        return false;
    }

private:
    void painted()
    {
        if (m_options.benchFirstPaint) {
            const auto now = std::chrono::system_clock::now().time_since_epoch();
            std::printf("first-paint %lld\n",
                static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
            std::fflush(stdout);
        }
        if (!m_options.geometryFile.isEmpty()) {
            QString error;
            if (!writeFileAtomically(
                    m_options.geometryFile, DescribeGeometry(m_window).toUtf8(), &error))
                std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
        }
        if (m_options.benchFirstPaint)
            QCoreApplication::exit(0);
    }

    MainWindow& m_window;
    DeveloperOptions m_options;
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
    if (options.benchFirstPaint || !options.geometryFile.isEmpty())
        new FirstPaintWatcher(window, options);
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
    for (ItemKind item : kItemKinds) {
        line(QStringLiteral("text:") + QString::fromLatin1(kItemNames[static_cast<int>(item)]),
            window.renderer().textRect(item));
    }
    return text;
}

} // namespace zavazo
