#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QByteArrayView>
#include <QString>

namespace zavazo {

// The longest text a comment (COM) segment holds: its length field counts itself.
inline constexpr qsizetype kMaxJpegComment = 0xFFFF - 2;

// Where a comment segment goes in `jpeg`: after SOI and, when there is one, the JFIF APP0
// segment, which must stay first. -1 when `jpeg` does not begin as a JPEG.
qsizetype JpegCommentOffset(QByteArrayView jpeg);

// The comment segment (marker, length, text) that goes into a card at JpegCommentOffset;
// empty when `comment` is longer than a segment holds.
QByteArray JpegCommentSegment(QByteArrayView comment);

// The comments of the JPEG file at `path` that begin with `prefix`, in file order. Only the
// marker segments before the image data are read, never the image itself, and only from a
// plain file: a link, a folder or a pipe under the name gives nothing, and so does a file
// that is not a JPEG.
QByteArrayList ReadJpegComments(const QString& path, QByteArrayView prefix);

} // namespace zavazo
