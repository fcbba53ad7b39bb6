#include "platform/files/RegularFile.h"

#include <QFileInfo>
#include <QtGlobal>

#if defined(Q_OS_UNIX)
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace platform {

namespace {

void tell(QString* reason, const QString& text)
{
    if (reason)
        *reason = text;
}

} // namespace

RegularFileStatus openRegularFile(const QString& path, QFile& file, QString* reason)
{
    if (path.isEmpty()) {
        tell(reason, QStringLiteral("The file name is empty"));
        return RegularFileStatus::Missing;
    }
#if defined(Q_OS_UNIX)
    // Opening a pipe for reading waits for a writer unless it is non-blocking;
    // the type is then checked on what was opened, so nothing can swap it in between.
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int error = errno;
        tell(reason, QString::fromLocal8Bit(std::strerror(error)));
        return (error == ENOENT || error == ENOTDIR) ? RegularFileStatus::Missing : RegularFileStatus::Refused;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        tell(reason, QStringLiteral("%1 is not a regular file").arg(path));
        return RegularFileStatus::Refused;
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        tell(reason, file.errorString());
        return RegularFileStatus::Refused;
    }
    return RegularFileStatus::Opened;
#else
    const QFileInfo info(path);
    if (!info.exists())
        return RegularFileStatus::Missing;
    if (!info.isFile()) {
        tell(reason, QStringLiteral("%1 is not a regular file").arg(path));
        return RegularFileStatus::Refused;
    }
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly)) {
        tell(reason, file.errorString());
        return RegularFileStatus::Refused;
    }
    return RegularFileStatus::Opened;
#endif
}

RegularFileBytes readRegularFile(const QString& path, std::int64_t maxBytes)
{
    RegularFileBytes result;
    QFile file;
    result.status = openRegularFile(path, file, &result.reason);
    if (result.status != RegularFileStatus::Opened)
        return result;
    if (file.size() > maxBytes) {
        result.status = RegularFileStatus::Refused;
        result.reason = QStringLiteral("%1 is larger than %2 bytes").arg(path).arg(maxBytes);
        return result;
    }
    // Read no more than the limit allows, even if the file grows meanwhile.
    QByteArray bytes;
    bytes.reserve(static_cast<qsizetype>(file.size()));
    char chunk[65536];
    for (;;) {
        const qint64 got = file.read(chunk, sizeof chunk);
        if (got < 0) {
            result.status = RegularFileStatus::Refused;
            result.reason = file.errorString();
            return result;
        }
        if (got == 0)
            break;
        bytes.append(chunk, static_cast<qsizetype>(got));
        if (bytes.size() > maxBytes) {
            result.status = RegularFileStatus::Refused;
            result.reason = QStringLiteral("%1 is larger than %2 bytes").arg(path).arg(maxBytes);
            return result;
        }
    }
    result.bytes.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    return result;
}

} // namespace platform
