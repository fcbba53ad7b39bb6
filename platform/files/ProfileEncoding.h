#pragma once

#include <QString>

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// A settings file may come from an editor that saved it in UTF-16 with a byte
// order mark (Notepad's "Unicode"). The profile text is handled as UTF-8; this
// gives a file's text so and turns an edited text back into the file's own
// encoding, so that a save never mixes two encodings in one file. Any other
// file is taken byte for byte.
class ProfileEncoding {
public:
    // Tells the encoding from the file's first bytes.
    explicit ProfileEncoding(std::string_view fileBytes);

    // The file's text, in UTF-8 where the file is in UTF-16.
    const std::string& text() const { return text_; }

    // The bytes a file in this encoding holds for `text`; nothing, and *reason,
    // when they would not keep every other character of the file as it was.
    std::optional<std::string> fileBytes(std::string_view text, QString* reason = nullptr) const;

private:
    enum class Kind { Bytes, Utf16LittleEndian, Utf16BigEndian };

    Kind kind_ = Kind::Bytes;
    std::string text_;
    // The file decodes and encodes back to the same bytes.
    bool exact_ = true;
};

} // namespace platform
