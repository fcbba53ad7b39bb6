#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vortisk {

// The speed a typed text stands for: a decimal number with blanks around it,
// rounded to a whole number with halves to the even neighbour ("12.5" gives 12,
// "13.5" gives 14). Nothing while the text is no number ("", "abc", "3x") or
// lies outside the 16-bit range.
std::optional<std::int16_t> SpeedFromEntry(std::string_view text);

// The text without the blanks and tabs around it, as a typed number is read.
std::string_view WithoutBlanksAround(std::string_view text);

} // namespace vortisk
