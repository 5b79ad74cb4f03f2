#include "render/JpegOutput.h"

#include "files/AtomicSave.h"
#include "render/Twips.h"

#include <turbojpeg.h>

#include <algorithm>

namespace zavazo {

namespace {

constexpr double kThumbnailWidth = 4900;
constexpr double kThumbnailHeight = 3266;

// One compressor and one output buffer per thread, kept between cards.
class Compressor {
public:
    Compressor()
        : m_handle(tjInitCompress())
    {
    }
    ~Compressor()
    {
        if (m_buffer)
            tjFree(m_buffer);
        if (m_handle)
            tjDestroy(m_handle);
    }
    Compressor(const Compressor&) = delete;
    Compressor& operator=(const Compressor&) = delete;

    // The JPEG bytes of `image` (RGB32), or an empty view and the reason.
    QByteArrayView compress(const QImage& image, int quality, QString* error)
    {
        if (!m_handle) {
            *error = QStringLiteral("no se pudo iniciar el codificador JPEG");
            return {};
        }
        // RGB32 is 0xffRRGGBB in native order: B, G, R, X in memory on little-endian machines.
        constexpr int kPixelFormat
            = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? TJPF_BGRX : TJPF_XRGB;
        unsigned long size = m_capacity;
        const int status = tjCompress2(m_handle, image.constBits(), image.width(),
            static_cast<int>(image.bytesPerLine()), image.height(), kPixelFormat, &m_buffer, &size,
            TJSAMP_420, quality, 0);
        m_capacity = std::max(m_capacity, size);
        if (status != 0) {
            *error = QString::fromLocal8Bit(tjGetErrorStr2(m_handle));
            return {};
        }
        return QByteArrayView(m_buffer, static_cast<qsizetype>(size));
    }

private:
    tjhandle m_handle;
    unsigned char* m_buffer = nullptr;
    unsigned long m_capacity = 0;
};

} // namespace

namespace {

// The encoded bytes stay in the thread's compressor until its next card.
QByteArrayView encode(const QImage& card, int quality, QString* error)
{
    if (card.isNull()) {
        *error = QStringLiteral("la imagen está vacía");
        return {};
    }
    const bool direct
        = card.format() == QImage::Format_RGB32 || card.format() == QImage::Format_ARGB32;
    const QImage pixels = direct ? card : card.convertToFormat(QImage::Format_RGB32);
    thread_local Compressor compressor;
    return compressor.compress(pixels, std::clamp(quality, 1, 100), error);
}

} // namespace

QByteArray EncodeJpeg(const QImage& card, int quality, QString* error)
{
    QString reason;
    const QByteArrayView jpeg = encode(card, quality, &reason);
    if (jpeg.isEmpty() && error)
        *error = reason;
    return jpeg.toByteArray();
}

bool SaveJpeg(const QImage& card, const QString& path, int quality, QString* error)
{
    return SaveJpeg(card, path, quality, CardWrite::Durable, error);
}

bool SaveJpeg(const QImage& card, const QString& path, int quality, CardWrite mode, QString* error)
{
    QString reason;
    const QByteArrayView jpeg = encode(card, quality, &reason);
    const bool written = !jpeg.isEmpty() && SaveFileAtomically(path, jpeg, mode, &reason);
    if (!written && error)
        *error = reason;
    return written;
}

void PrepareCardWrites()
{
    PrepareDeferredSaves();
}

bool SaveCard(const QImage& card, const ProgramFolder& folder, const QString& fileName,
    const DebugLogWriter& log, QString* error)
{
    const QString path = folder.outputFolder() + u'/' + fileName;
    QString reason;
    const bool written = SaveJpeg(card, path, kCardJpegQuality, &reason);
    if (log) {
        log(written ? QStringLiteral("QSL guardada en: ") + path
                    : QStringLiteral("No se pudo guardar la QSL en: ") + path + QStringLiteral(" (")
                    + reason + u')');
    }
    if (!written && error)
        *error = reason;
    return written;
}

QImage RefreshThumbnail(const QImage& card)
{
    if (card.isNull())
        return {};
    QImage thumbnail = card.scaled(twipsToPixel(kThumbnailWidth), twipsToPixel(kThumbnailHeight),
        Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    setCardResolution(thumbnail);
    return thumbnail;
}

} // namespace zavazo
