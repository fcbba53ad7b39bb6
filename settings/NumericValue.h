#pragma once

#include <string_view>

namespace vortisk {

// The number a text begins with, read by the settings rule: blanks, tabs and
// line feeds are skipped wherever they occur; an optional sign, digits with at
// most one ".", and an optional exponent ("E" or "e", optional sign, digits).
// Reading stops at the first character that cannot continue the number; a text
// that begins with no number gives 0. The point is always ".", whatever the locale.
// Too large a number gives an infinity.
double NumericValue(std::string_view text);

} // namespace vortisk
