#include "app/Headless.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace zavazo {

namespace {

QtMessageHandler g_previousHandler = nullptr;

void quietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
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
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    g_previousHandler = qInstallMessageHandler(quietHandler);
}

} // namespace zavazo
