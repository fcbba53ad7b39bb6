/*
 * Turns a typed text into a speed: blanks are trimmed, the whole text is checked, then it is
 * converted and rounded.
 */
#include "settings/SpeedEntry.h"

#include "settings/DecimalNumber.h"
#include "settings/NumericValue.h"
#include "settings/Rounding.h"

namespace vortisk {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

} // namespace

std::string_view WithoutBlanksAround(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::optional<std::int16_t> SpeedFromEntry(std::string_view text)
{
    text = WithoutBlanksAround(text);
    // NumericValue alone would read "3x" as 3 and "abc" as 0. Past this check only the range can
    // fail, as with "40000".
    if (!IsDecimalNumber(text))
        return std::nullopt;
    return RoundToInt16(NumericValue(text));
}

} // namespace vortisk
