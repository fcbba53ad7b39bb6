#pragma once

#include <cstdint>
#include <optional>

namespace vortisk {

// The nearest whole number, a half going to the even neighbour (20.5 gives 20,
// 21.5 gives 22), whatever rounding mode the floating-point unit is in.
double RoundHalfEven(double value);

// The same into 16 bits; nothing when it is not finite or lies outside -32768..32767.
std::optional<std::int16_t> RoundToInt16(double value);

} // namespace vortisk
