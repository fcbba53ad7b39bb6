#pragma once

#include <QImage>

#include <atomic>
#include <cstdint>
#include <optional>

class QIODevice;

namespace platform {

// The most memory one picture may take, as the reader makes it and as it is
// kept: the program's own bound, the same whatever the toolkit's default.
inline constexpr int PictureMemoryLimitMiB = 128;
inline constexpr std::int64_t PictureMemoryLimit = std::int64_t(PictureMemoryLimitMiB) * 1024 * 1024;

// Reads a picture from an open device, choosing the format by content, with
// no pixel left to chance: a bitmap whose data falls short is refused, and the
// pixels that its runs skip get the first colour. The reader never goes further
// into the device than the picture's pixel data can reach, and never sees the
// metadata of a PNG or JPEG file. `canvas` is memory the reader may take for the picture
// when it fits (tests fill it with a pattern). Once `stop` (when given) is set,
// the device reads as failed, so a read under way ends soon with nothing.
std::optional<QImage> readPictureImage(QIODevice& device, QImage canvas = QImage(),
                                       const std::atomic<bool>* stop = nullptr);

} // namespace platform
