#include "editor/PreviewRenderer.h"

#include "render/CardSurface.h"

#include <QFileInfo>

namespace zavazo {

DesignRenderer::Result PreviewRenderer::RedrawDesign(const QslDesign& design, bool swl)
{
    const QString& path = design.imagePath();
    if (path.isEmpty()) {
        forget();
        return m_renderer.RedrawDesign(design, swl);
    }
    const QFileInfo file(path);
    if (!file.isFile()) {
        // The renderer's own read gives the failure its usual number and text.
        forget();
        return m_renderer.RedrawDesign(design, swl);
    }
    const qint64 size = file.size();
    const QDateTime modified = file.lastModified();
    if (m_background.isNull() || path != m_path || size != m_size || modified != m_modified) {
        forget();
        DesignRenderer::Failure failure;
        QImage background = CardSurface::readPicture(path, &failure.description, &failure.number);
        if (background.isNull())
            return { failure, {} };
        m_background = std::move(background);
        m_path = path;
        m_size = size;
        m_modified = modified;
    }
    return m_renderer.RedrawDesign(design, m_background, swl);
}

void PreviewRenderer::forget()
{
    m_background = QImage();
    m_path.clear();
    m_size = -1;
    m_modified = QDateTime();
}

} // namespace zavazo
