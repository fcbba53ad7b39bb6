#include "platform/qt/BitmapCheck.h"

#include <QByteArray>
#include <QIODevice>
#include <QImage>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

constexpr int FileHeaderSize = 14;
constexpr std::uint32_t CoreHeaderSize = 12;
constexpr std::uint32_t InfoHeaderSize = 40;

enum Compression : std::uint32_t { Plain = 0, Rle8 = 1, Rle4 = 2, BitFields = 3, AlphaBitFields = 6 };

std::uint32_t read16(const QByteArray& bytes, int at)
{
    return static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at]))
        | (static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + 1])) << 8);
}

std::uint32_t read32(const QByteArray& bytes, int at)
{
    return read16(bytes, at) | (read16(bytes, at + 2) << 16);
}

// Follows run-length data as the reader paints it: rows from the bottom up,
// pixels from the left. Complete when the data reaches its end-of-bitmap mark
// or the end of its last row before it runs out.
class RunLengthWalk {
public:
    RunLengthWalk(int width, int height, BitmapCheck& check) : width_(width), height_(height), check_(check) {}

    void walk(const QByteArray& data, bool fourBit)
    {
        const auto size = static_cast<std::int64_t>(data.size());
        auto byte = [&data](std::int64_t at) { return static_cast<std::uint8_t>(data[static_cast<qsizetype>(at)]); };
        std::int64_t at = 0;
        check_.complete = false;
        while (at + 2 <= size && row_ < height_) {
            const int count = byte(at);
            const int value = byte(at + 1);
            at += 2;
            if (count > 0) {
                advance(count);
                continue;
            }
            if (value == 0) { // end of line
                skipRestOfRow();
                ++row_;
                x_ = 0;
            } else if (value == 1) { // end of bitmap
                skipRestOfRow();
                skipRows(row_ + 1, height_);
                row_ = height_;
            } else if (value == 2) { // move right and up
                if (at + 2 > size)
                    return;
                const int right = byte(at);
                const int up = byte(at + 1);
                at += 2;
                if (up > 0) {
                    skipRestOfRow();
                    skipRows(row_ + 1, std::min(row_ + up, height_));
                    row_ += up;
                    skip(0, x_ + right);
                } else {
                    skip(x_, x_ + right);
                }
                advance(right);
            } else { // literal pixels, padded to a whole word
                const std::int64_t bytes = fourBit ? (value + 1) / 2 : value;
                at += bytes + (bytes & 1);
                if (at > size)
                    return;
                advance(value);
            }
        }
        check_.complete = row_ >= height_;
    }

private:
    int pictureRow(int row) const { return height_ - 1 - row; }

    void advance(int pixels) { x_ = std::min(width_, x_ + pixels); }

    void skip(int from, int to)
    {
        to = std::min(to, width_);
        if (row_ < height_ && from < to)
            check_.skipped.emplace_back(from, pictureRow(row_), to - from, 1);
    }

    void skipRestOfRow() { skip(x_, width_); }

    void skipRows(int first, int end)
    {
        if (first < end)
            check_.skipped.emplace_back(0, pictureRow(end - 1), width_, end - first);
    }

    int width_;
    int height_;
    BitmapCheck& check_;
    int row_ = 0;
    int x_ = 0;
};

} // namespace

BitmapCheck BitmapCheck::of(QIODevice& device)
{
    BitmapCheck check;
    if (!device.seek(0))
        return check;
    const QByteArray header = device.read(FileHeaderSize + InfoHeaderSize);
    if (header.size() < FileHeaderSize + static_cast<int>(CoreHeaderSize) || !header.startsWith("BM"))
        return check;
    const std::uint32_t offset = read32(header, 10);
    const std::uint32_t headerSize = read32(header, 14);
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::uint32_t bitsPerPixel = 0;
    std::uint32_t compression = Plain;
    if (headerSize == CoreHeaderSize) {
        width = read16(header, 18);
        height = read16(header, 20);
        bitsPerPixel = read16(header, 24);
    } else if (headerSize >= InfoHeaderSize && header.size() >= FileHeaderSize + static_cast<int>(InfoHeaderSize)) {
        width = static_cast<std::int32_t>(read32(header, 18));
        height = std::abs(static_cast<std::int64_t>(static_cast<std::int32_t>(read32(header, 22))));
        bitsPerPixel = read16(header, 28);
        compression = read32(header, 30);
    } else {
        return check;
    }
    if (width <= 0 || height <= 0 || bitsPerPixel == 0)
        return check;
    const std::int64_t fileSize = device.size();
    switch (compression) {
    case Plain:
    case BitFields:
    case AlphaBitFields: {
        const std::int64_t rowBytes = (width * bitsPerPixel + 31) / 32 * 4;
        check.complete = static_cast<std::int64_t>(offset) + rowBytes * height <= fileSize;
        return check;
    }
    case Rle8:
    case Rle4:
        if (width > INT32_MAX || height > INT32_MAX || offset >= fileSize || !device.seek(offset)) {
            check.complete = false;
            return check;
        }
        RunLengthWalk(static_cast<int>(width), static_cast<int>(height), check)
            .walk(device.readAll(), compression == Rle4);
        return check;
    default:
        return check;
    }
}

void BitmapCheck::clearSkipped(QImage& image) const
{
    if (skipped.empty() || image.format() != QImage::Format_Indexed8)
        return;
    for (const QRect& rect : skipped) {
        const QRect inside = rect & image.rect();
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            std::memset(image.scanLine(y) + inside.left(), 0, static_cast<std::size_t>(inside.width()));
    }
}

} // namespace platform
