#pragma once

#include "platform/Volume.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <string>
#include <utility>
#include <vector>

namespace support {

// A folder tree of the test's own, the working folder inside it, the drives the
// test names, and every message box caught instead of shown. The working folder,
// the drives and the message boxes are put back as they were when it goes.
class Workspace {
public:
    Workspace();
    ~Workspace();
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    bool isValid() const { return dir_.isValid(); }
    // A path inside the tree; an absolute path stays as it is.
    QString path(const QString& relative = QString()) const;
    // Makes the file and the folders above it.
    void makeFile(const QString& relative, const QByteArray& content = QByteArray()) const;
    void makeFolder(const QString& relative) const;
    void enter(const QString& relative) const;
    void setDrives(std::vector<platform::Volume> drives) const;

    // Prompt and title of each message box, in order.
    std::vector<std::pair<std::string, std::string>> messages;

private:
    QTemporaryDir dir_;
    QString savedWorkingFolder_;
};

} // namespace support
