#include "platform/CurrentDrive.h"

#include "platform/Volume.h"
#include "platform/files/FolderListing.h"

#include <QDir>
#include <QFileInfo>

#include <map>

namespace platform {

namespace {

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
    if (remembered != driveFolders().end() && QFileInfo(QString::fromStdString(remembered->second)).isDir())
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
    if (!QDir::setCurrent(QString::fromStdString(CurDir(volume->root))))
        return false;
    if (current)
        driveFolders()[current->root] = working;
    return true;
}

void forgetDriveFolders()
{
    driveFolders().clear();
}

} // namespace platform
