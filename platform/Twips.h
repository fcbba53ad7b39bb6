#pragma once

#include <optional>

namespace platform {

// 1440 twips to the inch; at 96 DPI a pixel is 15 twips.
float twipsPerPixel();
// The nearest whole pixel, held within what the toolkit can place (see pixelGeometry).
int pixelsFromTwips(float twips);
float twipsFromPixels(double pixels);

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
