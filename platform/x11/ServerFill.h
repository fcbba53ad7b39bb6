#pragma once

// A window's background filled by the X server itself. A new background colour
// over a whole screen would otherwise be a full-screen paint in the program and a
// full-screen copy in the server; the server fills the same pixels far cheaper.

#include <cstdint>

class QRegion;
class QWidget;

namespace platform::x11 {

class ServerFill {
public:
    ServerFill() = default;
    ~ServerFill();
    ServerFill(const ServerFill&) = delete;
    ServerFill& operator=(const ServerFill&) = delete;

    // Fills `region` (the window's pixels) with the colour (red in the low
    // byte). False where the window is not on X or its pixels are not plain
    // 8-bit channels; the caller then paints the region itself.
    bool fill(QWidget& window, const QRegion& region, std::uint32_t color);

private:
    std::uint32_t pixel(std::uint32_t color) const;

    std::uint32_t window_ = 0; // the native window the format below is for
    bool usable_ = false;
    int redShift_ = 0, greenShift_ = 0, blueShift_ = 0;
    std::uint32_t gc_ = 0; // drawing context on that window, made at the first fill
    std::uint32_t foreground_ = 0;
};

} // namespace platform::x11
