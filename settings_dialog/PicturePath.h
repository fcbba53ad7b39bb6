#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vortisk {

// The folder and the file name joined by exactly one separator, also in a root folder.
std::string ComposePicturePath(std::string_view folder, std::string_view name);

// The stored path up to and including its last separator; nothing without one.
std::optional<std::string> FolderOfPicturePath(std::string_view path);

} // namespace vortisk
