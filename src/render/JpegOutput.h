#pragma once

#include "files/AtomicSave.h"
#include "files/ProgramFolder.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QString>

#include <functional>

namespace zavazo {

class CardSplicer;
class CardSurface;

// Receives one line for the diagnostic log (callers pass a lambda around WriteDebugLog).
using DebugLogWriter = std::function<void(const QString& message)>;

// The quality every caller writes cards at.
inline constexpr int kCardJpegQuality = 80;

// The JPEG bytes of `card`: same pixel size, 4:2:0, quality clamped to 1..100. Empty, with
// the reason in `error`, on failure.
QByteArray EncodeJpeg(const QImage& card, int quality, QString* error = nullptr);

// Writes `card` as a JPEG of the same pixel size (4:2:0, quality clamped to 1..100). The
// file appears complete or not at all: it is written beside the target and renamed into
// place, so an existing card is only ever replaced by a whole one. False, with the reason in
// `error`, when nothing was written. A non-empty `comment` is stored in the file as a comment
// segment after the JFIF header (the contact a card was made for, see CardContactComment);
// the rest of the file is the same bytes as without it.
bool SaveJpeg(const QImage& card, const QString& path, int quality, QString* error = nullptr,
    QByteArrayView comment = {});

// How a card reaches the disk: Durable for one card (the request, the entry form),
// Deferred for the cards of a batch, followed by one SyncFolderToDisk.
using CardWrite = SaveMode;
bool SaveJpeg(const QImage& card, const QString& path, int quality, CardWrite mode,
    QString* error = nullptr, QByteArrayView comment = {});

// The card on `surface`, encoded through `splicer`: only the rows drawn on since the surface
// took the splicer's layer are encoded (see CardSplicer), the bytes are those of the
// overloads above for the same pixels.
bool SaveJpeg(const CardSurface& surface, CardSplicer& splicer, const QString& path, int quality,
    CardWrite mode, QString* error = nullptr, QByteArrayView comment = {});

// Writes the card into the output folder under `fileName` at quality 80 and logs
// "QSL guardada en: " + path, only when the file was written; otherwise the log gets a line
// saying the card could not be saved there and why, and the result is false.
bool SaveCard(const QImage& card, const ProgramFolder& folder, const QString& fileName,
    const DebugLogWriter& log, QString* error = nullptr, QByteArrayView comment = {});
// The line SaveCard logs for a card written to `path`, or not written for `reason`.
QString CardSaveLogLine(const QString& path, bool written, const QString& reason = {});

// The whole card stretched into the thumbnail box (4900 x 3266 twips), smooth scaling.
QImage RefreshThumbnail(const QImage& card);

} // namespace zavazo
