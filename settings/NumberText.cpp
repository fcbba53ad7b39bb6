#include "settings/NumberText.h"

#include <array>
#include <charconv>
#include <cmath>

namespace vortisk {

std::string SpeedText(std::int16_t speed)
{
    std::array<char, 8> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), speed);
    std::string digits(buffer.data(), result.ptr);
    return speed < 0 ? digits : " " + digits;
}

std::string ExtentDisplayText(float extent)
{
    // to_chars never looks at the locale, so the point stays ".". The general
    // form with 7 digits is printf's %.7g: it drops trailing zeros and uses an
    // exponent only for very small or very large numbers.
    std::array<char, 32> buffer{};
    const double magnitude = std::fabs(static_cast<double>(extent));
    const auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), magnitude, std::chars_format::general, 7);
    std::string text(buffer.data(), result.ptr);
    for (char& c : text) {
        if (c == 'e')
            c = 'E';
    }
    // A negative zero is written as 0.
    return extent < 0 ? "-" + text : text;
}

std::string ExtentText(float extent)
{
    const std::string text = ExtentDisplayText(extent);
    return extent < 0 ? text : " " + text;
}

} // namespace vortisk
