#include "platform/SingleCopyLock.h"

#include <QByteArray>
#include <QDir>
#include <QtGlobal>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {

namespace {

QByteArray lockPath()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir(QString::fromLocal8Bit(runtime)).exists())
        return runtime + "/vortisk.lock";
    return QDir::tempPath().toLocal8Bit() + "/vortisk-" + QByteArray::number(static_cast<qulonglong>(getuid()))
        + ".lock";
}

} // namespace

SingleCopyLock::SingleCopyLock()
{
    fd_ = ::open(lockPath().constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // A lock that cannot even be opened must not keep the saver from running.
    if (fd_ < 0) {
        acquired_ = true;
        return;
    }
    acquired_ = ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
}

SingleCopyLock::~SingleCopyLock()
{
    if (fd_ >= 0)
        ::close(fd_);
}

} // namespace platform
