#include "app/DisplayCheck.h"

#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QString>
#include <QtGlobal>

#include <dlfcn.h>

namespace zavazo {

namespace {

// libxcb is what Qt's own X plugin connects through, so it is there whenever that plugin
// can run; it is loaded only for this check, the program does not link it. A connection
// that answers stays open for the rest of the run: when the only client of a server closes,
// the server resets, and the application connecting right after would be refused.
bool X11Answers()
{
    void* xcb = dlopen("libxcb.so.1", RTLD_LAZY | RTLD_LOCAL);
    if (!xcb)
        return false;
    using Connect = void* (*)(const char*, int*);
    using HasError = int (*)(void*);
    using Disconnect = void (*)(void*);
    const auto connect = reinterpret_cast<Connect>(dlsym(xcb, "xcb_connect"));
    const auto hasError = reinterpret_cast<HasError>(dlsym(xcb, "xcb_connection_has_error"));
    const auto disconnect = reinterpret_cast<Disconnect>(dlsym(xcb, "xcb_disconnect"));
    if (!connect || !hasError || !disconnect) {
        dlclose(xcb);
        return false;
    }
    void* connection = connect(nullptr, nullptr);
    if (connection && hasError(connection) == 0)
        return true;
    if (connection)
        disconnect(connection);
    dlclose(xcb);
    return false;
}

bool WaylandAnswers()
{
    const QString display = qEnvironmentVariable("WAYLAND_DISPLAY");
    const QString socket = QDir::isAbsolutePath(display)
        ? display
        : qEnvironmentVariable("XDG_RUNTIME_DIR") + u'/' + display;
    if (!QFileInfo::exists(socket))
        return false;
    const QDir platforms(
        QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms"));
    return !platforms.entryList({ QStringLiteral("libqwayland*") }, QDir::Files).isEmpty();
}

enum class Display { None, X11, Wayland, Other };

Display ReachableDisplay(const QByteArray& requestedPlatform)
{
    const QByteArray platform = requestedPlatform.trimmed().toLower();
    if (IsHeadlessPlatform(platform))
        return Display::None;
    const bool asksWayland = platform.startsWith("wayland");
    const bool asksX = platform.startsWith("xcb");
    if (!asksWayland && !qEnvironmentVariableIsEmpty("DISPLAY") && X11Answers())
        return Display::X11;
    if (!asksX && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") && WaylandAnswers())
        return Display::Wayland;
    // Any other platform plugin the user named (a framebuffer, VNC) is the user's business.
    if (!platform.isEmpty() && !asksX && !asksWayland)
        return Display::Other;
    return Display::None;
}

} // namespace

bool IsHeadlessPlatform(const QByteArray& platform)
{
    const QByteArray name = platform.trimmed().toLower();
    return name.startsWith("offscreen") || name.startsWith("minimal");
}

bool DisplayReachable(const QByteArray& requestedPlatform)
{
    return ReachableDisplay(requestedPlatform) != Display::None;
}

bool PrepareWindowPlatform(const QByteArray& requestedPlatform)
{
    const Display display = ReachableDisplay(requestedPlatform);
    if (display == Display::None)
        return false;
    if (!requestedPlatform.isEmpty())
        qputenv("QT_QPA_PLATFORM", requestedPlatform);
    else if (display == Display::Wayland)
        qputenv("QT_QPA_PLATFORM", "wayland");
    else
        qunsetenv("QT_QPA_PLATFORM");
    return true;
}

} // namespace zavazo
