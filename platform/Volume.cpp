/*
 * Lists the mounted volumes a user would take for drives, and finds the one a path lies on. Each
 * call to volumes() asks the system, or the source set in its place, anew, so the list follows
 * mounts as they come and go. Lookups go through volumes() as well and see the same source.
 */
#include "platform/Volume.h"

#include "platform/CurrentDrive.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>
#include <array>

namespace platform {

namespace {

std::function<std::vector<Volume>()>& volumeSource()
{
    // Built on first use, so it is ready even for a call made while other statics are being set
    // up.
    static std::function<std::vector<Volume>()> source;
    return source;
}

bool isPseudoFileSystem(const QStorageInfo& storage)
{
    static constexpr std::array<const char*, 24> pseudoTypes = {
        "proc",       "sysfs",      "devtmpfs",  "devpts",  "cgroup",          "cgroup2",
        "securityfs", "pstore",     "debugfs",   "tracefs", "configfs",        "fusectl",
        "mqueue",     "hugetlbfs",  "bpf",       "autofs",  "binfmt_misc",     "efivarfs",
        "nsfs",       "rpc_pipefs", "selinuxfs", "rootfs",  "fuse.gvfsd-fuse", "fuse.portal"};
    const QByteArray type = storage.fileSystemType();
    for (const char* pseudo : pseudoTypes) {
        if (type == pseudo)
            return true;
    }
    // Memory file systems are real places only outside the system's own trees.
    static constexpr std::array<const char*, 4> systemTrees = {"/proc", "/sys", "/dev", "/run"};
    const QString root = storage.rootPath();
    for (const char* tree : systemTrees) {
        const QString prefix = QString::fromLatin1(tree);
        // The added slash keeps the match to whole folder names: "/dev/shm" is in the tree of
        // "/dev", "/developer" is not.
        if (root == prefix || root.startsWith(prefix + QLatin1Char('/')))
            return true;
    }
    return false;
}

std::vector<Volume> systemVolumes()
{
    std::vector<Volume> result;
    for (const QStorageInfo& storage : QStorageInfo::mountedVolumes()) {
        if (!storage.isValid() || !storage.isReady() || isPseudoFileSystem(storage))
            continue;
        // Containers bind single files over others; a drive is a folder.
        const QFileInfo root(storage.rootPath());
        if (!root.isDir() || !root.isReadable())
            continue;
        Volume volume{storage.rootPath().toStdString(), storage.name().toStdString()};
        // Two mounts on the same folder make one drive, the first one listed.
        if (std::none_of(result.begin(), result.end(), [&](const Volume& v) { return v.root == volume.root; }))
            result.push_back(std::move(volume));
    }
    // Every path has a drive: the root folder stays one even where the mount
    // table does not show it (a chroot, some containers).
    const std::string rootFolder = QDir::rootPath().toStdString();
    // This also restores a root the loop above left out, such as one of type rootfs.
    if (std::none_of(result.begin(), result.end(), [&](const Volume& v) { return v.root == rootFolder; }))
        result.push_back({rootFolder, QStorageInfo::root().name().toStdString()});
    std::sort(result.begin(), result.end(), [](const Volume& a, const Volume& b) { return a.root < b.root; });
    return result;
}

// Tells whether path is root or lies below it, by whole folder names: "/media/usb" holds
// "/media/usb/a" but not "/media/usb2". A root that ends in a slash, like "/", already marks the
// boundary. The equal sizes are tested first so that path[root.size()] is never read past the end.
bool isPrefixFolder(std::string_view root, std::string_view path)
{
    if (!path.starts_with(root))
        return false;
    return path.size() == root.size() || root.ends_with('/') || path[root.size()] == '/';
}

} // namespace

std::string Volume::text() const
{
    return label.empty() ? root : root + " [" + label + "]";
}

std::vector<Volume> volumes()
{
    if (volumeSource())
        return volumeSource()();
    return systemVolumes();
}

void setVolumeSource(std::function<std::vector<Volume>()> source)
{
    volumeSource() = std::move(source);
    forgetDriveFolders();
}

std::optional<Volume> volumeFor(std::string_view pathOrDrive)
{
    const std::vector<Volume> all = volumes();
    for (const Volume& volume : all) {
        // Drive texts go first: taken as a path, "/media/usb [STICK]" would not match its own root
        // and would fall to "/".
        if (volume.text() == pathOrDrive)
            return volume;
    }
    std::optional<Volume> best;
    for (const Volume& volume : all) {
        // For "/media/usb/a" both "/" and "/media/usb" match, and the longer root wins whatever
        // order a source lists them in.
        if (isPrefixFolder(volume.root, pathOrDrive) && (!best || volume.root.size() > best->root.size()))
            best = volume;
    }
    return best;
}

} // namespace platform
