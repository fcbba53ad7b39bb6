#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Section and key names match without regard to ASCII letter case.
bool sameProfileName(std::string_view a, std::string_view b);

// The text of a profile file held as lines that keep their own line ends, so
// that an edit touches one line and every other byte comes back as it was.
class ProfileText {
public:
    explicit ProfileText(std::string_view bytes);

    // Names match without regard to ASCII case; blanks around names and values
    // are not part of them, and one pair of matching quotes around a value is dropped.
    std::optional<std::string> value(std::string_view section, std::string_view key) const;
    // Why a key cannot be written, or nothing: names or values that would change
    // the file's structure once written.
    static std::optional<std::string> refusal(std::string_view section, std::string_view key, std::string_view value);
    // The value is written so that it reads back as it is: in double quotes when
    // it has blanks at an edge or is itself enclosed in matching quotes, except
    // the stored number forms (" 20"), which read back as the same number.
    // Replaces the first matching key line of the first matching section, or adds
    // the key after the section's last non-blank line, or adds the section at the end.
    void setValue(std::string_view section, std::string_view key, std::string_view value);
    std::string bytes() const;

private:
    struct Line {
        std::string text;
        std::string end; // "\n", "\r\n", or "" for a last line without a line end
    };

    std::string_view lineText(std::size_t index) const;
    std::optional<std::size_t> findSection(std::string_view section) const;
    std::size_t sectionEnd(std::size_t header) const;
    std::optional<std::size_t> findKey(std::size_t header, std::string_view key) const;
    void endLastLine();

    std::vector<Line> lines_;
    std::string newline_ = "\n";
};

} // namespace platform
