/*
 * Converts between twips and two kinds of pixels, the toolkit's and the desktop's, which differ by
 * devicePixelRatio(). Both factors are read from the primary screen at each call, with fixed
 * fallbacks while there is no QGuiApplication or screen. Single values out of range are clamped,
 * but pixelGeometry() refuses the whole rectangle.
 */
#include "platform/Twips.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

double nearestPixel(float twips)
{
    return std::round(static_cast<double>(twips) / twipsPerPixel());
}

bool placeable(double pixels)
{
    return std::isfinite(pixels) && std::abs(pixels) <= LargestPixelExtent;
}

} // namespace

float twipsPerPixel()
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    QScreen* screen = app ? QGuiApplication::primaryScreen() : nullptr;
    if (!screen || screen->logicalDotsPerInchY() <= 0)
        return 15.0f;
    // An inch is 1440 twips, so 96 dots per inch give 15, the same as the fallback.
    return static_cast<float>(1440.0 / screen->logicalDotsPerInchY());
}

double devicePixelRatio()
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    QScreen* screen = app ? QGuiApplication::primaryScreen() : nullptr;
    if (!screen || !(screen->devicePixelRatio() > 0))
        return 1.0;
    return screen->devicePixelRatio();
}

float twipsFromDevicePixels(double pixels)
{
    return static_cast<float>(pixels * twipsPerPixel() / devicePixelRatio());
}

int devicePixelsFromTwips(float twips)
{
    const double pixels = std::round(static_cast<double>(twips) * devicePixelRatio() / twipsPerPixel());
    // std::clamp passes NaN through, and casting that to int is undefined, so it is caught first;
    // infinities are clamped.
    if (std::isnan(pixels))
        return 0;
    return static_cast<int>(std::clamp<double>(pixels, -LargestPixelExtent, LargestPixelExtent));
}

int pixelsFromTwips(float twips)
{
    const double pixels = nearestPixel(twips);
    if (std::isnan(pixels))
        return 0;
    return static_cast<int>(std::clamp<double>(pixels, -LargestPixelExtent, LargestPixelExtent));
}

float twipsFromPixels(double pixels)
{
    return static_cast<float>(pixels * twipsPerPixel());
}

std::optional<PixelGeometry> pixelGeometry(float left, float top, float width, float height)
{
    const double x = nearestPixel(left);
    const double y = nearestPixel(top);
    // A negative or NaN size becomes 0, as std::max keeps its first argument when the comparison
    // fails; a NaN corner is refused below.
    const double w = std::max(0.0, nearestPixel(width));
    const double h = std::max(0.0, nearestPixel(height));
    // The sums are tested too, since a corner and a size that each fit can add up past
    // LargestPixelExtent.
    if (!placeable(x) || !placeable(y) || !placeable(w) || !placeable(h) || !placeable(x + w) || !placeable(y + h))
        return std::nullopt;
    return PixelGeometry{static_cast<int>(x), static_cast<int>(y), static_cast<int>(w), static_cast<int>(h)};
}

} // namespace platform
