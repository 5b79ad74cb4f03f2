#pragma once

#include <QString>

namespace zavazo {

class DesignDocument;
class DesignRenderer;
class Platform;
class PreviewRenderer;

// What the window's redraw came to: whether the card was drawn on its picture, and the
// failure to tell the user ("" when nothing failed, or when it has been told already).
struct WindowRedraw {
    bool drawn = false;
    QString failure;
    // The picture was read with damage and drawn as far as it could be read; told once.
    QString warning;
};

// The preview's redraw: the document's design drawn with its SWL title. A failure never
// changes the design: the window says what failed in one error box (the failure's text,
// "Error:" and its number; for a picture that cannot be read, which picture first), once
// until a redraw succeeds, and the card shows what could be drawn (for a missing picture,
// the design on the placeholder). The batch and the request draw through the same renderer
// and report their own failures.
WindowRedraw RedrawForWindow(DesignDocument& document, PreviewRenderer& preview);
// The same, with the failure told at once in an error box. True when the card was drawn on
// its picture.
bool RedrawForWindow(DesignDocument& document, PreviewRenderer& preview, Platform& platform);
// The same through a renderer that reads the picture on every redraw, as the window did before
// it kept the picture: no placeholder, and every failure told.
bool RedrawForWindow(DesignDocument& document, DesignRenderer& renderer, Platform& platform);

} // namespace zavazo
