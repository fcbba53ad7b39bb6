/*
 * Checks a text in one pass from left to right: the index moves over sign, digits, point and
 * exponent, and the text passes only if that brings it exactly to the end.
 */
#include "settings/DecimalNumber.h"

#include <cstddef>

namespace vortisk {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

bool IsDecimalNumber(std::string_view text)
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
    // The count covers both sides of the point, so "5." and ".5" pass while "." and "+" fail.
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
        // "1e" is refused here, although NumericValue would read it as 1.
        if (exponentDigits == 0)
            return false;
    }
    return i == text.size();
}

} // namespace vortisk
