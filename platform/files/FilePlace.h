#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace platform {

// Where a file that the program writes may go, judged by who controls the
// folders on the way. A link is followed only when the user writing or root
// owns it: the kernel's protected_symlinks rule asks that much in shared
// folders, and in a folder that another user controls, that user's link is the
// very thing to distrust. Only a folder that the user writing or root owns is
// written into, since any other owner can swap what lies in it. The place is
// held as an open folder and a name, so nothing renamed or swapped after the
// check changes where the bytes go.
class FilePlace {
public:
    // The place of `path` (bytes, as the system holds names), its links
    // followed as above; missing folders are made, private, when `makeFolders`.
    // Empty, with *reason (if given), when the place is not safe or cannot be reached.
    static std::optional<FilePlace> forWriting(const QByteArray& path, bool makeFolders, QString* reason = nullptr);

    FilePlace(FilePlace&& other) noexcept;
    FilePlace& operator=(FilePlace&& other) noexcept;
    FilePlace(const FilePlace&) = delete;
    FilePlace& operator=(const FilePlace&) = delete;
    ~FilePlace();

    // The folder, as a path descriptor for the *at calls; the file's name in
    // it, and the whole path for messages.
    int folder() const { return folder_; }
    const QByteArray& name() const { return name_; }
    QString shownPath() const;

private:
    FilePlace(int folder, QByteArray name, QByteArray path);

    int folder_ = -1;
    QByteArray name_;
    QByteArray path_;
};

} // namespace platform
