#include "platform/files/FolderListing.h"

#include "platform/files/FilePattern.h"
#include "platform/qt/QtConversions.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>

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
    // Without QDir::Hidden the iterator leaves out names starting with ".".
    QDirIterator it(toQString(folder), kind | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        names.append(it.fileName());
    }
    return names;
}

} // namespace

std::string cleanFolderPath(std::string_view path)
{
    return QDir::cleanPath(QDir::current().absoluteFilePath(toQString(path))).toStdString();
}

std::string folderProblem(std::string_view folder)
{
    const QFileInfo info(toQString(folder));
    if (!info.exists())
        return "it does not exist";
    if (!info.isDir())
        return "it is not a folder";
    if (!info.isReadable() || !info.isExecutable())
        return "access is denied";
    return {};
}

std::vector<std::string> folderAncestors(std::string_view folder)
{
    std::vector<std::string> chain;
    QDir dir(toQString(folder));
    chain.push_back(dir.absolutePath().toStdString());
    while (!dir.isRoot() && dir.cdUp())
        chain.push_back(dir.absolutePath().toStdString());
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
