#include "render/JpegOutput.h"

#include "render/Twips.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

namespace {

bool writeDurably(const QString& path, QByteArrayView jpeg, QString* reason)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *reason = file.errorString();
        return false;
    }
    if (file.write(jpeg.data(), jpeg.size()) != jpeg.size()) {
        *reason = file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        *reason = file.errorString();
        return false;
    }
    return true;
}

// The permissions a new file gets from the process's umask, read once.
QFileDevice::Permissions newFilePermissions()
{
    static const QFileDevice::Permissions permissions = [] {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        const mode_t mode = 0666 & ~mask;
        QFileDevice::Permissions result;
        if (mode & S_IRUSR)
            result |= QFileDevice::ReadOwner | QFileDevice::ReadUser;
        if (mode & S_IWUSR)
            result |= QFileDevice::WriteOwner | QFileDevice::WriteUser;
        if (mode & S_IRGRP)
            result |= QFileDevice::ReadGroup;
        if (mode & S_IWGRP)
            result |= QFileDevice::WriteGroup;
        if (mode & S_IROTH)
            result |= QFileDevice::ReadOther;
        if (mode & S_IWOTH)
            result |= QFileDevice::WriteOther;
        return result;
    }();
    return permissions;
}

// A hidden temporary file beside the card, renamed over it once complete. A card it
// replaces keeps its permissions; a new one gets those of any new file (the umask).
bool writeDeferred(const QString& path, QByteArrayView jpeg, QString* reason)
{
    const QFileInfo target(path);
    QTemporaryFile file(target.dir().filePath(QStringLiteral(".zavazo.XXXXXX")));
    if (!file.open()) {
        *reason = file.errorString();
        return false;
    }
    if (file.write(jpeg.data(), jpeg.size()) != jpeg.size() || !file.flush()) {
        *reason = file.errorString();
        return false;
    }
    // Start writing the card out now, without waiting for it, so that the sync at the end
    // of the batch finds little left to do.
    ::sync_file_range(file.handle(), 0, 0, SYNC_FILE_RANGE_WRITE);
    file.setPermissions(target.exists() ? target.permissions() : newFilePermissions());
    file.close();
    if (std::rename(QFile::encodeName(file.fileName()).constData(),
                    QFile::encodeName(path).constData())
        != 0) {
        *reason = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    file.setAutoRemove(false);
    return true;
}

} // namespace

bool SaveJpeg(const QImage& card, const QString& path, int quality, CardWrite mode, QString* error)
{
    QString reason;
    const QByteArrayView jpeg = encode(card, quality, &reason);
    const bool written = !jpeg.isEmpty()
        && (mode == CardWrite::Durable ? writeDurably(path, jpeg, &reason)
                                       : writeDeferred(path, jpeg, &reason));
    if (!written && error)
        *error = reason;
    return written;
}

void PrepareCardWrites()
{
    newFilePermissions();
}

bool SyncFolderToDisk(const QString& folder, QString* error)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || ::syncfs(fd) != 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    ::close(fd);
    return true;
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
