#pragma once

#include <string_view>

namespace vortisk {

// True when the whole text is one plain decimal number: an optional sign,
// digits with at most one ".", and an optional exponent ("E" or "e", optional
// sign, digits); no blanks and nothing after it. What a user types or a
// command line gives is checked by this before the settings rule reads it.
bool IsDecimalNumber(std::string_view text);

} // namespace vortisk
