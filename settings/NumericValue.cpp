#include "settings/NumericValue.h"

#include <charconv>
#include <cstddef>
#include <limits>
#include <string>

namespace vortisk {

namespace {

// More significant digits than any double needs to be rounded correctly; the
// rest only matters as "something non-zero follows".
constexpr std::size_t MaxDigits = 800;
constexpr long long ExponentCap = 1'000'000'000;
// Far beyond the range of a double, yet harmless to print.
constexpr long long ScaleCap = 100'000;

class Scanner {
public:
    explicit Scanner(std::string_view text) : text_(text) {}

    // The next character that counts; '\0' at the end of the text.
    char peek()
    {
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n'))
            ++pos_;
        return pos_ < text_.size() ? text_[pos_] : '\0';
    }
    void take() { ++pos_; }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool takeSign(Scanner& in)
{
    const char c = in.peek();
    if (c == '+' || c == '-')
        in.take();
    return c == '-';
}

long long readExponent(Scanner& in)
{
    const char letter = in.peek();
    if (letter != 'E' && letter != 'e')
        return 0;
    in.take();
    const bool negative = takeSign(in);
    long long exponent = 0;
    while (isDigit(in.peek())) {
        if (exponent < ExponentCap)
            exponent = exponent * 10 + (in.peek() - '0');
        in.take();
    }
    // "1e" and "1e+" are the number 1: an exponent without digits is no exponent.
    return negative ? -exponent : exponent;
}

} // namespace

double NumericValue(std::string_view text)
{
    Scanner in(text);
    const bool negative = takeSign(in);

    // The number is 0.<digits> times ten to the power of scale.
    std::string digits;
    long long scale = 0;
    bool anyDigit = false;
    bool point = false;
    bool dropped = false;
    for (;;) {
        const char c = in.peek();
        if (isDigit(c)) {
            anyDigit = true;
            if (digits.empty() && c == '0') {
                if (point)
                    --scale;
            } else {
                if (digits.size() < MaxDigits)
                    digits += c;
                else if (c != '0')
                    dropped = true;
                if (!point)
                    ++scale;
            }
            in.take();
        } else if (c == '.' && !point) {
            point = true;
            in.take();
        } else {
            break;
        }
    }
    if (!anyDigit)
        return 0.0;
    const long long exponent = readExponent(in);
    if (digits.empty())
        return negative ? -0.0 : 0.0;
    if (dropped)
        digits += '1';

    scale += exponent;
    if (scale > ScaleCap)
        scale = ScaleCap;
    if (scale < -ScaleCap)
        scale = -ScaleCap;
    const std::string normal = "0." + digits + "e" + std::to_string(scale);

    double value = 0.0;
    const auto result = std::from_chars(normal.data(), normal.data() + normal.size(), value);
    if (result.ec == std::errc::result_out_of_range)
        value = scale > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    return negative ? -value : value;
}

} // namespace vortisk
