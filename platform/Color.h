#pragma once

#include <cstdint>

namespace platform {

// Colours are 32-bit values with red in the low byte; values with the high bit
// set name the system's colours, which come from the application palette.
constexpr std::uint32_t rgb(int red, int green, int blue)
{
    return static_cast<std::uint32_t>(red & 0xFF) | (static_cast<std::uint32_t>(green & 0xFF) << 8)
        | (static_cast<std::uint32_t>(blue & 0xFF) << 16);
}

namespace SystemColor {
constexpr std::uint32_t WindowBackground = 0x80000005;
constexpr std::uint32_t WindowText = 0x80000008;
constexpr std::uint32_t ButtonFace = 0x8000000F;
constexpr std::uint32_t ButtonText = 0x80000012;
} // namespace SystemColor

} // namespace platform
