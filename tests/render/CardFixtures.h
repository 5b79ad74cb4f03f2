#pragma once

#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QRect>
#include <QString>

#include "design/QslDesign.h"
#include "render/CardSurface.h"

#include <cstdint>
#include <ostream>

// Readable QStrings in failure messages of the render tests.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace zavazo::test {

// A background made by code: a diagonal gradient whose colours never reach pure red, white,
// black or any box colour, so that those colours on a card come from the drawing.
inline QImage GradientBackground(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, QColor(40, 90, 170));
    gradient.setColorAt(1, QColor(200, 150, 90));
    painter.fillRect(image.rect(), gradient);
    return image;
}

inline bool WritePicture(
    const QImage& image, const QString& path, const char* format = nullptr, int quality = -1)
{
    QImageWriter writer(path, format);
    if (quality >= 0)
        writer.setQuality(quality);
    return writer.write(image);
}

// Colour reference (0x00BBGGRR) of a card pixel.
inline std::int32_t RefAt(const QImage& card, int x, int y)
{
    return ColorRefFromRgb(card.pixel(x, y));
}

// Bounding box of the pixels of exactly one colour.
inline QRect BoundsOfColor(const QImage& card, std::int32_t colorRef, const QRect& area = QRect())
{
    const QRect scan = area.isNull() ? card.rect() : area.intersected(card.rect());
    const QRgb wanted = RgbFromColorRef(colorRef) | 0xFF000000u;
    QRect bounds;
    for (int y = scan.top(); y <= scan.bottom(); ++y) {
        for (int x = scan.left(); x <= scan.right(); ++x) {
            if ((card.pixel(x, y) | 0xFF000000u) == wanted)
                bounds |= QRect(x, y, 1, 1);
        }
    }
    return bounds;
}

inline int CountColor(const QImage& card, std::int32_t colorRef, const QRect& area)
{
    const QRgb wanted = RgbFromColorRef(colorRef) | 0xFF000000u;
    int count = 0;
    const QRect scan = area.intersected(card.rect());
    for (int y = scan.top(); y <= scan.bottom(); ++y) {
        for (int x = scan.left(); x <= scan.right(); ++x)
            count += (card.pixel(x, y) | 0xFF000000u) == wanted;
    }
    return count;
}

// "" when both cards hold the same pixels; otherwise where they differ, for the failure message.
inline QString Differences(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return QStringLiteral("sizes differ");
    QRect bounds;
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if ((a.pixel(x, y) | 0xFF000000u) != (b.pixel(x, y) | 0xFF000000u)) {
                bounds |= QRect(x, y, 1, 1);
                ++count;
            }
        }
    }
    if (count == 0)
        return {};
    return QStringLiteral("%1 pixels differ within x %2..%3, y %4..%5")
        .arg(count)
        .arg(bounds.left())
        .arg(bounds.right())
        .arg(bounds.top())
        .arg(bounds.bottom());
}

// A design on `picturePath` with every text empty, so that a test shows only what it sets.
inline QslDesign BlankDesign(const QString& picturePath, BoxScheme box = BoxScheme::Verde)
{
    QslDesign design;
    design.setImagePath(picturePath);
    design.setBox(box);
    return design;
}

} // namespace zavazo::test
