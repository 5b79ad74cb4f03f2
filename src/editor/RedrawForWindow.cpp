#include "editor/RedrawForWindow.h"

#include "editor/DesignDocument.h"
#include "editor/PreviewRenderer.h"
#include "platform/Platform.h"
#include "render/DesignRenderer.h"

namespace zavazo {

namespace {

bool reportFailure(
    const DesignRenderer::Result& drawn, DesignDocument& document, Platform& platform)
{
    if (drawn.ok())
        return true;
    document.resetDesign();
    platform.showMessage({ drawn.failure->message(), MessageIcon::Critical });
    return false;
}

} // namespace

bool RedrawForWindow(DesignDocument& document, DesignRenderer& renderer, Platform& platform)
{
    return reportFailure(
        renderer.RedrawDesign(document.design(), document.swlMode()), document, platform);
}

bool RedrawForWindow(DesignDocument& document, PreviewRenderer& preview, Platform& platform)
{
    return reportFailure(
        preview.RedrawDesign(document.design(), document.swlMode()), document, platform);
}

} // namespace zavazo
