#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Private profile files: "[Section]" headers, each followed by "key=value" lines.
// Section and key names match without regard to ASCII case; the first matching
// section, and the first matching key inside it, win. Blanks and tabs around
// names and values are not part of them, and one pair of matching quotes (double
// or single) around a value is dropped on reading; a value that would not read
// back as written goes into double quotes (the stored number forms such as " 20"
// excepted: they read back as the same number). Only a regular file of at most
// 16 MiB is read; anything else reads as missing and is never replaced. Values
// are UTF-8; the file's bytes are kept as they are. A file in UTF-16 (with its
// byte order mark, as Notepad saves it) is read, and written back in UTF-16.
namespace platform {

// The value, read whole; defaultValue when the file, the section or the key is missing.
std::string GetPrivateProfileString(std::string_view section, std::string_view key, std::string_view defaultValue,
                                    std::string_view fileName);

// Sets one key, creating the folder, the file and the section as needed.
// Every other byte of the file stays as it was. The new file replaces the old
// one in one step, once it is wholly on the disk, and keeps its mode, so a
// failure (a full disk) leaves the old file byte for byte. A key that is empty
// or holds "=", "[" or a line break, or a value holding a line break, is refused.
// A link in the file's or a folder's place is followed only when it belongs to
// the user saving or to root, and nothing is written into a folder that another
// user owns: the save fails instead, everything left as it was.
// On failure *error (if given) gets a short human reason.
bool WritePrivateProfileString(std::string_view section, std::string_view key, std::string_view value,
                               std::string_view fileName, std::string* error = nullptr);

// Several keys of one section, applied in order, then written in one step: all or nothing.
bool WritePrivateProfileStrings(std::string_view section,
                                const std::vector<std::pair<std::string, std::string>>& entries,
                                std::string_view fileName, std::string* error = nullptr);

// True when two section or key names are the same name for the profile functions.
bool ProfileNamesMatch(std::string_view a, std::string_view b);

// Where a bare file name lives: $XDG_CONFIG_HOME/<name> (default ~/.config/<name>,
// the home taken from the password database where HOME is unset or empty), the
// folder's name taken as the bytes the environment holds;
// empty when there is no home. A name with a folder is used as it is.
std::string profilePath(std::string_view fileName);

} // namespace platform
