/*
 * Finds the scale and centring margins that fit the screen's scene into a window; the smaller
 * ratio wins, so neither side overflows.
 */
#include "hack/SceneFit.h"

#include <algorithm>
#include <cmath>

namespace vortisk {

platform::Window::View FitScene(int windowWidth, int windowHeight, int screenWidth, int screenHeight)
{
    if (screenWidth <= 0 || screenHeight <= 0 || windowWidth <= 0 || windowHeight <= 0)
        return {};
    const double scale =
        std::min(static_cast<double>(windowWidth) / screenWidth, static_cast<double>(windowHeight) / screenHeight);
    auto margin = [scale](int window, int screen) {
        // A 200x150 window for a 1600x900 screen scales by 0.125; the vertical margin of 18.75
        // rounds to 19.
        return static_cast<int>(std::floor((window - screen * scale) / 2 + 0.5));
    };
    return {scale, margin(windowWidth, screenWidth), margin(windowHeight, screenHeight)};
}

} // namespace vortisk
