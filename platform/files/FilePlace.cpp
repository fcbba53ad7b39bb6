#include "platform/files/FilePlace.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace platform {

namespace {

// As many links as the kernel follows in one name.
constexpr int MaxLinks = 40;

void tell(QString* reason, const QString& text)
{
    if (reason)
        *reason = text;
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString shown(const QByteArray& path)
{
    return QFile::decodeName(path);
}

bool trusted(uid_t owner)
{
    return owner == ::geteuid() || owner == 0;
}

QString accountName(uid_t uid)
{
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
        return QStringLiteral("%1 (%2)").arg(QFile::decodeName(found->pw_name)).arg(uid);
    return QStringLiteral("%1").arg(uid);
}

QByteArray joined(const QByteArray& folder, const QByteArray& name)
{
    if (folder.isEmpty())
        return name;
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { reset(); }
    void reset(int fd = -1)
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

enum class LinkCheck { NotLink, Followed, Refused };

// Reads the link `name` in `folder` from the link itself, so its owner and its
// target are one link's, however fast another program swaps it.
LinkCheck checkLink(int folder, const QByteArray& name, const QByteArray& where, QByteArray& target, QString* reason)
{
    const Descriptor link(::openat(folder, name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    if (link.get() < 0 || ::fstat(link.get(), &info) != 0 || !S_ISLNK(info.st_mode))
        return LinkCheck::NotLink;
    if (!trusted(info.st_uid)) {
        tell(reason,
             QStringLiteral("%1 is a link that belongs to the user %2: it is not followed")
                 .arg(shown(where), accountName(info.st_uid)));
        return LinkCheck::Refused;
    }
    std::vector<char> buffer(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1);
    for (;;) {
        const ssize_t length = ::readlinkat(link.get(), "", buffer.data(), buffer.size());
        if (length < 0) {
            tell(reason, QStringLiteral("Cannot read the link %1: %2").arg(shown(where), systemError(errno)));
            return LinkCheck::Refused;
        }
        if (static_cast<std::size_t>(length) < buffer.size()) {
            target = QByteArray(buffer.data(), static_cast<qsizetype>(length));
            return LinkCheck::Followed;
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::deque<QByteArray> partsOf(const QByteArray& path)
{
    std::deque<QByteArray> parts;
    for (const QByteArray& part : path.split('/')) {
        if (!part.isEmpty() && part != ".")
            parts.push_back(part);
    }
    return parts;
}

// Folders are held by path descriptors: a folder that may be passed through
// but not listed is still passed, as the kernel's own lookup would.
constexpr int FolderFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

int openRoot()
{
    return ::open("/", FolderFlags);
}

// Walks `path` from `start` (or from the root for an absolute path), one folder
// at a time on descriptors. `where` is the path walked so far, for messages.
int openFolder(int start, const QByteArray& path, QByteArray& where, bool makeFolders, int& links, QString* reason)
{
    Descriptor folder(path.startsWith('/') ? openRoot() : ::fcntl(start, F_DUPFD_CLOEXEC, 0));
    if (path.startsWith('/'))
        where = "/";
    if (folder.get() < 0) {
        tell(reason, QStringLiteral("Cannot open the folder %1: %2").arg(shown(where), systemError(errno)));
        return -1;
    }
    std::deque<QByteArray> parts = partsOf(path);
    while (!parts.empty()) {
        const QByteArray name = parts.front();
        parts.pop_front();
        const QByteArray here = joined(where, name);
        int next = ::openat(folder.get(), name.constData(), FolderFlags);
        if (next < 0 && errno == ENOENT && makeFolders) {
            struct stat info {};
            if (::fstat(folder.get(), &info) != 0 || !trusted(info.st_uid)) {
                tell(reason,
                     QStringLiteral("The folder %1 belongs to the user %2: no folder is made in it")
                         .arg(shown(where), accountName(info.st_uid)));
                return -1;
            }
            // Private, as the rules for settings folders ask.
            if (::mkdirat(folder.get(), name.constData(), 0700) != 0 && errno != EEXIST) {
                tell(reason, QStringLiteral("Cannot create the folder %1: %2").arg(shown(here), systemError(errno)));
                return -1;
            }
            next = ::openat(folder.get(), name.constData(), FolderFlags);
        }
        if (next < 0 && (errno == ELOOP || errno == ENOTDIR)) {
            const int error = errno;
            QByteArray target;
            switch (checkLink(folder.get(), name, here, target, reason)) {
            case LinkCheck::Refused:
                return -1;
            case LinkCheck::Followed:
                if (++links > MaxLinks) {
                    tell(reason, QStringLiteral("Cannot reach %1: %2").arg(shown(here), systemError(ELOOP)));
                    return -1;
                }
                if (target.startsWith('/')) {
                    folder.reset(openRoot());
                    where = "/";
                    if (folder.get() < 0) {
                        tell(reason, QStringLiteral("Cannot open the folder /: %1").arg(systemError(errno)));
                        return -1;
                    }
                }
                {
                    std::deque<QByteArray> more = partsOf(target);
                    parts.insert(parts.begin(), more.begin(), more.end());
                }
                continue;
            case LinkCheck::NotLink:
                errno = error;
                break;
            }
        }
        if (next < 0) {
            tell(reason, QStringLiteral("Cannot reach the folder %1: %2").arg(shown(here), systemError(errno)));
            return -1;
        }
        folder.reset(next);
        where = here;
    }
    return folder.release();
}

} // namespace

FilePlace::FilePlace(int folder, QByteArray name, QByteArray path)
    : folder_(folder), name_(std::move(name)), path_(std::move(path))
{
}

FilePlace::FilePlace(FilePlace&& other) noexcept
    : folder_(std::exchange(other.folder_, -1)), name_(std::move(other.name_)), path_(std::move(other.path_))
{
}

FilePlace& FilePlace::operator=(FilePlace&& other) noexcept
{
    if (this != &other) {
        if (folder_ >= 0)
            ::close(folder_);
        folder_ = std::exchange(other.folder_, -1);
        name_ = std::move(other.name_);
        path_ = std::move(other.path_);
    }
    return *this;
}

FilePlace::~FilePlace()
{
    if (folder_ >= 0)
        ::close(folder_);
}

QString FilePlace::shownPath() const
{
    return shown(path_);
}

std::optional<FilePlace> FilePlace::forWriting(const QByteArray& path, bool makeFolders, QString* reason)
{
    if (path.isEmpty() || path.contains('\0')) {
        tell(reason, QStringLiteral("The file name is empty or holds a zero byte"));
        return std::nullopt;
    }
    Descriptor base(::open(".", FolderFlags));
    QByteArray walked = path.startsWith('/') ? QByteArray() : QByteArray(".");
    QByteArray current = path;
    int links = 0;
    for (;;) {
        while (current.size() > 1 && current.endsWith('/'))
            current.chop(1);
        const qsizetype slash = current.lastIndexOf('/');
        const QByteArray folderPath = slash < 0 ? QByteArray() : (slash == 0 ? QByteArray("/") : current.left(slash));
        const QByteArray name = current.mid(slash + 1);
        if (name.isEmpty() || name == "." || name == "..") {
            tell(reason, QStringLiteral("%1 names no file").arg(shown(path)));
            return std::nullopt;
        }
        QByteArray where = walked;
        Descriptor folder(openFolder(base.get(), folderPath, where, makeFolders, links, reason));
        if (folder.get() < 0)
            return std::nullopt;
        const QByteArray here = joined(where, name);
        QByteArray target;
        switch (checkLink(folder.get(), name, here, target, reason)) {
        case LinkCheck::Refused:
            return std::nullopt;
        case LinkCheck::Followed:
            // The file a link there leads to is the one written (dotfiles kept in
            // a repository), judged by the same rules from the link's folder on.
            if (++links > MaxLinks) {
                tell(reason, QStringLiteral("Cannot reach %1: %2").arg(shown(here), systemError(ELOOP)));
                return std::nullopt;
            }
            base.reset(folder.release());
            walked = where;
            current = target;
            continue;
        case LinkCheck::NotLink:
            break;
        }
        struct stat info {};
        if (::fstat(folder.get(), &info) != 0) {
            tell(reason, QStringLiteral("Cannot open the folder %1: %2").arg(shown(where), systemError(errno)));
            return std::nullopt;
        }
        if (!trusted(info.st_uid)) {
            tell(reason,
                 QStringLiteral("The folder %1 belongs to the user %2, who may change what lies in it: "
                                "nothing is written there")
                     .arg(shown(where), accountName(info.st_uid)));
            return std::nullopt;
        }
        return FilePlace(folder.release(), name, here);
    }
}

} // namespace platform
