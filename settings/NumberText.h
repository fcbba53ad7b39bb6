#pragma once

#include <cstdint>
#include <string>

// The stored forms of the two numbers: one leading blank when not negative.
namespace vortisk {

// 20 gives " 20", 0 gives " 0", -5 gives "-5".
std::string SpeedText(std::int16_t speed);

// At most 7 significant digits, "." as the point, no trailing zeros: 4 gives
// " 4", 1.2 gives " 1.2", 2.25 gives " 2.25". Plain digits from 0.0001 up to
// below 1E7; outside that an exponent, as in " 1.5E+08" or " 2.5E-05".
std::string ExtentText(float extent);

// The same without the leading blank, as the dialog shows it: "4", "2.5".
std::string ExtentDisplayText(float extent);

} // namespace vortisk
