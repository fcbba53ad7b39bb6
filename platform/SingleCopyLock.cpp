#include "platform/SingleCopyLock.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QtGlobal>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {

namespace {

enum class Outcome { Held, Taken, Failed };

// The display as a part of a file name. ":0" and ":0.0" are one server, whose
// screens one saver holds together. The value comes from outside: only
// letters, digits and "-" pass, every other byte is percent-encoded, so no
// "/" or ".." survives and no two displays share a name.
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

// Only a regular file of our own is a lock: in a shared folder, a file or a
// link another user left there must not decide whether the saver runs.
Outcome lockFile(const QByteArray& path, int& fd)
{
    fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0)
        return Outcome::Failed;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid()) {
        ::close(fd);
        fd = -1;
        errno = EACCES;
        return Outcome::Failed;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        return Outcome::Held;
    const bool taken = errno == EWOULDBLOCK;
    ::close(fd);
    fd = -1;
    return taken ? Outcome::Taken : Outcome::Failed;
}

// Needs no file system: a name in the abstract socket namespace, free again
// as soon as the process ends, however it ends.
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
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), size) == 0)
        return Outcome::Held;
    const bool taken = errno == EADDRINUSE;
    ::close(fd);
    fd = -1;
    return taken ? Outcome::Taken : Outcome::Failed;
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
    Outcome outcome = Outcome::Failed;
    // $XDG_RUNTIME_DIR is the user's own; the temp folder is everyone's, so
    // there the user id is in the name.
    if (!runtime.isEmpty()) {
        outcome = lockFile(runtime + "/vortisk" + suffix, fd_);
        places = runtime;
    }
    if (outcome == Outcome::Failed) {
        outcome = lockFile(temp + "/vortisk-" + uidText() + suffix, fd_);
        places += (places.isEmpty() ? "" : " or ") + temp;
    }
    if (outcome == Outcome::Failed) {
        const int fileError = errno;
        outcome = lockSocket("vortisk-" + uidText() + "-" + key, fd_);
        // The copy that runs says so; a second copy ends silently, as it always does.
        if (outcome == Outcome::Held)
            std::fprintf(stderr,
                         "vortisk: cannot make a lock file in %s (%s): one copy per display is held through "
                         "an abstract socket instead\n",
                         places.constData(), std::strerror(fileError));
        else if (outcome == Outcome::Failed)
            std::fprintf(stderr, "vortisk: cannot make a lock file in %s nor an abstract socket (%s): not starting\n",
                         places.constData(), std::strerror(errno));
    }
    acquired_ = outcome == Outcome::Held;
}

SingleCopyLock::~SingleCopyLock()
{
    if (fd_ >= 0)
        ::close(fd_);
}

} // namespace platform
