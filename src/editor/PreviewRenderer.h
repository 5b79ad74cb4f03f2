#pragma once

#include <QDateTime>
#include <QImage>
#include <QString>

#include "render/DesignRenderer.h"

#include <vector>

namespace zavazo {

// What the preview fills a box of `rows` rows with: the contact of the entry form, then
// sample contacts with the same call, so that the rows show what a card of several contacts
// looks like; with an empty form and several rows, samples alone.
std::vector<CardQso> PreviewContacts(const QsoRecord& current, int rows);

// The window's redraw with the background kept decoded: typing and dragging redraw the card
// on every keystroke and mouse move, and decoding the JPEG each time would be most of the
// work. The picture is read again when ImagePath changes or the file's size or time stamp
// does, and a file that has gone fails the redraw as a fresh read would.
//
// A picture that cannot be read does not leave the window without a card: the design is drawn
// on a plain placeholder that says which picture is missing, so its texts and box can still
// be edited and placed until the picture is chosen again. Such a card is never one to write.
class PreviewRenderer {
public:
    explicit PreviewRenderer(DesignRenderer& renderer)
        : m_renderer(renderer)
    {
    }

    DesignRenderer& renderer() { return m_renderer; }

    // DesignRenderer::RedrawDesign(design, swl), from the kept picture when it is current, with
    // the box rows of the design's contacts per card.
    // When the picture cannot be read the failure comes back and the surface holds the
    // design drawn on the placeholder. A picture read with damage comes back as the result's
    // warning on the redraw that read it, and not on the redraws that reuse it.
    DesignRenderer::Result RedrawDesign(const QslDesign& design, bool swl = false);

    // The last redraw drew on the placeholder: the card shown is not the design's card.
    bool showsPlaceholder() const { return m_placeholder; }

    // Lets the kept picture go; the next redraw reads the file.
    void forget();

    // The window tells a failure once, not on every keystroke that redraws the same
    // broken card: true when `message` differs from the last one told since the last
    // good redraw (or forget), and remembers it.
    bool isNewFailure(const QString& message);
    // A project read afresh tells its failure again.
    void forgetToldFailure();

    // The card shown in place of a picture that cannot be read, at the size of the usual
    // background (1600 x 1000).
    static QImage placeholderPicture(const QString& text);

private:
    DesignRenderer& m_renderer;
    QString m_path;
    qint64 m_size = -1;
    QDateTime m_modified;
    QImage m_background;
    bool m_placeholder = false;
    QString m_toldFailure;
};

} // namespace zavazo
