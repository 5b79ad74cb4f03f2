#include "app/Headless.h"

#include "app/DisplayCheck.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <csignal>

namespace zavazo {

namespace {

QtMessageHandler g_previousHandler = nullptr;

void QuietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // Without a desktop session (cron, a service, root in a console) Qt says so once per
    // run; the programs never need a runtime folder.
    if (type == QtWarningMsg && message.startsWith(u"QStandardPaths: XDG_RUNTIME_DIR"))
        return;
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

} // namespace

void PrepareHeadlessRun()
{
    // A platform the user set for the desktop (xcb, wayland) would end the run when no
    // display answers, and this run never shows anything on one.
    if (!IsHeadlessPlatform(qgetenv("QT_QPA_PLATFORM")))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    g_previousHandler = qInstallMessageHandler(QuietHandler);
    // Under a file size limit (ulimit -f) a card too large for it is a failed save with its
    // reason, not a program killed halfway through a batch.
    std::signal(SIGXFSZ, SIG_IGN);
}

} // namespace zavazo
