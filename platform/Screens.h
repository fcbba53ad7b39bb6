#pragma once

#include "platform/Twips.h"

#include <vector>

namespace platform {

// A screen's rectangle in twips, from the primary screen's top-left corner (so
// negative for a screen left of or above it).
struct ScreenArea {
    float left = 0;
    float top = 0;
    float width = 0;
    float height = 0;
};

// Every screen except the primary one, which maximized windows cover.
std::vector<ScreenArea> otherScreens();

// The primary screen in the desktop's own pixels (see devicePixelRatio): its
// corner is where twips count from.
PixelGeometry primaryScreenPixels();

// A rectangle of the desktop's own pixels in the toolkit's. The toolkit keeps a
// scaled screen's corner where the desktop has it and counts its own pixels from
// there, so a window is converted by the screen it lies on.
PixelGeometry toolkitPixels(const PixelGeometry& desktop);

} // namespace platform
