// The numeric-value rule against the standard library: blanks, tabs and line
// feeds count nowhere, the number is the longest start that reads as one, and
// where that start is a plain decimal number the value is exactly strtod's.

#include "settings/NumericValue.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The longest start of `text` that the rule takes as a number; "" when it has no digit.
std::string numberStart(std::string_view text)
{
    std::size_t at = 0;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        ++at;
    bool digits = false;
    while (at < text.size() && isDigit(text[at])) {
        ++at;
        digits = true;
    }
    if (at < text.size() && text[at] == '.') {
        ++at;
        while (at < text.size() && isDigit(text[at])) {
            ++at;
            digits = true;
        }
    }
    if (!digits)
        return {};
    std::size_t end = at;
    if (at < text.size() && (text[at] == 'E' || text[at] == 'e')) {
        std::size_t exponent = at + 1;
        if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-'))
            ++exponent;
        if (exponent < text.size() && isDigit(text[exponent])) {
            while (exponent < text.size() && isDigit(text[exponent]))
                ++exponent;
            end = exponent;
        }
    }
    return std::string(text.substr(0, end));
}

bool same(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const double value = vortisk::NumericValue(text);
    check(!std::isnan(value));

    std::string packed;
    for (char c : text) {
        if (c != ' ' && c != '\t' && c != '\n')
            packed += c;
    }
    check(same(vortisk::NumericValue(packed), value));
    check(same(vortisk::NumericValue(packed + "x"), value));

    const std::string number = numberStart(packed);
    if (number.empty()) {
        check(value == 0.0);
        return 0;
    }
    // strtod reads in the program's locale, which is the "C" one here.
    check(same(std::strtod(number.c_str(), nullptr), value));
    return 0;
}
