#include "render/JpegOutput.h"

#include "files/AtomicSave.h"
#include "render/CardSplicer.h"
#include "render/JpegComment.h"
#include "render/JpegEncoder.h"
#include "render/Twips.h"

#include <span>
#include <vector>

namespace zavazo {

namespace {

constexpr double kThumbnailWidth = 4900;
constexpr double kThumbnailHeight = 3266;

// The encoded bytes stay in the thread's encoder until its next card. Every card goes
// through JpegEncoder, so a card of the request, the entry form, the batch or the live feed
// comes out the same bytes for the same pixels, spliced or not.
QByteArrayView Encode(const QImage& card, int quality, QString* error)
{
    thread_local JpegEncoder encoder;
    return encoder.encode(card, quality, error);
}

// No pieces: the encoding failed, for `reason`. `jpeg` is the card's bytes one piece after
// another, the first of them at least its start up to the JFIF segment's end. A comment goes
// into the written file only: the encoders and the spliced layers never see it, so a card's
// bytes are the same whichever way its pixels were encoded.
bool WriteJpeg(std::span<const QByteArrayView> jpeg, const QString& path, CardWrite mode,
    QString reason, QString* error, QByteArrayView comment)
{
    bool written = false;
    if (!jpeg.empty() && !comment.isEmpty()) {
        // Written around the comment as it is: a copy of the whole card with the comment in
        // it would cost a card's worth of memory traffic for a few dozen bytes.
        const qsizetype at = JpegCommentOffset(jpeg.front());
        const QByteArray segment = JpegCommentSegment(comment);
        if (at < 0 || segment.isEmpty()) {
            if (error)
                *error = QStringLiteral("el comentario no cabe en la QSL");
            return false;
        }
        std::vector<QByteArrayView> pieces;
        pieces.reserve(jpeg.size() + 2);
        pieces.push_back(jpeg.front().first(at));
        pieces.push_back(segment);
        pieces.push_back(jpeg.front().sliced(at));
        pieces.insert(pieces.end(), jpeg.begin() + 1, jpeg.end());
        written = SaveFileAtomically(path, pieces, mode, &reason);
    } else {
        written = !jpeg.empty() && SaveFileAtomically(path, jpeg, mode, &reason);
    }
    if (!written && error)
        *error = reason;
    return written;
}

bool WriteJpeg(QByteArrayView jpeg, const QString& path, CardWrite mode, QString reason,
    QString* error, QByteArrayView comment)
{
    return WriteJpeg(
        std::span(&jpeg, jpeg.isEmpty() ? 0 : 1), path, mode, std::move(reason), error, comment);
}

} // namespace

QByteArray EncodeJpeg(const QImage& card, int quality, QString* error)
{
    QString reason;
    const QByteArrayView jpeg = Encode(card, quality, &reason);
    if (jpeg.isEmpty() && error)
        *error = reason;
    return jpeg.toByteArray();
}

bool SaveJpeg(
    const QImage& card, const QString& path, int quality, QString* error, QByteArrayView comment)
{
    return SaveJpeg(card, path, quality, CardWrite::Durable, error, comment);
}

bool SaveJpeg(const QImage& card, const QString& path, int quality, CardWrite mode, QString* error,
    QByteArrayView comment)
{
    QString reason;
    const QByteArrayView jpeg = Encode(card, quality, &reason);
    return WriteJpeg(jpeg, path, mode, reason, error, comment);
}

bool SaveJpeg(const CardSurface& surface, CardSplicer& splicer, const QString& path, int quality,
    CardWrite mode, QString* error, QByteArrayView comment)
{
    QString reason;
    const std::span<const QByteArrayView> jpeg = splicer.encodePieces(surface, quality, &reason);
    return WriteJpeg(jpeg, path, mode, reason, error, comment);
}

QString CardSaveLogLine(const QString& path, bool written, const QString& reason)
{
    return written ? QStringLiteral("QSL guardada en: ") + path
                   : QStringLiteral("No se pudo guardar la QSL en: ") + path + QStringLiteral(" (")
            + reason + u')';
}

bool SaveCard(const QImage& card, const ProgramFolder& folder, const QString& fileName,
    const DebugLogWriter& log, QString* error, QByteArrayView comment)
{
    const QString path = folder.outputFolder() + u'/' + fileName;
    QString reason;
    const bool written = SaveJpeg(card, path, kCardJpegQuality, &reason, comment);
    if (log)
        log(CardSaveLogLine(path, written, reason));
    if (!written && error)
        *error = reason;
    return written;
}

QImage RefreshThumbnail(const QImage& card)
{
    if (card.isNull())
        return {};
    QImage thumbnail = card.scaled(TwipsToPixel(kThumbnailWidth), TwipsToPixel(kThumbnailHeight),
        Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    SetCardResolution(thumbnail);
    return thumbnail;
}

} // namespace zavazo
