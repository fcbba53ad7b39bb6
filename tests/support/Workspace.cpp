/*
 * Gives a test its own folder tree and diverts message boxes, drives and the working folder until
 * destruction, with relative names resolved through path().
 */
#include "support/Workspace.h"

#include "platform/MessageBox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

namespace support {

Workspace::Workspace() : savedWorkingFolder_(QDir::currentPath())
{
    // The handler captures this, so the destructor has to clear it before messages is gone.
    platform::setMessageBoxHandler(
        [this](const std::string& prompt, const std::string& title) { messages.emplace_back(prompt, title); });
}

Workspace::~Workspace()
{
    platform::setMessageBoxHandler({});
    platform::setVolumeSource({});
    // Members are destroyed after this body, so the working folder is switched back before dir_
    // removes the tree.
    QDir::setCurrent(savedWorkingFolder_);
}

QString Workspace::path(const QString& relative) const
{
    return relative.isEmpty() ? dir_.path() : QDir(dir_.path()).filePath(relative);
}

void Workspace::makeFile(const QString& relative, const QByteArray& content) const
{
    // QFile creates no folders, so "a/b.txt" needs "a" made first.
    QDir().mkpath(QFileInfo(path(relative)).absolutePath());
    QFile file(path(relative));
    // On failure this returns from the helper only; the calling test runs on.
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path(relative)));
    file.write(content);
}

void Workspace::makeFolder(const QString& relative) const
{
    QVERIFY2(QDir().mkpath(path(relative)), qPrintable(path(relative)));
}

void Workspace::enter(const QString& relative) const
{
    QVERIFY2(QDir::setCurrent(path(relative)), qPrintable(path(relative)));
}

void Workspace::setDrives(std::vector<platform::Volume> drives) const
{
    platform::setVolumeSource([drives = std::move(drives)] { return drives; });
}

} // namespace support
