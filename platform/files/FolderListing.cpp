#include "platform/files/FolderListing.h"

#include "platform/files/FilePattern.h"

#include <QDir>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <utility>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Names are bytes, which need not be UTF-8. Latin-1 maps each byte to one
// character and back, so the toolkit's path rules work on them unchanged.
QString bytePath(std::string_view path)
{
    return QString::fromLatin1(path.data(), static_cast<qsizetype>(path.size()));
}

std::string fromBytePath(const QString& path)
{
    const QByteArray bytes = path.toLatin1();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

struct FolderClose {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

enum class EntryKind { Folder, File };

bool isKind(const struct stat& info, EntryKind kind)
{
    return kind == EntryKind::Folder ? S_ISDIR(info.st_mode) : S_ISREG(info.st_mode);
}

// The folders and regular files that a name leads to, links followed; a link
// that leads nowhere is neither.
bool entryIs(DIR* dir, const dirent& entry, EntryKind kind)
{
    if (entry.d_type == DT_DIR)
        return kind == EntryKind::Folder;
    if (entry.d_type == DT_REG)
        return kind == EntryKind::File;
    struct stat info {};
    return ::fstatat(::dirfd(dir), entry.d_name, &info, 0) == 0 && isKind(info, kind);
}

std::vector<std::string> entryNames(std::string_view folder, EntryKind kind)
{
    // The working folder is listed by its relative name, which reaches it
    // even where its full path is too long for the system.
    const bool working = folder == workingFolder();
    const std::unique_ptr<DIR, FolderClose> dir(::opendir(working ? "." : std::string(folder).c_str()));
    std::vector<std::string> names;
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir.get())) {
        // Hidden entries, "." and ".." among them.
        if (entry->d_name[0] == '.')
            continue;
        if (entryIs(dir.get(), *entry, kind))
            names.emplace_back(entry->d_name);
    }
    return names;
}

// In the order of the text the lists show, letter case aside; names that show
// alike keep a fixed order by their bytes.
std::vector<std::string> sortedNames(std::vector<std::string> names)
{
    std::vector<std::pair<QString, std::string>> keyed;
    keyed.reserve(names.size());
    for (std::string& name : names)
        keyed.emplace_back(shownFileName(name), std::move(name));
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        const int order = a.first.compare(b.first, Qt::CaseInsensitive);
        if (order != 0)
            return order < 0;
        if (a.first != b.first)
            return a.first < b.first;
        return a.second < b.second;
    });
    std::vector<std::string> result;
    result.reserve(keyed.size());
    for (auto& entry : keyed)
        result.push_back(std::move(entry.second));
    return result;
}

} // namespace

QString shownFileName(std::string_view name)
{
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

std::string workingFolder()
{
    // The C library finds it however deep, one folder up at a time, and gives its bytes.
    const std::unique_ptr<char, decltype(&std::free)> path(::getcwd(nullptr, 0), &std::free);
    return path ? std::string(path.get()) : std::string();
}

std::string cleanFolderPath(std::string_view path)
{
    const QString text = bytePath(path);
    const std::string working = workingFolder();
    if (QDir::isAbsolutePath(text) || working.empty())
        return fromBytePath(QDir::cleanPath(text));
    return fromBytePath(QDir::cleanPath(bytePath(working) + QLatin1Char('/') + text));
}

std::string folderProblem(std::string_view folder)
{
    const std::string name(folder);
    struct stat info {};
    if (::stat(name.c_str(), &info) != 0)
        return errno == ENAMETOOLONG ? "its path is longer than the system allows" : "it does not exist";
    if (!S_ISDIR(info.st_mode))
        return "it is not a folder";
    if (::access(name.c_str(), R_OK | X_OK) != 0)
        return "access is denied";
    return {};
}

std::vector<std::string> folderAncestors(std::string_view folder)
{
    std::vector<std::string> chain;
    // By name alone: a folder deeper than the system's path limit still has its ancestors.
    QString path = bytePath(cleanFolderPath(folder));
    chain.push_back(fromBytePath(path));
    while (!QDir(path).isRoot()) {
        const QString up = QDir::cleanPath(path + QStringLiteral("/.."));
        if (up == path)
            break;
        path = up;
        chain.push_back(fromBytePath(path));
    }
    std::reverse(chain.begin(), chain.end());
    return chain;
}

std::vector<std::string> subfolderNames(std::string_view folder)
{
    return sortedNames(entryNames(folder, EntryKind::Folder));
}

std::vector<std::string> fileNames(std::string_view folder, const FilePattern& pattern)
{
    std::vector<std::string> names = entryNames(folder, EntryKind::File);
    std::erase_if(names, [&pattern](const std::string& name) { return !pattern.matches(name); });
    return sortedNames(std::move(names));
}

} // namespace platform
