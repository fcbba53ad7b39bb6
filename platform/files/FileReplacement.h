#pragma once

#include <QByteArray>
#include <QString>

#include <string_view>

namespace platform {

// Puts `bytes` in place of the file at `path` (bytes, as the system holds
// names), or of the file a link there points to, in one step; only where
// FilePlace finds the place safe, and making missing folders when `makeFolders`. The new file is written whole beside
// the old one, every write, the flush to the disk and the close checked, and only then renamed over it; it takes the
// old file's mode and owner. On any failure nothing is left beside the old file, which stays byte for byte, and *reason
// (if given) says why.
bool replaceFile(const QByteArray& path, std::string_view bytes, QString* reason = nullptr, bool makeFolders = false);

} // namespace platform
