/*
 * Turns a design redraw into what the window tells the user. The two-argument overload draws
 * through the preview and only builds the texts. The Platform overload taking a PreviewRenderer
 * shows those texts. The one taking a DesignRenderer shows every failure at once.
 */
#include "editor/RedrawForWindow.h"

#include "editor/DesignDocument.h"
#include "editor/PreviewRenderer.h"
#include "platform/Platform.h"
#include "render/DesignRenderer.h"

namespace zavazo {

WindowRedraw RedrawForWindow(DesignDocument& document, PreviewRenderer& preview)
{
    const DesignRenderer::Result drawn
        = preview.RedrawDesign(document.design(), document.swlMode());
    if (drawn.ok())
        return { true, {}, drawn.warning };
    QString message = drawn.failure->message();
    // With the placeholder shown, the picture's own text comes first, then CR LF and the failure's
    // message.
    if (preview.showsPlaceholder())
        message = drawn.failure->pictureText(document.design().imagePath()) + QStringLiteral("\r\n")
            + message;
    // The failure stays empty when isNewFailure does not accept this message, so a repeated
    // failure is not shown again.
    return { false, preview.isNewFailure(message) ? message : QString(), {} };
}

bool RedrawForWindow(DesignDocument& document, PreviewRenderer& preview, Platform& platform)
{
    const WindowRedraw drawn = RedrawForWindow(document, preview);
    if (!drawn.failure.isEmpty())
        platform.showMessage({ drawn.failure, MessageIcon::Critical });
    if (!drawn.warning.isEmpty())
        platform.warn(drawn.warning);
    return drawn.drawn;
}

bool RedrawForWindow(DesignDocument& document, DesignRenderer& renderer, Platform& platform)
{
    // This renderer also takes the design's contacts per card.
    const DesignRenderer::Result drawn = renderer.RedrawDesign(
        document.design(), document.swlMode(), document.design().boxOptions().contactsPerCard);
    if (!drawn.ok())
        platform.showMessage({ drawn.failure->message(), MessageIcon::Critical });
    return drawn.ok();
}

} // namespace zavazo
