#pragma once

#include <QImage>

#include <optional>

class QIODevice;

namespace platform {

// Reads a picture from an open device, choosing the format by content, with
// no pixel left to chance: a bitmap whose data falls short is refused, and the
// pixels that its runs skip get the first colour. The reader never goes further
// into the device than the picture's pixel data can reach. `canvas` is memory
// the reader may take for the picture when it fits (tests fill it with a pattern).
std::optional<QImage> readPictureImage(QIODevice& device, QImage canvas = QImage());

} // namespace platform
