#include "platform/SingleCopyLock.h"

#include "platform/files/FilePlace.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QtGlobal>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {

namespace {

// Foreign: the name is held, but not by a copy of ours.
enum class Outcome { Held, Taken, Failed, Foreign };

// The display as a part of a file name. ":0", "unix:0", "unix/:0" and ":0.0"
// are one server, whose screens one saver holds together. The value comes from
// outside: only letters, digits and "-" pass, every other byte is
// percent-encoded, so no "/" or ".." survives and no two displays share a name.
QByteArray displayKey()
{
    QByteArray display = qgetenv("DISPLAY");
    if (display.isEmpty())
        display = qgetenv("WAYLAND_DISPLAY");
    const qsizetype colon = display.lastIndexOf(':');
    const qsizetype dot = display.lastIndexOf('.');
    if (colon >= 0 && dot > colon + 1 && dot + 1 < display.size()) {
        const QByteArray screen = display.mid(dot + 1);
        if (std::all_of(screen.begin(), screen.end(), [](char c) { return c >= '0' && c <= '9'; }))
            display.truncate(dot);
    }
    // The local socket, asked for by name or by leaving the host out.
    if (colon >= 0) {
        const QByteArray host = display.left(colon);
        if (host == "unix" || host == "unix/")
            display.remove(0, colon);
    }
    QByteArray key = display.toPercentEncoding(QByteArray(), "._~");
    // Within the limits of file and socket names, whatever the environment holds.
    if (key.size() > 64)
        key = "h" + QCryptographicHash::hash(display, QCryptographicHash::Sha256).toHex().left(40);
    return key;
}

QByteArray uidText()
{
    return QByteArray::number(static_cast<qulonglong>(::geteuid()));
}

QByteArray systemError(int error)
{
    return QByteArray(std::strerror(error));
}

// Only a regular file of our own is a lock: in a shared folder, a file or a
// link another user left there must not decide whether the saver runs, and
// the folder itself is judged as every place the program writes in.
Outcome lockFile(const QByteArray& path, int& fd, QByteArray& why)
{
    QString reason;
    const std::optional<FilePlace> place = FilePlace::forWriting(path, false, &reason);
    if (!place) {
        why = QFile::encodeName(reason);
        return Outcome::Failed;
    }
    fd = ::openat(place->folder(), place->name().constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK,
                  0600);
    if (fd < 0) {
        why = systemError(errno);
        return Outcome::Failed;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid()) {
        ::close(fd);
        fd = -1;
        why = systemError(EACCES);
        return Outcome::Failed;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        return Outcome::Held;
    const bool taken = errno == EWOULDBLOCK;
    why = systemError(errno);
    ::close(fd);
    fd = -1;
    return taken ? Outcome::Taken : Outcome::Failed;
}

// Who holds a bound name: the credentials the kernel took when the holder began
// to listen, which no one can forge. Empty when no one listens there.
std::optional<uid_t> socketHolder(const sockaddr_un& address, socklen_t size)
{
    const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (probe < 0)
        return std::nullopt;
    std::optional<uid_t> holder;
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::connect(probe, reinterpret_cast<const sockaddr*>(&address), size) == 0
        && ::getsockopt(probe, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0)
        holder = credentials.uid;
    ::close(probe);
    return holder;
}

// Needs no file system: a name in the abstract socket namespace, free again
// as soon as the process ends, however it ends. Anyone may bind any name
// there, so a name taken counts only when a process of ours holds it.
Outcome lockSocket(const QByteArray& name, int& fd)
{
    fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return Outcome::Failed;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::size_t length = std::min(name.size(), qsizetype(sizeof address.sun_path - 1));
    std::memcpy(address.sun_path + 1, name.constData(), length);
    const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length);
    // Listening lets a second copy ask the kernel who holds the name.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), size) == 0 && ::listen(fd, 1) == 0)
        return Outcome::Held;
    const bool inUse = errno == EADDRINUSE;
    ::close(fd);
    fd = -1;
    if (!inUse)
        return Outcome::Failed;
    const std::optional<uid_t> holder = socketHolder(address, size);
    if (holder == ::geteuid())
        return Outcome::Taken;
    if (holder)
        std::fprintf(stderr,
                     "vortisk: the lock's abstract socket is held by a process of user %lu, not by a copy of "
                     "mine: running anyway\n",
                     static_cast<unsigned long>(*holder));
    else
        std::fprintf(stderr,
                     "vortisk: the lock's abstract socket is held by a process that does not say who it is, "
                     "not by a copy of mine: running anyway\n");
    return Outcome::Foreign;
}

} // namespace

SingleCopyLock::SingleCopyLock()
{
    const QByteArray key = displayKey();
    const QByteArray suffix = key.isEmpty() ? QByteArray(".lock") : "-" + key + ".lock";
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    // As named, not resolved: the toolkit's temp path turns a TMPDIR that does
    // not exist into the root folder.
    QByteArray temp = qgetenv("TMPDIR");
    if (temp.isEmpty())
        temp = "/tmp";
    QByteArray places;
    QByteArray why;
    Outcome outcome = Outcome::Failed;
    // $XDG_RUNTIME_DIR is the user's own; the temp folder is everyone's, so
    // there the user id is in the name.
    if (!runtime.isEmpty()) {
        outcome = lockFile(runtime + "/vortisk" + suffix, fd_, why);
        places = runtime;
    }
    if (outcome == Outcome::Failed) {
        outcome = lockFile(temp + "/vortisk-" + uidText() + suffix, fd_, why);
        places += (places.isEmpty() ? "" : " or ") + temp;
    }
    if (outcome == Outcome::Failed) {
        outcome = lockSocket("vortisk-" + uidText() + "-" + key, fd_);
        if (outcome == Outcome::Held)
            std::fprintf(stderr,
                         "vortisk: cannot make a lock file in %s (%s): one copy per display is held through "
                         "an abstract socket instead\n",
                         places.constData(), why.constData());
        else if (outcome == Outcome::Failed)
            std::fprintf(stderr, "vortisk: cannot make a lock file in %s nor an abstract socket (%s): not starting\n",
                         places.constData(), std::strerror(errno));
    }
    if (outcome == Outcome::Taken)
        std::fprintf(stderr, "vortisk: another copy runs on this display: not starting\n");
    acquired_ = outcome == Outcome::Held || outcome == Outcome::Foreign;
}

SingleCopyLock::~SingleCopyLock()
{
    if (fd_ >= 0)
        ::close(fd_);
}

} // namespace platform
