#pragma once

#include <QString>

#include <string>
#include <string_view>
#include <vector>

namespace platform {

class FilePattern;

// Names and paths here are bytes, as the system holds them; they need not be
// UTF-8. The lists show a name as its UTF-8 text, each byte that is not part
// of it as the replacement character, as the desktop's file managers do.
QString shownFileName(std::string_view name);

// The program's working folder, however deep: the system's path limit does not
// cut it off (a folder that deep can still be shown, if not opened by its path).
std::string workingFolder();

// A folder as the lists hold it: absolute (relative to the working folder),
// without "." or "..", and without a final separator except at the root.
std::string cleanFolderPath(std::string_view path);

// Why a folder cannot be shown ("it does not exist", "access is denied", "its
// path is longer than the system allows"); "" when it can.
std::string folderProblem(std::string_view folder);

// The folders from the root down to this one, itself last, as full paths.
std::vector<std::string> folderAncestors(std::string_view folder);

// The names of the subfolders or of the matching files; hidden entries (names
// starting with ".") are left out, and the names are sorted without regard to case.
std::vector<std::string> subfolderNames(std::string_view folder);
std::vector<std::string> fileNames(std::string_view folder, const FilePattern& pattern);

} // namespace platform
