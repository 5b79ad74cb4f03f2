#pragma once

#include <QImage>

#include <algorithm>
#include <cmath>

namespace zavazo {

// Twips per pixel: the card is measured in twips (1440 per inch) on a 96-dpi display.
inline constexpr int TPP = 15;

// 96 dots per inch as QImage keeps it. Every card image carries it, so that point sizes are
// always turned into pixels at 96 dpi, whatever resolution the background file declares.
inline constexpr int kDotsPerMeter96 = 3780;

// The one place where twips become pixels: round to the nearest pixel, halves upwards
// (floor(t / TPP + 0.5)), the same rule for negative positions, so that a shape never moves
// by one pixel depending on the side of the edge it lies on. Positions far outside any
// card are clamped, which keeps the conversion defined for every finite number.
inline int TwipsToPixel(double twips)
{
    if (std::isnan(twips))
        return 0;
    constexpr double kLimit = 1.0e9;
    const double pixels = std::clamp(twips / TPP, -kLimit, kLimit);
    return static_cast<int>(std::floor(pixels + 0.5));
}

inline double PixelsToTwips(double pixels)
{
    return pixels * TPP;
}

inline void SetCardResolution(QImage& image)
{
    image.setDotsPerMeterX(kDotsPerMeter96);
    image.setDotsPerMeterY(kDotsPerMeter96);
}

} // namespace zavazo
