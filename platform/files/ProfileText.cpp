/*
 * Splits a profile's bytes into lines, each with its own end, and answers lookups by parsing those
 * lines again on every call, so no index can fall out of step with an edit. A lookup finds the
 * section header, then the key below it. setValue goes the same way, then changes one line or
 * inserts new ones, and bytes joins all lines again. setValue doesn't call refusal, so a caller
 * must ask it first.
 */
#include "platform/files/ProfileText.h"

namespace platform {

namespace {

constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

// A stray carriage return counts as a blank, so a file with odd line ends still reads cleanly.
std::string_view trimmed(std::string_view text)
{
    constexpr std::string_view blanks = " \t\r";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

// Changes A to Z alone, whatever the locale, so the bytes of a multi-byte UTF-8 letter must match
// exactly.
char asciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool sameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (asciiLower(a[i]) != asciiLower(b[i]))
            return false;
    }
    return true;
}

// Gives the name on a header line, or nothing for any other line. A missing "]" is accepted and
// text after the first one is ignored: "[Main" and "[Main] x" both give "Main". "[]" gives an
// empty name, which still ends the section before it.
std::optional<std::string_view> sectionName(std::string_view line)
{
    const auto text = trimmed(line);
    if (text.empty() || text.front() != '[')
        return std::nullopt;
    auto name = text.substr(1);
    const auto close = name.find(']');
    if (close != std::string_view::npos)
        name = name.substr(0, close);
    return trimmed(name);
}

struct KeyLine {
    std::string_view key;
    std::string_view value;
};

bool isQuote(char c)
{
    return c == '"' || c == '\'';
}

// The size test keeps a lone quote from counting as its own pair; two quotes alone enclose an
// empty value.
bool enclosedInQuotes(std::string_view value)
{
    return value.size() >= 2 && isQuote(value.front()) && value.front() == value.back();
}

// The value as a reader takes it: without the blanks around it, and without one
// pair of matching quotes, which let a value keep blanks of its own.
std::string_view unquoted(std::string_view stored)
{
    return enclosedInQuotes(stored) ? stored.substr(1, stored.size() - 2) : stored;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Returns `at` itself when no digit stands there, which callers take as a missing number part.
std::size_t digitsFrom(std::string_view text, std::size_t at)
{
    std::size_t end = at;
    while (end < text.size() && isDigit(text[end]))
        ++end;
    return end;
}

// The stored forms of numbers: one blank, digits, perhaps a point and digits,
// perhaps an exponent (" 20", " 2.5", " 1.5E+08"). Their blank is part of the
// form the file has always held; a reader skips it and gets the same number.
bool isNumberForm(std::string_view value)
{
    if (value.size() < 2 || value[0] != ' ')
        return false;
    std::size_t at = digitsFrom(value, 1);
    if (at == 1)
        return false;
    if (at < value.size() && value[at] == '.') {
        const std::size_t end = digitsFrom(value, at + 1);
        if (end == at + 1)
            return false;
        at = end;
    }
    if (at < value.size() && value[at] == 'E') {
        ++at;
        if (at < value.size() && (value[at] == '+' || value[at] == '-'))
            ++at;
        const std::size_t end = digitsFrom(value, at);
        if (end == at)
            return false;
        at = end;
    }
    // Anything left over rules the form out: " 1.5E+08" is used up at index 8, its size, while "
    // 20 " stops at 3 of 4 and so gets quotes.
    return at == value.size();
}

// A value in double quotes where it would not read back as written otherwise.
std::string storedForm(std::string_view value)
{
    const bool blankAtEdge = !value.empty()
        && (value.front() == ' ' || value.front() == '\t' || value.back() == ' ' || value.back() == '\t');
    // A value that already has quotes gets a second pair, because unquoted strips one pair on
    // reading and would otherwise take the value's own.
    if ((blankAtEdge && !isNumberForm(value)) || enclosedInQuotes(value))
        return "\"" + std::string(value) + "\"";
    return std::string(value);
}

bool hasLineBreak(std::string_view text)
{
    return text.find_first_of("\r\n") != std::string_view::npos;
}

bool isBlank(std::string_view text)
{
    return text.find_first_not_of(" \t") == std::string_view::npos;
}

// Splits at the first "=", so "a=b=c" is key "a" with value "b=c". That is why a value may hold
// "=" and a key may not.
std::optional<KeyLine> keyLine(std::string_view line)
{
    const auto equals = line.find('=');
    if (equals == std::string_view::npos)
        return std::nullopt;
    return KeyLine{trimmed(line.substr(0, equals)), trimmed(line.substr(equals + 1))};
}

} // namespace

std::optional<std::string> ProfileText::refusal(std::string_view section, std::string_view key, std::string_view value)
{
    if (isBlank(section))
        return "The section name is empty";
    // A bracket would end the name early or a line break would split the header, so a later lookup
    // would not find the section under this name.
    if (hasLineBreak(section) || section.find_first_of("[]") != std::string_view::npos)
        return "The section name holds a line break or a bracket";
    if (isBlank(key))
        return "The key is empty";
    // A key that starts with "[" would be read back as a section header.
    if (hasLineBreak(key) || key.find_first_of("=[") != std::string_view::npos)
        return "The key holds a line break, \"=\" or \"[\"";
    if (hasLineBreak(value))
        return "The value holds a line break";
    return std::nullopt;
}

bool sameProfileName(std::string_view a, std::string_view b)
{
    return sameName(a, b);
}

// Only "\n" ends a line; a "\r" counts as part of the end just before it. "a\r\nb" becomes "a"
// with "\r\n" and "b" with an empty end, and newline_ becomes "\r\n". Empty input gives no lines
// and leaves newline_ at its default.
ProfileText::ProfileText(std::string_view bytes)
{
    std::size_t pos = 0;
    bool newlineKnown = false;
    while (pos < bytes.size()) {
        const auto lineFeed = bytes.find('\n', pos);
        if (lineFeed == std::string_view::npos) {
            lines_.push_back({std::string(bytes.substr(pos)), {}});
            break;
        }
        auto text = bytes.substr(pos, lineFeed - pos);
        std::string end = "\n";
        if (!text.empty() && text.back() == '\r') {
            text.remove_suffix(1);
            end = "\r\n";
        }
        // New lines follow the style the file already uses.
        if (!newlineKnown) {
            newline_ = end;
            newlineKnown = true;
        }
        lines_.push_back({std::string(text), std::move(end)});
        pos = lineFeed + 1;
    }
}

// The mark is hidden from parsing but stays in the stored line, so bytes still returns it. Without
// this, a "[" after the mark would not be seen as the start of a header. The view points into
// lines_ and must not be kept across an edit.
std::string_view ProfileText::lineText(std::size_t index) const
{
    std::string_view text = lines_[index].text;
    // Editors on other systems like to start a file with a byte order mark.
    if (index == 0 && text.starts_with(byteOrderMark))
        text.remove_prefix(byteOrderMark.size());
    return text;
}

std::optional<std::size_t> ProfileText::findSection(std::string_view section) const
{
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const auto name = sectionName(lineText(i));
        if (name && sameName(*name, section))
            return i;
    }
    return std::nullopt;
}

// Index of the next header, or the line count for the last section.
std::size_t ProfileText::sectionEnd(std::size_t header) const
{
    std::size_t i = header + 1;
    while (i < lines_.size() && !sectionName(lineText(i)))
        ++i;
    return i;
}

// Looks only as far as the next header, so keys under a second section of the same name are not
// found.
std::optional<std::size_t> ProfileText::findKey(std::size_t header, std::string_view key) const
{
    const auto end = sectionEnd(header);
    for (std::size_t i = header + 1; i < end; ++i) {
        const auto line = keyLine(lineText(i));
        if (line && sameName(line->key, key))
            return i;
    }
    return std::nullopt;
}

std::optional<std::string> ProfileText::value(std::string_view section, std::string_view key) const
{
    section = trimmed(section);
    key = trimmed(key);
    const auto header = findSection(section);
    if (!header)
        return std::nullopt;
    const auto index = findKey(*header, key);
    if (!index)
        return std::nullopt;
    // The parse can't come back empty here, as findKey chose this line by the same parse. The
    // result is a copy, independent of later edits.
    return std::string(unquoted(keyLine(lineText(*index))->value));
}

// Only the last line can lack an end; without one, a header added after it would join its text.
void ProfileText::endLastLine()
{
    if (!lines_.empty() && lines_.back().end.empty())
        lines_.back().end = newline_;
}

void ProfileText::setValue(std::string_view section, std::string_view key, std::string_view value)
{
    section = trimmed(section);
    key = trimmed(key);
    std::string text;
    // Three more for "=" and a possible pair of quotes.
    text.reserve(key.size() + 3 + value.size());
    text.append(key).append("=").append(storedForm(value));

    const auto header = findSection(section);
    if (!header) {
        endLastLine();
        lines_.push_back({"[" + std::string(section) + "]", newline_});
        lines_.push_back({std::move(text), newline_});
        return;
    }
    if (const auto index = findKey(*header, key)) {
        // The line keeps its end, but key spelling and spacing become the caller's: "Width = 5"
        // set through "width" to 6 becomes "width=6".
        lines_[*index].text = std::move(text);
        return;
    }
    // Blank lines that separate this section from the next stay after the new key.
    std::size_t last = *header;
    const auto end = sectionEnd(*header);
    for (std::size_t i = *header + 1; i < end; ++i) {
        if (!trimmed(lineText(i)).empty())
            last = i;
    }
    if (lines_[last].end.empty())
        lines_[last].end = newline_;
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(last + 1), Line{std::move(text), newline_});
}

// Without an edit this gives exactly the bytes the constructor took.
std::string ProfileText::bytes() const
{
    std::size_t size = 0;
    for (const auto& line : lines_)
        size += line.text.size() + line.end.size();
    std::string result;
    result.reserve(size);
    for (const auto& line : lines_)
        result.append(line.text).append(line.end);
    return result;
}

} // namespace platform
