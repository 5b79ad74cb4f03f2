#pragma once

namespace zavazo {

class DesignDocument;
class DesignRenderer;
class Platform;
class PreviewRenderer;

// The preview's redraw: the document's design drawn with its SWL title. On a failure the
// window does what the program has always done: one error box with the failure's text,
// "Error:" and its number, then the default design back in the document (which disables
// the editor, since the picture is gone). The batch and the request draw through the same
// renderer but never reset anything. True when the card was drawn.
bool RedrawForWindow(DesignDocument& document, DesignRenderer& renderer, Platform& platform);
// The same through the window's preview, which keeps the background decoded between redraws.
bool RedrawForWindow(DesignDocument& document, PreviewRenderer& preview, Platform& platform);

} // namespace zavazo
