#pragma once

#include <string>

namespace platform {

// A font as the design names it; the system's font matching finds the nearest installed one.
struct Font {
    std::string name;
    float size = 8.25f;
    bool bold = false;
};

} // namespace platform
