#pragma once

#include <optional>

namespace platform {

// 1440 twips to the inch; at 96 DPI a pixel is 15 twips. These are the toolkit's
// pixels, in which the windows lay out their controls and report the pointer.
float twipsPerPixel();
// The nearest whole pixel, held within what the toolkit can place (see pixelGeometry).
int pixelsFromTwips(float twips);
float twipsFromPixels(double pixels);

// The desktop's own pixels, as the X server and its monitors count them. On a
// scaled desktop (Xft.dpi 192, or QT_SCALE_FACTOR=2) a toolkit pixel is
// devicePixelRatio() of them, and the twips keep their inch: 7.5 to a device
// pixel at 192 DPI, 10 at 144.
double devicePixelRatio();
float twipsFromDevicePixels(double pixels);
int devicePixelsFromTwips(float twips);

// A rectangle in whole pixels, as the toolkit takes it.
struct PixelGeometry {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The toolkit's widgets are at most this many pixels wide or high; within it
// no edge of a rectangle can overflow the toolkit's integer arithmetic.
inline constexpr int LargestPixelExtent = (1 << 24) - 1;

// The pixels of a rectangle in twips, or nothing when an edge lies beyond
// LargestPixelExtent from the origin (or is not a number at all).
std::optional<PixelGeometry> pixelGeometry(float left, float top, float width, float height);

} // namespace platform
