#include "settings/Rounding.h"

#include <cmath>

namespace vortisk {

double RoundHalfEven(double value)
{
    // Worked out by hand rather than with rint, which follows whatever rounding
    // mode the floating-point unit happens to be in. Both steps are exact.
    double whole = std::floor(value);
    const double fraction = value - whole;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0.0))
        whole += 1.0;
    return whole;
}

std::optional<std::int16_t> RoundToInt16(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    const double whole = RoundHalfEven(value);
    if (whole < -32768.0 || whole > 32767.0)
        return std::nullopt;
    return static_cast<std::int16_t>(whole);
}

} // namespace vortisk
