/*
 * Turns typed speed text into a rounded 16-bit number, or into nothing when it is not a number.
 * Blanks and tabs at both ends are dropped first. What remains must pass the syntax check as a
 * whole before it is converted.
 */
#include "settings_dialog/SpeedEntry.h"

#include "settings/NumericValue.h"
#include "settings/Rounding.h"

namespace vortisk {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Sign, digits with at most one ".", an optional exponent: the whole text.
bool isDecimalNumber(std::string_view text)
{
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    std::size_t digits = 0;
    while (i < text.size() && isDigit(text[i])) {
        ++i;
        ++digits;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && isDigit(text[i])) {
            ++i;
            ++digits;
        }
    }
    // Digits on both sides of the point count together, so "5." and ".5" pass while "", "-" and
    // "." fail.
    if (digits == 0)
        return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        std::size_t exponentDigits = 0;
        while (i < text.size() && isDigit(text[i])) {
            ++i;
            ++exponentDigits;
        }
        if (exponentDigits == 0)
            return false;
    }
    return i == text.size();
}

} // namespace

std::optional<std::int16_t> SpeedFromEntry(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    // NumericValue reads the longest numeric start, so without this check "20x" would be taken as
    // 20.
    if (!isDecimalNumber(text))
        return std::nullopt;
    return RoundToInt16(NumericValue(text));
}

} // namespace vortisk
