/*
 * Gives each drive its own current folder although the process has only one working folder. The
 * drive holding the working folder is current; folders left on other drives are kept in a map by
 * the drive's root. ChDrive asks CurDir where to go, then records the folder it left.
 */
#include "platform/CurrentDrive.h"

#include "platform/Volume.h"
#include "platform/files/FolderListing.h"

#include <map>

#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// By the folder's bytes, which need not be UTF-8.
bool isFolder(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The folder each drive other than the current one had when the program left it.
std::map<std::string, std::string>& driveFolders()
{
    static std::map<std::string, std::string> folders;
    return folders;
}

} // namespace

std::string CurrentDrive()
{
    const auto volume = volumeFor(workingFolder());
    return volume ? volume->text() : std::string();
}

std::string CurDir(std::string_view drive)
{
    const auto volume = volumeFor(drive);
    if (!volume)
        return {};
    const std::string working = workingFolder();
    const auto current = volumeFor(working);
    if (current && current->root == volume->root)
        return working;
    const auto remembered = driveFolders().find(volume->root);
    // The remembered folder may have been removed since, in which case the drive falls back to its
    // root.
    if (remembered != driveFolders().end() && isFolder(remembered->second))
        return remembered->second;
    return volume->root;
}

bool ChDrive(std::string_view drive)
{
    const auto volume = volumeFor(drive);
    if (!volume)
        return false;
    const std::string working = workingFolder();
    const auto current = volumeFor(working);
    if (current && current->root == volume->root)
        return true;
    if (::chdir(CurDir(volume->root).c_str()) != 0)
        return false;
    // Recorded only once chdir has succeeded, so a failed change leaves the map as it was. A
    // working folder on no known drive is not remembered.
    if (current)
        driveFolders()[current->root] = working;
    return true;
}

void forgetDriveFolders()
{
    driveFolders().clear();
}

} // namespace platform
