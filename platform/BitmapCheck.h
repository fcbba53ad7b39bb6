#pragma once

// Private to the platform layer.

class QIODevice;

namespace platform {

// False for a Windows bitmap whose pixel data stops short of what its header
// promises (the toolkit's reader would fill the rest with whatever memory held).
// Anything that is not a bitmap, or whose header cannot be read, passes: the
// reader decides about it. Reads from the start of `device`.
bool bitmapDataComplete(QIODevice& device);

} // namespace platform
