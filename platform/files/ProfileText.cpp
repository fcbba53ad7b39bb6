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

std::optional<KeyLine> keyLine(std::string_view line)
{
    const auto equals = line.find('=');
    if (equals == std::string_view::npos)
        return std::nullopt;
    return KeyLine{trimmed(line.substr(0, equals)), trimmed(line.substr(equals + 1))};
}

} // namespace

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

std::size_t ProfileText::sectionEnd(std::size_t header) const
{
    std::size_t i = header + 1;
    while (i < lines_.size() && !sectionName(lineText(i)))
        ++i;
    return i;
}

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
    return std::string(keyLine(lineText(*index))->value);
}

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
    text.reserve(key.size() + 1 + value.size());
    text.append(key).append("=").append(value);

    const auto header = findSection(section);
    if (!header) {
        endLastLine();
        lines_.push_back({"[" + std::string(section) + "]", newline_});
        lines_.push_back({std::move(text), newline_});
        return;
    }
    if (const auto index = findKey(*header, key)) {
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
