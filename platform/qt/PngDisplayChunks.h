#pragma once

#include "platform/qt/KeptPiecesDevice.h"

namespace platform {

// A PNG file with only the chunks that make up its picture: the header, the
// palette, the transparency, the colour-space facts of fixed size and the
// image data pass; text, colour profiles, EXIF and every other ancillary chunk
// are left out before the decoder sees them. The decoder would inflate each
// compressed text and keep it, whatever its size, and nothing of it is shown.
// Critical chunks it does not know pass too, so that the decoder refuses them.
class PngDisplayChunks final : public KeptPiecesDevice {
public:
    // `source` is read from its start; it must allow seeking.
    explicit PngDisplayChunks(QIODevice& source);

    // Whether the device holds a PNG signature at its start (its position is kept).
    static bool isPng(QIODevice& device);

private:
    bool nextPiece(Cursor& cursor) const override;
};

} // namespace platform
