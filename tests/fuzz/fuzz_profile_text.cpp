// The profile file's text: any file, then a few writes. Every accepted write
// reads back as written, touches one line at most (or adds one, or a section),
// and leaves the keys of other sections as they were; the last write of a key wins.

#include "platform/files/ProfileText.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Write {
    std::string section;
    std::string key;
    std::string value;
};

// The input is fields separated by the byte 0x01: first the file, then
// section, key and value of each write.
std::vector<std::string> fields(std::string_view input)
{
    std::vector<std::string> result;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = input.find('\x01', start);
        result.emplace_back(input.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos)
            return result;
        start = end + 1;
    }
}

std::string_view trimmed(std::string_view text)
{
    constexpr std::string_view blanks = " \t\r";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

bool sameName(std::string_view a, std::string_view b)
{
    a = trimmed(a);
    b = trimmed(b);
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

bool sameKey(const Write& a, const Write& b)
{
    return sameName(a.section, b.section) && sameName(a.key, b.key);
}

bool allDigits(const std::string& text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// " 20", " 2.5", " 1.5E+08": one blank, then a number as the settings store it.
bool isNumberForm(const std::string& value)
{
    if (value.size() < 2 || value[0] != ' ')
        return false;
    const std::string body = value.substr(1);
    const std::size_t e = body.find('E');
    const std::string mantissa = body.substr(0, e);
    const std::size_t point = mantissa.find('.');
    const bool plain = point == std::string::npos
        ? allDigits(mantissa)
        : allDigits(mantissa.substr(0, point)) && allDigits(mantissa.substr(point + 1));
    if (!plain || e == std::string::npos)
        return plain;
    std::string exponent = body.substr(e + 1);
    if (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-'))
        exponent.erase(0, 1);
    return allDigits(exponent);
}

// What a reader gets for a written value: the value itself, or for the stored
// number forms the number without its blank.
std::string readBack(const std::string& value)
{
    return isNumberForm(value) ? value.substr(1) : value;
}

// Old and new text differ in one stretch that holds no line end of the old text.
bool oneLineTouched(const std::string& before, const std::string& after)
{
    std::size_t prefix = 0;
    while (prefix < before.size() && prefix < after.size() && before[prefix] == after[prefix])
        ++prefix;
    std::size_t suffix = 0;
    while (suffix < before.size() - prefix && suffix < after.size() - prefix
           && before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
        ++suffix;
    return before.substr(prefix, before.size() - prefix - suffix).find('\n') == std::string::npos;
}

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<std::string> parts = fields(std::string_view(reinterpret_cast<const char*>(data), size));
    std::vector<Write> writes;
    for (std::size_t i = 1; i + 2 < parts.size() + 2 && writes.size() < 6; i += 3) {
        writes.push_back(
            {parts[i], i + 1 < parts.size() ? parts[i + 1] : "k", i + 2 < parts.size() ? parts[i + 2] : ""});
    }

    platform::ProfileText text(parts[0]);
    check(text.bytes() == parts[0]);
    std::vector<Write> done;
    for (const Write& write : writes) {
        if (platform::ProfileText::refusal(write.section, write.key, write.value))
            continue;
        const std::string before = text.bytes();
        std::vector<std::optional<std::string>> others;
        for (const Write& other : writes)
            others.push_back(text.value(other.section, other.key));

        text.setValue(write.section, write.key, write.value);

        const std::string after = text.bytes();
        check(text.value(write.section, write.key) == readBack(write.value));
        check(oneLineTouched(before, after));
        check(platform::ProfileText(after).bytes() == after);
        for (std::size_t i = 0; i < writes.size(); ++i) {
            if (!sameName(writes[i].section, write.section))
                check(text.value(writes[i].section, writes[i].key) == others[i]);
        }
        done.push_back(write);
    }
    // Read again from the bytes alone: the last write of each key wins.
    const platform::ProfileText reread(text.bytes());
    for (std::size_t i = 0; i < done.size(); ++i) {
        bool overwritten = false;
        for (std::size_t j = i + 1; j < done.size(); ++j)
            overwritten = overwritten || sameKey(done[i], done[j]);
        if (!overwritten)
            check(reread.value(done[i].section, done[i].key) == readBack(done[i].value));
    }
    return 0;
}
