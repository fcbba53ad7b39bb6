#pragma once

#include <cstdint>
#include <string_view>

// How a stored text becomes the value a window uses.
namespace vortisk {

inline constexpr std::int16_t DefaultSpeed = 20;
inline constexpr float DefaultExtent = 4.0f;

// The stored number rounded to the nearest whole number, halves to even;
// DefaultSpeed when the text is empty or the number lies outside the 16-bit range.
std::int16_t SpeedFromSetting(std::string_view stored);

// The stored number rounded to single precision; DefaultExtent when the text is
// empty or the number is too large for single precision.
float ExtentFromSetting(std::string_view stored);

} // namespace vortisk
