#pragma once

#include <QDateTime>
#include <QImage>
#include <QString>

#include "render/DesignRenderer.h"

namespace zavazo {

// The window's redraw with the background kept decoded: typing and dragging redraw the card
// on every keystroke and mouse move, and decoding the JPEG each time would be most of the
// work. The picture is read again when ImagePath changes or the file's size or time stamp
// does, and a file that has gone fails the redraw as a fresh read would.
class PreviewRenderer {
public:
    explicit PreviewRenderer(DesignRenderer& renderer)
        : m_renderer(renderer)
    {
    }

    DesignRenderer& renderer() { return m_renderer; }

    // DesignRenderer::RedrawDesign(design, swl), from the kept picture when it is current.
    DesignRenderer::Result RedrawDesign(const QslDesign& design, bool swl = false);

    // Lets the kept picture go; the next redraw reads the file.
    void forget();

private:
    DesignRenderer& m_renderer;
    QString m_path;
    qint64 m_size = -1;
    QDateTime m_modified;
    QImage m_background;
};

} // namespace zavazo
