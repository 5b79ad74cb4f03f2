/*
 * Finds where a comment segment belongs in a JPEG, builds such a segment, and reads back the
 * comments in a JPEG file that begin with a given prefix. JpegCommentOffset and JpegCommentSegment
 * work on bytes in memory. ReadJpegComments walks the file's marker segments one at a time until
 * image data begins or its first megabyte has been read.
 */
#include "render/JpegComment.h"

#include <QFile>
#include <QFileInfo>

#include <cstring>

namespace zavazo {

namespace {

constexpr unsigned char kMarker = 0xFF;
constexpr unsigned char kSoi = 0xD8;
constexpr unsigned char kEoi = 0xD9;
constexpr unsigned char kSos = 0xDA;
constexpr unsigned char kApp0 = 0xE0;
constexpr unsigned char kCom = 0xFE;

// Header segments are small; a file whose image data has not begun by then is not one of
// ours, and a name in "Salida" must never make us read a large file.
constexpr qint64 kMaxHeaderBytes = 1 << 20;

// Markers that have no length field: TEM and RST0 to RST7.
bool IsStandalone(unsigned char code)
{
    return code == 0x01 || (code >= 0xD0 && code <= 0xD7);
}

} // namespace

qsizetype JpegCommentOffset(QByteArrayView jpeg)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(jpeg.data());
    if (jpeg.size() < 4 || bytes[0] != kMarker || bytes[1] != kSoi)
        return -1;
    // Without an APP0 segment, the comment goes right after SOI.
    if (bytes[2] != kMarker || bytes[3] != kApp0 || jpeg.size() < 6)
        return 2;
    // APP0's length counts its two length bytes, so a JFIF segment of length 16 ends at 4 + 16 =
    // 20.
    const qsizetype end = 4 + (qsizetype(bytes[4]) << 8 | bytes[5]);
    return end <= jpeg.size() ? end : -1;
}

QByteArray JpegCommentSegment(QByteArrayView comment)
{
    if (comment.size() > kMaxJpegComment)
        return {};
    // The length field counts itself: a 10-byte comment gives length 12 and a 14-byte segment, FF
    // FE 00 0C followed by the text.
    const qsizetype length = comment.size() + 2;
    QByteArray segment(2 + length, Qt::Uninitialized);
    segment[0] = char(kMarker);
    segment[1] = char(kCom);
    segment[2] = char(length >> 8);
    segment[3] = char(length & 0xFF);
    std::memcpy(segment.data() + 4, comment.data(), std::size_t(comment.size()));
    return segment;
}

QByteArrayList ReadJpegComments(const QString& path, QByteArrayView prefix)
{
    QByteArrayList comments;
    const QFileInfo info(path);
    // isFile() follows links, so a link is ruled out first; a folder or a pipe is not a file.
    if (info.isSymLink() || !info.isFile())
        return comments;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return comments;
    const auto readByte
        = [&file](unsigned char* byte) { return file.getChar(reinterpret_cast<char*>(byte)); };
    unsigned char first = 0;
    unsigned char second = 0;
    if (!readByte(&first) || !readByte(&second) || first != kMarker || second != kSoi)
        return comments;
    // The limit is checked once per segment, so reading may pass it by up to one segment, at most
    // 64 KiB.
    while (file.pos() < kMaxHeaderBytes) {
        unsigned char byte = 0;
        if (!readByte(&byte) || byte != kMarker)
            break;
        // Any number of 0xFF may pad the space before a marker's code.
        unsigned char code = kMarker;
        while (code == kMarker) {
            if (!readByte(&code))
                return comments;
        }
        // SOS begins the image data; EOI or a second SOI ends the header.
        if (code == kSos || code == kEoi || code == kSoi)
            break;
        if (IsStandalone(code))
            continue;
        unsigned char high = 0;
        unsigned char low = 0;
        if (!readByte(&high) || !readByte(&low))
            break;
        const qint64 length = qint64(high) << 8 | low;
        if (length < 2)
            break;
        const qint64 body = length - 2;
        // A comment shorter than the prefix cannot begin with it, so it is skipped without being
        // read.
        if (code == kCom && body >= prefix.size()) {
            const QByteArray text = file.read(body);
            if (text.size() != body)
                break;
            if (text.startsWith(prefix))
                comments.append(text);
        } else if (file.skip(body) != body) {
            break;
        }
    }
    return comments;
}

} // namespace zavazo
