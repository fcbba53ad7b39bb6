#pragma once

#include <QRect>

#include <cstdint>
#include <optional>

class QPainter;

namespace platform {

// The memory behind a rectangle of a widget being painted, for a picture that
// writes its opaque pixels there itself instead of through a copy of its own.
// Worth it: without it the built-in picture's tick costs the program 1.26 to
// 1.35 ms instead of 0.89 to 0.96 (1920x1080, bench/saver_bench.py's first saver row).
struct PixelTarget {
    std::uint32_t* pixels = nullptr; // the rectangle's top-left pixel
    qsizetype stride = 0; // pixels from one row to the next
};

// Only when nothing stands in the way: a raster image of 32 bits a pixel, a
// plain whole-pixel translation, and the rectangle wholly inside what is
// being painted. Otherwise nothing, and the caller draws through the painter.
std::optional<PixelTarget> directPixels(QPainter& painter, QRect rect);

} // namespace platform
