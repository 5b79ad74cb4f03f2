#pragma once

#include <QByteArray>

namespace zavazo {

// Whether a window could be shown now: the platform asked for (the QT_QPA_PLATFORM the user
// set, empty for Qt's choice) is not a headless one and an X or Wayland display answers.
// A DISPLAY that names a server that is not there counts as no display: making the
// application on it would end the program before it could say why.
bool DisplayReachable(const QByteArray& requestedPlatform);

// True for a platform that needs no display (offscreen, minimal), with or without options.
bool IsHeadlessPlatform(const QByteArray& platform);

// For a window after a headless start: when a display answers, QT_QPA_PLATFORM goes back to
// what the user asked for (Wayland when the user asked for nothing and only a Wayland
// display answers) and the result is true; otherwise nothing changes.
bool PrepareWindowPlatform(const QByteArray& requestedPlatform);

} // namespace zavazo
