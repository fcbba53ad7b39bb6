#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// File-name patterns as the old file system took them: "*" any run of
// characters, "?" one character, letter case ignored, several patterns
// separated by ";". A pattern ending in ".*" also takes names without a dot,
// so "*.*" lists every file.
class FilePattern {
public:
    explicit FilePattern(std::string_view patterns);

    bool matches(std::string_view name) const;

private:
    std::vector<std::u32string> patterns_;
};

} // namespace platform
