#include "platform/files/FolderListing.h"

#include "platform/files/FilePattern.h"
#include "platform/qt/QtConversions.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <cstdlib>
#include <memory>

#if defined(Q_OS_UNIX)
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace platform {

namespace {

std::vector<std::string> sortedNames(QStringList names)
{
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int order = a.compare(b, Qt::CaseInsensitive);
        return order != 0 ? order < 0 : a < b;
    });
    std::vector<std::string> result;
    result.reserve(static_cast<std::size_t>(names.size()));
    for (const QString& name : names)
        result.push_back(name.toStdString());
    return result;
}

QStringList entryNames(std::string_view folder, QDir::Filters kind)
{
    QStringList names;
    // The working folder is listed by its relative name, which reaches it
    // even where its full path is too long for the system.
    const bool working = folder == workingFolder();
    // Without QDir::Hidden the iterator leaves out names starting with ".".
    QDirIterator it(working ? QStringLiteral(".") : toQString(folder), kind | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        names.append(it.fileName());
    }
    return names;
}

} // namespace

std::string workingFolder()
{
    const QString current = QDir::currentPath();
    if (!current.isEmpty())
        return current.toStdString();
#if defined(Q_OS_UNIX)
    // Past the system's path limit the toolkit gives up on it; the C library
    // still finds it, one folder up at a time.
    const std::unique_ptr<char, decltype(&std::free)> path(::getcwd(nullptr, 0), &std::free);
    if (path)
        return path.get();
#endif
    return {};
}

std::string cleanFolderPath(std::string_view path)
{
    const QString text = toQString(path);
    const QString working = toQString(workingFolder());
    if (QDir::isAbsolutePath(text) || working.isEmpty())
        return QDir::cleanPath(text).toStdString();
    return QDir::cleanPath(working + QLatin1Char('/') + text).toStdString();
}

std::string folderProblem(std::string_view folder)
{
    const QFileInfo info(toQString(folder));
    if (!info.exists()) {
#if defined(Q_OS_UNIX)
        struct stat status {};
        if (::stat(std::string(folder).c_str(), &status) != 0 && errno == ENAMETOOLONG)
            return "its path is longer than the system allows";
#endif
        return "it does not exist";
    }
    if (!info.isDir())
        return "it is not a folder";
    if (!info.isReadable() || !info.isExecutable())
        return "access is denied";
    return {};
}

std::vector<std::string> folderAncestors(std::string_view folder)
{
    std::vector<std::string> chain;
    // By name alone: a folder deeper than the system's path limit still has its ancestors.
    QString path = QDir(toQString(folder)).absolutePath();
    chain.push_back(path.toStdString());
    while (!QDir(path).isRoot()) {
        const QString up = QDir::cleanPath(path + QStringLiteral("/.."));
        if (up == path)
            break;
        path = up;
        chain.push_back(path.toStdString());
    }
    std::reverse(chain.begin(), chain.end());
    return chain;
}

std::vector<std::string> subfolderNames(std::string_view folder)
{
    return sortedNames(entryNames(folder, QDir::Dirs));
}

std::vector<std::string> fileNames(std::string_view folder, const FilePattern& pattern)
{
    QStringList names = entryNames(folder, QDir::Files);
    names.removeIf([&pattern](const QString& name) { return !pattern.matches(name.toStdString()); });
    return sortedNames(std::move(names));
}

} // namespace platform
