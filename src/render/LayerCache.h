#pragma once

#include "render/CardPress.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace zavazo {

class QslDesign;

// Drawn designs kept on disk between runs, one file per drawing: the drawing's encode (its
// JpegLayer) and the raw pixels of the rows a contact's box can touch. A run that finds its
// drawing there fills those rows and encodes only the MCU rows the contact changed: it
// decodes no background, draws no design and encodes no whole card, and its cards are byte
// for byte those of a full drawing. Whatever cannot be read back exactly (another program
// version, a changed file, a damaged or cut entry) is simply not found, and the drawing is
// made and kept again. The folder is kept under a size limit, oldest entries first.
class LayerCache {
public:
    static constexpr qint64 kDefaultLimit = 128LL * 1024 * 1024;

    explicit LayerCache(QString folder, qint64 limitBytes = kDefaultLimit);

    // "zavazo" in the user's cache folder ($XDG_CACHE_HOME or ~/.cache).
    static QString defaultFolder();

    // What a drawing of `design`, loaded from the project file at `projectPath`, depends on:
    // the project file's bytes, the picture's file (which, its size and time), the fonts' files
    // and folders and the program's version. Empty when something cannot be read: such a
    // drawing is not kept. fontconfig need not have started.
    static QByteArray keyFor(const QString& projectPath, const QslDesign& design);
    // The drawing kept under `key` for fontconfig's present configuration (FontconfigStamp),
    // or nothing. The entry is read, and its header and font measures checked, before
    // fontconfig is waited for; the rest of it is checked on another core meanwhile, and a
    // card made from the drawing waits for that check (DrawnDesign::checkedLayer).
    std::shared_ptr<const DrawnDesign> find(const QByteArray& key) const;
    // Keeps `drawn` (a full drawing, with its layer) under `key`, replacing what was there,
    // and removes the oldest entries beyond the limit. Failures are only a slower next run.
    bool keep(const QByteArray& key, const DrawnDesign& drawn) const;

    // The first row a contact's box of `rows` data rows may draw on, for a card `height`
    // pixels high: the rows from there to the bottom are kept, the first one on an MCU row's
    // edge. A box of several rows moved up from the bottom edge starts higher.
    static int firstBoxRow(int height, int rows = 1);

    const QString& folder() const { return m_folder; }

private:
    QString pathFor(const QByteArray& key) const;
    void trim(const QString& kept) const;

    QString m_folder;
    qint64 m_limit;
};

} // namespace zavazo
