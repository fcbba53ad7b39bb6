#pragma once

#include "platform/qt/KeptPiecesDevice.h"

namespace platform {

// A JPEG file with only the segments that make up its picture: comments,
// colour profiles and every application segment the decoder would keep in
// memory are left out before it sees them, except the first EXIF segment (its
// orientation turns the picture) and the JFIF and Adobe segments (they say how
// to read the colours). The decoder keeps each comment and profile segment it
// meets, however many the file holds, and nothing of them is shown.
class JpegDisplayMarkers final : public KeptPiecesDevice {
public:
    // `source` is read from its start; it must allow seeking.
    explicit JpegDisplayMarkers(QIODevice& source);

    // Whether the device starts as a JPEG file does (its position is kept).
    static bool isJpeg(QIODevice& device);

private:
    bool nextPiece(Cursor& cursor) const override;
    // Bytes of a scan's coded data from `at` on, up to the next marker.
    qint64 codedLength(qint64 at) const;
};

} // namespace platform
