#pragma once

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

} // namespace platform
