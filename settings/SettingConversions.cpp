#include "settings/SettingConversions.h"

#include "settings/NumericValue.h"
#include "settings/Rounding.h"

#include <cmath>
#include <limits>

namespace vortisk {

namespace {

// Halfway between the largest float and the next power of two: from here on a
// double rounds to an infinite float.
constexpr double FloatOverflow = 0x1.ffffffp127;

} // namespace

std::int16_t SpeedFromSetting(std::string_view stored)
{
    if (stored.empty())
        return DefaultSpeed;
    return RoundToInt16(NumericValue(stored)).value_or(DefaultSpeed);
}

float ExtentFromSetting(std::string_view stored)
{
    if (stored.empty())
        return DefaultExtent;
    const double value = NumericValue(stored);
    if (std::isnan(value) || std::fabs(value) >= FloatOverflow)
        return DefaultExtent;
    // Just past the largest float, rounding to nearest still lands on it; the
    // cast alone would be undefined there.
    constexpr double largest = std::numeric_limits<float>::max();
    if (std::fabs(value) > largest)
        return value < 0 ? -std::numeric_limits<float>::max() : std::numeric_limits<float>::max();
    return static_cast<float>(value);
}

} // namespace vortisk
