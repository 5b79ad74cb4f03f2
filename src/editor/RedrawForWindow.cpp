#include "editor/RedrawForWindow.h"

#include "editor/DesignDocument.h"
#include "platform/Platform.h"
#include "render/DesignRenderer.h"

namespace zavazo {

bool RedrawForWindow(DesignDocument& document, DesignRenderer& renderer, Platform& platform)
{
    const DesignRenderer::Result drawn
        = renderer.RedrawDesign(document.design(), document.swlMode());
    if (drawn.ok())
        return true;
    document.resetDesign();
    platform.showMessage({drawn.failure->message(), MessageIcon::Critical});
    return false;
}

} // namespace zavazo
