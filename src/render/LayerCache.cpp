#include "render/LayerCache.h"

#include "design/ProjectFile.h"
#include "design/QslDesign.h"
#include "files/AtomicSave.h"
#include "files/FileStamp.h"
#include "files/InputFile.h"
#include "render/AnotherCore.h"
#include "render/Fonts.h"
#include "render/JpegEncoder.h"
#include "render/Twips.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>

#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

namespace zavazo {

namespace {

// The last two characters change with the entry's layout or the layer's encoding (02: restart
// intervals of a few MCUs; 04: the measured font heights and traits, a check of four lanes,
// the rows on a page of their own; 05: fontconfig's part of the key in an entry of its own;
// 06: a check of its own for the header and the fonts' measures).
constexpr char kMagic[8] = { 'Z', 'V', 'C', 'A', 'P', 'A', '0', '6' };
constexpr qsizetype kKeySize = 32;
// Entries larger than this are not ours.
constexpr qint64 kMaxEntrySize = 1LL << 30;
// Far more than any drawing measures (a few fonts of up to 500 sizes, their traits).
constexpr qint64 kMaxHeightsSize = 1LL << 20;
constexpr const char* kSuffix = ".capa";

struct Header {
    char magic[8];
    char key[kKeySize];
    char fontsKey[kKeySize];
    qint32 width;
    qint32 height;
    qint32 format;
    qint32 quality;
    qint32 firstRow;
    qint32 bytesPerLine;
    qint64 jpegSize;
    qint64 heightsSize;
    qint64 traitsSize;
    qint64 rowsSize;
    // The check of this header (with this field 0) and of the heights and traits: what a
    // card's box is filled with is known sound before the rest of the entry is.
    quint64 headCheck;
};

// A check over the whole entry, fast enough to run on every read (four independent lanes of
// 8 bytes, several GB/s): a file cut short, or one whose bytes were changed, does not pass
// for a drawing. Fed in pieces, it gives what it gives for the pieces joined.
class EntryCheck {
public:
    void add(const void* bytes, qsizetype size)
    {
        auto data = static_cast<const uchar*>(bytes);
        m_length += quint64(size);
        while (size > 0 && m_pending > 0) {
            m_block[m_pending++] = *data++;
            --size;
            if (m_pending == kBlock) {
                mix(m_block);
                m_pending = 0;
            }
        }
        for (; size >= kBlock; data += kBlock, size -= kBlock)
            mix(data);
        while (size-- > 0)
            m_block[m_pending++] = *data++;
    }

    quint64 result() const
    {
        quint64 hash = m_length;
        for (const quint64 lane : m_lanes)
            hash = (hash ^ lane) * kPrime;
        for (int i = 0; i < m_pending; ++i)
            hash = (hash ^ m_block[i]) * kPrime;
        return hash ^ (hash >> 29);
    }

private:
    static constexpr int kLanes = 4;
    static constexpr int kBlock = kLanes * 8;
    static constexpr quint64 kPrime = 0x100000001B3ULL;

    void mix(const uchar* bytes)
    {
        for (int i = 0; i < kLanes; ++i) {
            quint64 word;
            std::memcpy(&word, bytes + i * 8, 8);
            m_lanes[i] = (m_lanes[i] ^ word) * kPrime;
            m_lanes[i] ^= m_lanes[i] >> 29;
        }
    }

    quint64 m_lanes[kLanes] = { 0x9E3779B97F4A7C15ULL, 0xC2B2AE3D27D4EB4FULL, 0x165667B19E3779F9ULL,
        0x27D4EB2F165667C5ULL };
    quint64 m_length = 0;
    uchar m_block[kBlock] = {};
    int m_pending = 0;
};

constexpr qint64 kPage = 4096;

// The rows start on a page of the file, so that they can be mapped.
qint64 RowsOffset(const Header& header)
{
    const qint64 end
        = qint64(sizeof header) + header.jpegSize + header.heightsSize + header.traitsSize;
    return (end + kPage - 1) / kPage * kPage;
}

quint64 HeadCheck(Header header, QByteArrayView heights, QByteArrayView traits)
{
    header.headCheck = 0;
    EntryCheck check;
    check.add(&header, sizeof header);
    check.add(heights.data(), heights.size());
    check.add(traits.data(), traits.size());
    return check.result();
}

// An image of the header's size whose rows from firstRow down are those of the file at
// `offset` (copied on write), the rows above zero pages never touched.
std::optional<QImage> MapRows(int fd, const Header& header, qint64 offset)
{
    const std::size_t bytesPerLine = std::size_t(header.bytesPerLine);
    const std::size_t above = std::size_t(header.firstRow) * bytesPerLine;
    // The image starts where its first kept row falls on a page.
    const std::size_t shift = (kPage - above % kPage) % kPage;
    const std::size_t length = shift + std::size_t(header.height) * bytesPerLine + kPage;
    void* area
        = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED)
        return std::nullopt;
    uchar* start = static_cast<uchar*>(area) + shift;
    if (::mmap(start + above, std::size_t(header.rowsSize), PROT_READ | PROT_WRITE,
            MAP_PRIVATE | MAP_FIXED, fd, offset)
        == MAP_FAILED) {
        ::munmap(area, length);
        return std::nullopt;
    }
    struct Mapping {
        void* area;
        std::size_t length;
    };
    auto* mapping = new Mapping { area, length };
    QImage image(
        start, header.width, header.height, header.bytesPerLine, QImage::Format_RGB32,
        [](void* data) {
            auto* mapping = static_cast<Mapping*>(data);
            ::munmap(mapping->area, mapping->length);
            delete mapping;
        },
        mapping);
    if (image.isNull()) {
        ::munmap(area, length);
        delete mapping;
        return std::nullopt;
    }
    return image;
}

// The check of a whole entry read back, and the reading of its layer: most of the reading of
// an entry. While fontconfig is still starting on another core, the caller would only wait
// for it, and checks the entry itself; what is left when fontconfig is ready is checked on
// another core beside the first card, which waits for it only before its encode. A damaged
// entry gives no layer.
class RestOfCheck {
public:
    struct Entry {
        Header header;
        QByteArray jpeg;
        QByteArray heights;
        QByteArray traits;
        quint64 stored = 0;
        // The mapped rows, the layer's image once the entry is found sound.
        QImage image;
    };

    explicit RestOfCheck(Entry entry)
        : m_entry(std::move(entry))
    {
        const Header& header = m_entry.header;
        m_parts = { QByteArrayView(reinterpret_cast<const char*>(&header), sizeof header),
            m_entry.jpeg, m_entry.heights, m_entry.traits,
            QByteArrayView(
                reinterpret_cast<const char*>(m_entry.image.constScanLine(header.firstRow)),
                header.rowsSize) };
        if (!feed(true))
            m_running = StartOnAnotherCore(&RestOfCheck::Run, this, false, &m_thread);
        if (!m_running)
            run();
    }

    ~RestOfCheck()
    {
        if (m_running)
            ::pthread_join(m_thread, nullptr);
    }

    RestOfCheck(const RestOfCheck&) = delete;
    RestOfCheck& operator=(const RestOfCheck&) = delete;

    std::shared_ptr<const JpegLayer> layer()
    {
        std::lock_guard lock(m_mutex);
        if (m_running) {
            ::pthread_join(m_thread, nullptr);
            m_running = false;
        }
        return m_layer;
    }

private:
    // A piece takes a few tens of microseconds to check.
    static constexpr qsizetype kPiece = 128 * 1024;

    static void* Run(void* self)
    {
        static_cast<RestOfCheck*>(self)->run();
        return nullptr;
    }

    // Checks the entry from where the check stopped, a piece at a time; with `untilFontconfig`
    // only until fontconfig is ready. True when all of it is checked.
    bool feed(bool untilFontconfig)
    {
        for (; m_part < m_parts.size(); ++m_part, m_offset = 0) {
            const QByteArrayView part = m_parts[m_part];
            while (m_offset < part.size()) {
                if (untilFontconfig && FontconfigStampReady())
                    return false;
                const qsizetype size = std::min(kPiece, part.size() - m_offset);
                m_check.add(part.data() + m_offset, size);
                m_offset += size;
            }
        }
        return true;
    }

    void run()
    {
        feed(false);
        Entry& entry = m_entry;
        const QByteArrayView rows = m_parts.back();
        // The rows were read through this mapping; a card maps the rows it needs in a view
        // of its own, so these pages are let go (the file stays in the system's cache).
        ::madvise(const_cast<char*>(rows.data()), std::size_t(rows.size()), MADV_DONTNEED);
        if (m_check.result() == entry.stored)
            m_layer = JpegLayer::fromEncoded(entry.image, entry.header.quality, entry.jpeg);
        entry.image = QImage();
    }

    Entry m_entry;
    std::array<QByteArrayView, 5> m_parts;
    std::size_t m_part = 0;
    qsizetype m_offset = 0;
    EntryCheck m_check;
    std::mutex m_mutex;
    pthread_t m_thread {};
    bool m_running = false;
    std::shared_ptr<const JpegLayer> m_layer;
};

} // namespace

LayerCache::LayerCache(QString folder, qint64 limitBytes)
    : m_folder(std::move(folder))
    , m_limit(limitBytes)
{
}

QString LayerCache::defaultFolder()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    return base.isEmpty() ? QString() : base + QStringLiteral("/zavazo");
}

QByteArray LayerCache::keyFor(const QString& projectPath, const QslDesign& design)
{
    const auto project = ReadInputFile(projectPath, kMaxProjectFileSize, nullptr);
    if (!project || design.imagePath().isEmpty())
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArrayView(ZAVAZO_VERSION));
    hash.addData(QByteArrayView(qVersion()));
    // The program's own file and every library it has loaded (Qt, FreeType, HarfBuzz,
    // fontconfig, libjpeg): one rebuilt or upgraded may draw or encode differently, and the
    // kept drawing would then not match what the box is filled with.
    AddFileStamp(hash, QFile::symLinkTarget(QStringLiteral("/proc/self/exe")));
    ::dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
            if (info->dlpi_name != nullptr && info->dlpi_name[0] == '/')
                AddFileStamp(
                    *static_cast<QCryptographicHash*>(data), QFile::decodeName(info->dlpi_name));
            return 0;
        },
        &hash);
    hash.addData(*project);
    AddFileStamp(hash, QFileInfo(design.imagePath()).absoluteFilePath());
    // The fonts a drawing can use: the program's own files, and the folders where fonts are
    // installed (a font added or removed there changes the folder).
    for (const char* path :
        { "/usr/share/wine/fonts/tahoma.ttf", "/usr/share/wine/fonts/tahomabd.ttf",
            "/usr/share/wine/fonts/fixedsys.ttf", "/usr/share/fonts", "/usr/share/fonts/truetype",
            "/usr/local/share/fonts", "/etc/fonts/conf.d" })
        AddFileStamp(hash, QString::fromLatin1(path));
    AddFileStamp(hash, QDir::homePath() + QStringLiteral("/.fonts"));
    AddFileStamp(hash,
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
            + QStringLiteral("/fonts"));
    for (const char* variable : { "FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT",
             "QT_FONT_DPI", "QT_NO_SYNTHESIZED_BOLD", "QT_QPA_PLATFORM" }) {
        hash.addData(QByteArrayView(variable));
        hash.addData(qgetenv(variable));
        hash.addData(QByteArrayView("\0", 1));
    }
    return hash.result();
}

int LayerCache::firstBoxRow(int height, int rows)
{
    // The box's texts start at 14.9 row units (H / 20 - 30 twips) from the top, or as far
    // above as a box of several rows is moved up; a margin of one row unit and two MCU rows
    // above takes taller glyphs. A card that draws above it anyway is made from a full
    // drawing (CardJob::outsideKept).
    const double rowUnit = PixelsToTwips(height) / 20 - 30;
    const double shift
        = rows > 1 ? 14.9 * rowUnit - DesignRenderer::BoxTop(PixelsToTwips(height), rows) : 0.0;
    const int top = static_cast<int>(std::floor((14 * rowUnit - shift) / TPP))
        - 2 * JpegEncoder::kMcuRowHeight;
    const int first = std::max(0, top) / JpegEncoder::kMcuRowHeight * JpegEncoder::kMcuRowHeight;
    return std::min(first, height);
}

QString LayerCache::pathFor(const QByteArray& key) const
{
    return m_folder + u'/' + QString::fromLatin1(key.toHex()) + QString::fromLatin1(kSuffix);
}

std::shared_ptr<const DrawnDesign> LayerCache::find(const QByteArray& key) const
{
    if (m_folder.isEmpty() || key.size() != kKeySize)
        return nullptr;
    QFile file(pathFor(key));
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    const qint64 size = file.size();
    Header header;
    quint64 stored = 0;
    if (size < qint64(sizeof header + sizeof stored) || size > kMaxEntrySize
        || file.read(reinterpret_cast<char*>(&header), sizeof header) != qint64(sizeof header))
        return nullptr;
    const QImage::Format format = static_cast<QImage::Format>(header.format);
    if (std::memcmp(header.magic, kMagic, sizeof kMagic) != 0
        || std::memcmp(header.key, key.constData(), kKeySize) != 0 || header.width <= 0
        || header.height <= 0 || format != QImage::Format_RGB32 || header.firstRow < 0
        || header.firstRow >= header.height || header.firstRow % JpegEncoder::kMcuRowHeight != 0
        || header.bytesPerLine != header.width * 4 || header.jpegSize <= 0 || header.heightsSize < 0
        || header.heightsSize > kMaxHeightsSize || header.traitsSize < 0
        || header.traitsSize > kMaxHeightsSize
        || header.rowsSize != qint64(header.height - header.firstRow) * header.bytesPerLine
        || RowsOffset(header) + header.rowsSize + qint64(sizeof stored) != size)
        return nullptr;

    QByteArray jpeg(header.jpegSize, Qt::Uninitialized);
    QByteArray heights(header.heightsSize, Qt::Uninitialized);
    QByteArray traits(header.traitsSize, Qt::Uninitialized);
    if (file.read(jpeg.data(), header.jpegSize) != header.jpegSize
        || file.read(heights.data(), header.heightsSize) != header.heightsSize
        || file.read(traits.data(), header.traitsSize) != header.traitsSize
        || !file.seek(size - qint64(sizeof stored))
        || file.read(reinterpret_cast<char*>(&stored), sizeof stored) != qint64(sizeof stored)
        || HeadCheck(header, heights, traits) != header.headCheck)
        return nullptr;
    // The kept rows are mapped from the file in their place, not read: a card reads them
    // from the system's cache of the file, and copies only those it draws on. The rows above
    // are untouched memory that no card drawn from this image ever reads.
    std::optional<QImage> image = MapRows(file.handle(), header, RowsOffset(header));
    if (!image)
        return nullptr;
    SetCardResolution(*image);
    // Each card maps the rows again from this very file, even if the entry is replaced or
    // trimmed meanwhile: the descriptor stays open while the drawing is in use.
    const int fd = ::fcntl(file.handle(), F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        return nullptr;
    const std::shared_ptr<const int> kept(new int(fd), [](const int* descriptor) {
        ::close(*descriptor);
        delete descriptor;
    });
    // The rest of the entry is checked while fontconfig starts, and beside the first card.
    auto rest = std::make_shared<RestOfCheck>(
        RestOfCheck::Entry { header, jpeg, heights, traits, stored, *image });
    // fontconfig's part is looked at last: its start may still be under way meanwhile.
    if (std::memcmp(header.fontsKey, FontconfigStamp().constData(), kKeySize) != 0)
        return nullptr;
    // What the drawing measured of its fonts: the box is filled without measuring again.
    if (!DesignRenderer::MeasuredHeightsFrom(heights) || !KnownFontTraitsFrom(traits))
        return nullptr;
    auto drawn = std::make_shared<DrawnDesign>();
    drawn->image = std::move(*image);
    drawn->firstKeptRow = header.firstRow;
    drawn->checkedLayer = [rest] { return rest->layer(); };
    drawn->keptRowsView = [kept, header]() -> std::optional<QImage> {
        std::optional<QImage> view = MapRows(*kept, header, RowsOffset(header));
        if (view)
            SetCardResolution(*view);
        return view;
    };
    return drawn;
}

bool LayerCache::keep(const QByteArray& key, const DrawnDesign& drawn) const
{
    const QImage& image = drawn.image;
    if (m_folder.isEmpty() || key.size() != kKeySize || !drawn.layer || drawn.firstKeptRow != 0
        || !drawn.warning.isEmpty() || image.format() != QImage::Format_RGB32
        || image.bytesPerLine() != qsizetype(image.width()) * 4)
        return false;
    const int firstRow = firstBoxRow(image.height(), drawn.box.rows);
    if (firstRow >= image.height())
        return false;
    const QByteArrayView jpeg = drawn.layer->jpeg();
    Header header {};
    std::memcpy(header.magic, kMagic, sizeof kMagic);
    std::memcpy(header.key, key.constData(), kKeySize);
    const QByteArray fonts = FontconfigStamp();
    std::memcpy(header.fontsKey, fonts.constData(), kKeySize);
    header.width = image.width();
    header.height = image.height();
    header.format = image.format();
    header.quality = drawn.layer->quality();
    header.firstRow = firstRow;
    header.bytesPerLine = int(image.bytesPerLine());
    const QByteArray heights = DesignRenderer::MeasuredHeights();
    const QByteArray traits = KnownFontTraits();
    if (heights.size() > kMaxHeightsSize || traits.size() > kMaxHeightsSize)
        return false;
    header.jpegSize = jpeg.size();
    header.heightsSize = heights.size();
    header.traitsSize = traits.size();
    header.rowsSize = qint64(image.height() - firstRow) * image.bytesPerLine();
    header.headCheck = HeadCheck(header, heights, traits);

    const auto rows = QByteArrayView(
        reinterpret_cast<const char*>(image.constScanLine(firstRow)), header.rowsSize);
    EntryCheck check;
    check.add(&header, sizeof header);
    check.add(jpeg.data(), jpeg.size());
    check.add(heights.constData(), heights.size());
    check.add(traits.constData(), traits.size());
    check.add(rows.data(), rows.size());
    const quint64 sum = check.result();

    QByteArray entry;
    entry.reserve(qsizetype(RowsOffset(header) + header.rowsSize + qint64(sizeof sum)));
    entry.append(reinterpret_cast<const char*>(&header), sizeof header);
    entry.append(jpeg);
    entry.append(heights);
    entry.append(traits);
    // Zeros up to the page the rows start on, outside the check.
    entry.append(QByteArray(RowsOffset(header) - entry.size(), '\0'));
    entry.append(rows);
    entry.append(reinterpret_cast<const char*>(&sum), sizeof sum);

    if (!QDir().mkpath(m_folder))
        return false;
    // A request killed while keeping its drawing leaves a hidden half-written entry.
    RemoveLeftoverSaves(m_folder);
    const QString path = pathFor(key);
    // A cache need not survive a power cut: a lost entry is made again.
    if (!SaveFileAtomically(path, entry, SaveMode::Deferred))
        return false;
    trim(path);
    return true;
}

void LayerCache::trim(const QString& kept) const
{
    QDir dir(m_folder);
    const QFileInfoList entries
        = dir.entryInfoList({ QStringLiteral("*") + QString::fromLatin1(kSuffix) },
            QDir::Files | QDir::Hidden, QDir::Time | QDir::Reversed);
    qint64 total = 0;
    for (const QFileInfo& entry : entries)
        total += entry.size();
    for (const QFileInfo& entry : entries) {
        if (total <= m_limit)
            break;
        if (entry.absoluteFilePath() == QFileInfo(kept).absoluteFilePath())
            continue;
        if (QFile::remove(entry.absoluteFilePath()))
            total -= entry.size();
    }
}

} // namespace zavazo
