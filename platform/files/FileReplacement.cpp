#include "platform/files/FileReplacement.h"

#include "platform/files/FilePlace.h"

#include <QRandomGenerator>

#include <optional>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

void tell(QString* reason, const QString& text)
{
    if (reason)
        *reason = text;
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The new file while it is written: removed again unless it was renamed into place.
class NewFile {
public:
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;
    explicit NewFile(int folder) : folder_(folder) {}
    ~NewFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
        if (!name_.isEmpty() && !placed_)
            ::unlinkat(folder_, name_.constData(), 0);
    }

    // A name no other program can guess and take first, so no one can slip a
    // link or a file of their own in before the open.
    int create(const QByteArray& fileName, mode_t mode)
    {
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QByteArray name = "." + fileName + "."
                + QByteArray::number(QRandomGenerator::system()->generate64(), 16).rightJustified(16, '0');
            const int fd = ::openat(folder_, name.constData(),
                                    O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW, mode);
            if (fd >= 0) {
                fd_ = fd;
                name_ = name;
                return 0;
            }
            if (errno != EEXIST)
                return errno;
        }
        return EEXIST;
    }

    int fd() const { return fd_; }
    const QByteArray& name() const { return name_; }

    // Every byte, however the kernel splits the writes.
    int writeAll(std::string_view bytes) const
    {
        const char* next = bytes.data();
        std::size_t left = bytes.size();
        while (left > 0) {
            const ssize_t written = ::write(fd_, next, left);
            if (written < 0) {
                if (errno == EINTR)
                    continue;
                return errno;
            }
            if (written == 0)
                return ENOSPC;
            next += written;
            left -= static_cast<std::size_t>(written);
        }
        return 0;
    }

    int sync() const
    {
        int result;
        do
            result = ::fsync(fd_);
        while (result != 0 && errno == EINTR);
        return result == 0 ? 0 : errno;
    }

    // On Linux the descriptor is gone even when close reports an interruption,
    // so that is no failure; anything else (a delayed write error) is.
    int close()
    {
        const int result = ::close(fd_);
        fd_ = -1;
        return (result != 0 && errno != EINTR) ? errno : 0;
    }

    void placed() { placed_ = true; }

private:
    int folder_;
    int fd_ = -1;
    QByteArray name_;
    bool placed_ = false;
};

// The rename is made durable too; a folder that cannot be synced (some
// network and FUSE file systems) still holds the new file whole.
void syncFolder(int folder)
{
    const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// Root saving a user's file gives it back to the user. Elsewhere this may
// fail (another owner, a file system without modes): the file is then ours,
// as any editor's save makes it. Set-id bits have no use on a settings file.
void takeOver(int fd, const struct stat& old)
{
    if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
        const bool given = ::fchown(fd, old.st_uid, old.st_gid) == 0;
        static_cast<void>(given);
    }
    ::fchmod(fd, old.st_mode & 0777);
}

} // namespace

bool replaceFile(const QByteArray& path, std::string_view bytes, QString* reason, bool makeFolders)
{
    // Judged now, at the save, not when the file was read: the place may have
    // changed while the user looked at its values.
    const std::optional<FilePlace> place = FilePlace::forWriting(path, makeFolders, reason);
    if (!place)
        return false;
    const int folder = place->folder();
    const QByteArray& name = place->name();
    const QString shownPath = place->shownPath();
    struct stat old {};
    const bool exists = ::fstatat(folder, name.constData(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    if (!exists && errno != ENOENT) {
        tell(reason, systemError(errno));
        return false;
    }
    if (exists && !S_ISREG(old.st_mode)) {
        tell(reason, QStringLiteral("%1 is not a regular file").arg(shownPath));
        return false;
    }
    // A file the user made read-only is theirs to keep so; root may replace it,
    // as it may write it, and it stays read-only.
    if (exists && ::faccessat(folder, name.constData(), W_OK, AT_EACCESS) != 0) {
        tell(reason, QStringLiteral("%1 is read-only").arg(shownPath));
        return false;
    }

    NewFile file(folder);
    // Private until it has the old file's mode; a first file gets what the umask allows.
    if (const int error = file.create(name, exists ? 0600 : 0666)) {
        const QString folderName = shownPath.left(shownPath.lastIndexOf(QLatin1Char('/')));
        tell(reason, QStringLiteral("Cannot create a file in %1: %2").arg(folderName, systemError(error)));
        return false;
    }
    if (exists)
        takeOver(file.fd(), old);
    if (const int error = file.writeAll(bytes)) {
        tell(reason, QStringLiteral("Cannot write the new file: %1").arg(systemError(error)));
        return false;
    }
    if (const int error = file.sync()) {
        tell(reason, QStringLiteral("Cannot write the new file to the disk: %1").arg(systemError(error)));
        return false;
    }
    if (const int error = file.close()) {
        tell(reason, QStringLiteral("Cannot write the new file to the disk: %1").arg(systemError(error)));
        return false;
    }
    if (::renameat(folder, file.name().constData(), folder, name.constData()) != 0) {
        tell(reason, QStringLiteral("Cannot replace %1: %2").arg(shownPath, systemError(errno)));
        return false;
    }
    file.placed();
    syncFolder(folder);
    return true;
}

} // namespace platform
