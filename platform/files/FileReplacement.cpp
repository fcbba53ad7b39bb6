#include "platform/files/FileReplacement.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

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

// A link in the file's place (dotfiles kept in a repository) stays a link:
// the file it leads to is the one replaced. Empty when the links go round.
QString linkedFile(const QString& path)
{
    QString target = path;
    for (int hop = 0; hop < 40; ++hop) {
        const QFileInfo info(target);
        if (!info.isSymLink())
            return target;
        target = info.symLinkTarget();
    }
    return {};
}

// The new file while it is written: removed again unless it was renamed into place.
class NewFile {
public:
    NewFile() = default;
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;
    ~NewFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
        if (!name_.isEmpty() && !placed_)
            ::unlink(name_.constData());
    }

    // A name no other program can guess and take first, so no one can slip a
    // link or a file of their own in before the open.
    int create(const QString& folder, const QString& fileName, mode_t mode)
    {
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QString candidate = QStringLiteral("%1/.%2.%3")
                                          .arg(folder, fileName)
                                          .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
            const QByteArray name = QFile::encodeName(candidate);
            const int fd =
                ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW, mode);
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
    int fd_ = -1;
    QByteArray name_;
    bool placed_ = false;
};

// The rename is made durable too; a folder that cannot be synced (some
// network and FUSE file systems) still holds the new file whole.
void syncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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

bool replaceFile(const QString& path, std::string_view bytes, QString* reason)
{
    const QString target = linkedFile(path);
    if (target.isEmpty()) {
        tell(reason, systemError(ELOOP));
        return false;
    }
    const QByteArray targetName = QFile::encodeName(target);
    struct stat old {};
    const bool exists = ::lstat(targetName.constData(), &old) == 0;
    if (!exists && errno != ENOENT) {
        tell(reason, systemError(errno));
        return false;
    }
    if (exists && !S_ISREG(old.st_mode)) {
        tell(reason, QStringLiteral("%1 is not a regular file").arg(target));
        return false;
    }
    // A file the user made read-only is theirs to keep so; root may replace it,
    // as it may write it, and it stays read-only.
    if (exists && ::faccessat(AT_FDCWD, targetName.constData(), W_OK, AT_EACCESS) != 0) {
        tell(reason, QStringLiteral("%1 is read-only").arg(target));
        return false;
    }

    const QFileInfo info(target);
    NewFile file;
    // Private until it has the old file's mode; a first file gets what the umask allows.
    if (const int error = file.create(info.absolutePath(), info.fileName(), exists ? 0600 : 0666)) {
        tell(reason, QStringLiteral("Cannot create a file in %1: %2").arg(info.absolutePath(), systemError(error)));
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
    if (::rename(file.name().constData(), targetName.constData()) != 0) {
        tell(reason, QStringLiteral("Cannot replace %1: %2").arg(target, systemError(errno)));
        return false;
    }
    file.placed();
    syncFolder(info.absolutePath());
    return true;
}

} // namespace platform
