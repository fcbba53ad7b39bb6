/*
 * Joins and splits picture paths purely as text, without asking the file system whether anything
 * exists.
 */
#include "settings_dialog/PicturePath.h"

namespace vortisk {

namespace {
constexpr char Separator = '/';
}

std::string ComposePicturePath(std::string_view folder, std::string_view name)
{
    std::string path(folder);
    if (!path.ends_with(Separator))
        path += Separator;
    path += name;
    return path;
}

std::optional<std::string> FolderOfPicturePath(std::string_view path)
{
    const std::size_t last = path.rfind(Separator);
    if (last == std::string_view::npos)
        return std::nullopt;
    // Keeping the separator makes "/a.bmp" give "/" instead of an empty folder.
    return std::string(path.substr(0, last + 1));
}

} // namespace vortisk
