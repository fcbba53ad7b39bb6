#include "settings/NumericValue.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <string>

namespace vortisk {

double NumericValue(std::string_view text)
{
    // The characters of the number, blanks left out; from_chars then reads them
    // with "." as the point, whatever the locale.
    std::string number;
    std::size_t pos = 0;
    const auto peek = [&] {
        while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\n'))
            ++pos;
        return pos < text.size() ? text[pos] : '\0';
    };
    const auto take = [&] { number += text[pos++]; };
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };

    if (peek() == '-')
        take();
    else if (peek() == '+')
        ++pos;

    // The power of ten of the first non-zero digit, roughly: it tells which side
    // of the range a number from_chars refuses lies on.
    long long magnitude = 0;
    bool anyDigit = false, nonZero = false, point = false;
    for (char c = peek(); isDigit(c) || (c == '.' && !point); c = peek()) {
        if (c == '.') {
            point = true;
        } else {
            anyDigit = true;
            nonZero = nonZero || c != '0';
            magnitude += (nonZero && !point) ? 1 : (!nonZero && point) ? -1 : 0;
        }
        take();
    }
    if (!anyDigit)
        return 0.0;

    // "1e" and "1e+" are the number 1: an exponent without digits is no exponent.
    std::size_t end = number.size();
    // Far beyond the range of a double, and safe from overflow while it grows.
    constexpr long long ExponentCap = 1'000'000'000;
    long long exponent = 0;
    if (peek() == 'E' || peek() == 'e') {
        take();
        const bool minus = peek() == '-';
        if (minus || peek() == '+')
            take();
        for (; isDigit(peek()); take(), end = number.size())
            exponent = std::min(exponent * 10 + (text[pos] - '0'), ExponentCap);
        if (minus)
            exponent = -exponent;
    }
    number.resize(end);

    double value = 0.0;
    if (std::from_chars(number.data(), number.data() + number.size(), value).ec == std::errc::result_out_of_range) {
        value = magnitude + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
        if (number[0] == '-')
            value = -value;
    }
    return value;
}

} // namespace vortisk
