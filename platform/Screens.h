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

// The primary screen in the desktop's pixels: its corner is where twips count from.
PixelGeometry primaryScreenPixels();

} // namespace platform
