#pragma once

#include <QFile>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// Opening a file that the user named, for reading, without ever waiting on it:
// only a regular file is taken. A pipe, a device or a socket is refused before
// a byte is read, so a name that points at one cannot hang the program.
enum class RegularFileStatus { Opened, Missing, Refused };

// Opens `file` (not yet open) on `path`, the file's name as the system holds it:
// bytes, which need not be UTF-8. *reason (if given) says why it was refused.
RegularFileStatus openRegularFile(const std::string& path, QFile& file, QString* reason = nullptr);

// The whole file, when it is a regular file of at most maxBytes; nothing when it
// is missing or cannot be taken (status and reason say which).
struct RegularFileBytes {
    RegularFileStatus status = RegularFileStatus::Missing;
    std::string bytes;
    QString reason;
};
RegularFileBytes readRegularFile(const std::string& path, std::int64_t maxBytes);

} // namespace platform
