#include "platform/files/RegularFile.h"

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

// For messages only: bytes that are not UTF-8 show as the replacement character.
QString shownName(const std::string& path)
{
    return QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size()));
}

} // namespace

RegularFileStatus openRegularFile(const std::string& path, QFile& file, QString* reason)
{
    if (path.empty()) {
        tell(reason, QStringLiteral("The file name is empty"));
        return RegularFileStatus::Missing;
    }
    // No name holds a zero byte; the system would read only up to it.
    if (path.find('\0') != std::string::npos) {
        tell(reason, QStringLiteral("The file name holds a zero byte"));
        return RegularFileStatus::Missing;
    }
    // Opened by its bytes: a name that is not UTF-8 would not survive a trip
    // through the toolkit's text. Opening a pipe for reading waits for a writer
    // unless it is non-blocking; the type is then checked on what was opened, so
    // nothing can swap it in between.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int error = errno;
        tell(reason, QString::fromLocal8Bit(std::strerror(error)));
        return (error == ENOENT || error == ENOTDIR) ? RegularFileStatus::Missing : RegularFileStatus::Refused;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        tell(reason, QStringLiteral("%1 is not a regular file").arg(shownName(path)));
        return RegularFileStatus::Refused;
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        tell(reason, file.errorString());
        return RegularFileStatus::Refused;
    }
    return RegularFileStatus::Opened;
}

RegularFileBytes readRegularFile(const std::string& path, std::int64_t maxBytes)
{
    RegularFileBytes result;
    QFile file;
    result.status = openRegularFile(path, file, &result.reason);
    if (result.status != RegularFileStatus::Opened)
        return result;
    if (file.size() > maxBytes) {
        result.status = RegularFileStatus::Refused;
        result.reason = QStringLiteral("%1 is larger than %2 bytes").arg(shownName(path)).arg(maxBytes);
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
            result.reason = QStringLiteral("%1 is larger than %2 bytes").arg(shownName(path)).arg(maxBytes);
            return result;
        }
    }
    result.bytes.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    return result;
}

} // namespace platform
