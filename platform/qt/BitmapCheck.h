#pragma once

#include <QRect>

#include <cstdint>
#include <vector>

class QImage;
class QIODevice;

namespace platform {

// What the toolkit's bitmap reader does not tell: whether the pixel data holds
// all that the header promises (short data leaves the rest of the picture to
// whatever memory held), and, for run-length data, which pixels the runs never
// reach (their end-of-line, move and end-of-bitmap marks skip pixels, which the
// reader leaves unset as well). It follows the reader step by step: where the
// reader starts the pixel data, how it clamps runs, and in which order it fills rows.
struct BitmapCheck {
    bool complete = true;
    std::vector<QRect> skipped; // in picture coordinates, top row first
    // How far into the file the reader may go: the end of the pixel data at its
    // largest. -1 when the file is no bitmap that the reader would read.
    std::int64_t readLimit = -1;

    // Reads from the start of `device`, never further than readLimit. Anything
    // that is not a Windows bitmap, or whose header the reader would refuse,
    // counts as complete: the reader decides.
    static BitmapCheck of(QIODevice& device);

    // Gives the skipped pixels of a picture read from run-length data the
    // first colour of its palette, as the old desktop did.
    void clearSkipped(QImage& image) const;
};

} // namespace platform
