#pragma once

// Why a scaler of its own: QPainter's smooth drawing of the same zoom at the same quality costs
// several times the program time per tick (4.4 ms against 0.9 at 1920x1080, bench/saver_bench.py).
// Smooth (bilinear) scaling in two passes, first
// across each source row to the new width, then down between two such rows. It
// computes only the part of the scaled picture that is going to be drawn.

#include <QImage>

#include <cstdint>
#include <vector>

namespace platform {

class SmoothScaler {
public:
    // Every row of a source mixed across to `width`: the first pass, kept for
    // a size that comes again.
    struct AcrossRows {
        int width = 0;
        int rows = 0;
        std::vector<std::uint32_t> pixels;
    };

    // Source and results are 32 bits a pixel, RGB32 or premultiplied ARGB32.
    // Bilinear sampling suits sizes down to half the source; below that a
    // picture needs averaging (see needsAveraging).
    static bool needsAveraging(const QImage& source, QSize size);
    static AcrossRows across(const QImage& source, int width);
    static std::int64_t acrossBytes(const QImage& source, int width);

    // Writes `part` (in the coordinates of the picture scaled to `size`) to
    // `target`, whose rows are `stride` pixels apart: from the source, or from
    // its rows mixed across to size.width().
    void scale(const QImage& source, QSize size, QRect part, std::uint32_t* target, qsizetype stride);
    void scale(const AcrossRows& rows, QSize size, QRect part, std::uint32_t* target, qsizetype stride);

    // The whole picture at `size`.
    static QImage scaled(const QImage& source, QSize size);

private:
    void prepareColumns(QRect part, QSize size, int sourceWidth);

    std::vector<int> left_;
    std::vector<int> right_;
    std::vector<std::uint16_t> weight_;
    std::vector<std::uint32_t> rows_[2];
};

} // namespace platform
