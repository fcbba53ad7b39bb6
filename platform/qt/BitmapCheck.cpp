#include "platform/qt/BitmapCheck.h"

#include <QByteArray>
#include <QIODevice>
#include <QImage>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

namespace platform {

namespace {

constexpr std::int64_t FileHeaderSize = 14;
constexpr std::int64_t CoreHeaderSize = 12;
constexpr std::int64_t InfoHeaderSize = 40;
constexpr std::int64_t AnyV4HeaderSize = 108;
// The reader refuses pictures of more pixels than this.
constexpr std::int64_t LargestArea = 16384LL * 16384LL;

enum Compression : std::uint32_t { Plain = 0, Rle8 = 1, Rle4 = 2, BitFields = 3 };

std::uint32_t read16(const QByteArray& bytes, int at)
{
    return static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at]))
        | (static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + 1])) << 8);
}

std::uint32_t read32(const QByteArray& bytes, int at)
{
    return read16(bytes, at) | (read16(bytes, at + 2) << 16);
}

std::int64_t signed16(std::uint32_t value)
{
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
}

std::int64_t signed32(std::uint32_t value)
{
    return static_cast<std::int32_t>(value);
}

std::optional<std::int64_t> checkedSum(std::int64_t a, std::int64_t b)
{
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        return std::nullopt;
    return sum;
}

std::optional<std::int64_t> checkedProduct(std::int64_t a, std::int64_t b)
{
    std::int64_t product = 0;
    if (__builtin_mul_overflow(a, b, &product))
        return std::nullopt;
    return product;
}

// The header as the reader takes it, and where it starts the pixel data.
struct Header {
    std::int64_t width = 0;
    std::int64_t height = 0; // as stored: below 0 for the top row first
    std::int64_t bits = 0;
    std::uint32_t compression = Plain;
    std::int64_t dataStart = 0;
};

bool readerTakes(std::int64_t width, std::int64_t height, std::int64_t planes, std::int64_t bits,
                 std::uint32_t compression)
{
    const bool knownDepth = bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
    const bool knownPacking = compression == Plain || (bits == 4 && compression == Rle4)
        || (bits == 8 && compression == Rle8) || ((bits == 16 || bits == 32) && compression == BitFields);
    return knownDepth && planes == 1 && knownPacking && height != INT32_MIN && width > 0 && height != 0
        && width * (height < 0 ? -height : height) <= LargestArea;
}

std::optional<Header> readHeader(QIODevice& device)
{
    const QByteArray bytes = device.read(FileHeaderSize + InfoHeaderSize);
    if (bytes.size() < FileHeaderSize + CoreHeaderSize || !bytes.startsWith("BM"))
        return std::nullopt;
    const std::int64_t offset = signed32(read32(bytes, 10));
    const std::int64_t infoSize = signed32(read32(bytes, 14));
    // Only these sizes have the wide fields; every other size is read as the old header.
    const bool wide = infoSize == InfoHeaderSize || infoSize == 64 || infoSize == AnyV4HeaderSize || infoSize == 124;
    Header header;
    std::int64_t planes = 0;
    std::int64_t colours = 0;
    if (wide) {
        if (bytes.size() < FileHeaderSize + InfoHeaderSize)
            return std::nullopt;
        header.width = signed32(read32(bytes, 18));
        header.height = signed32(read32(bytes, 22));
        planes = read16(bytes, 26);
        header.bits = read16(bytes, 28);
        header.compression = read32(bytes, 30);
        colours = signed32(read32(bytes, 46));
    } else {
        header.width = signed16(read16(bytes, 18));
        header.height = signed16(read16(bytes, 20));
        planes = read16(bytes, 22);
        header.bits = read16(bytes, 24);
    }
    if (!readerTakes(header.width, header.height, planes, header.bits, header.compression))
        return std::nullopt;
    if (header.bits <= 8) {
        if (colours == 0)
            colours = std::int64_t(1) << header.bits;
        if (colours < 1 || colours > 256)
            return std::nullopt;
    } else {
        colours = 0;
    }
    // The reader goes to the end of the stated header size (a seek to a negative
    // place fails and leaves it after the fields it read), then past the masks
    // and the palette; a stated data offset counts only when it lies beyond them.
    const std::int64_t headerEnd =
        FileHeaderSize + infoSize >= 0 ? FileHeaderSize + infoSize : FileHeaderSize + CoreHeaderSize;
    const std::int64_t masks = (infoSize < AnyV4HeaderSize && header.compression == BitFields) ? 12 : 0;
    const std::int64_t paletteEnd = headerEnd + masks + colours * (infoSize == CoreHeaderSize ? 3 : 4);
    header.dataStart = offset > paletteEnd ? offset : paletteEnd;
    return header;
}

// Bytes from a device, a buffer at a time, never past a limit.
class ByteSource {
public:
    ByteSource(QIODevice& device, std::int64_t start, std::int64_t end) : device_(device), end_(end), at_(start)
    {
        seekable_ = at_ < end_ && device_.seek(at_);
    }

    std::optional<std::uint8_t> next()
    {
        if (used_ == filled_ && !refill())
            return std::nullopt;
        return static_cast<std::uint8_t>(buffer_[used_++]);
    }

    // Passes over up to `count` bytes; how many there were.
    std::int64_t skip(std::int64_t count)
    {
        std::int64_t done = 0;
        while (done < count) {
            if (used_ == filled_ && !refill())
                break;
            const std::int64_t step = std::min<std::int64_t>(count - done, filled_ - used_);
            used_ += static_cast<std::size_t>(step);
            done += step;
        }
        return done;
    }

private:
    bool refill()
    {
        if (!seekable_ || at_ >= end_)
            return false;
        const std::int64_t want = std::min<std::int64_t>(static_cast<std::int64_t>(buffer_.size()), end_ - at_);
        const qint64 got = device_.read(buffer_.data(), want);
        if (got <= 0)
            return false;
        at_ += got;
        used_ = 0;
        filled_ = static_cast<std::size_t>(got);
        return true;
    }

    QIODevice& device_;
    std::int64_t end_;
    std::int64_t at_;
    bool seekable_ = false;
    std::array<char, 16384> buffer_{};
    std::size_t used_ = 0;
    std::size_t filled_ = 0;
};

// Follows run-length data exactly as the reader paints it: the first row at the
// bottom of its memory, each run cut only where it would pass the end of that
// bottom row (so an over-long run spills into rows already painted), a move
// held inside the picture, and the rows turned over at the end for a picture
// stored top row first. Complete when the rows end, or at an end-of-bitmap mark,
// before the data runs out.
class RunLengthWalk {
public:
    RunLengthWalk(std::int64_t width, std::int64_t height, bool topDown, BitmapCheck& check)
        : width_(width), height_(height), topDown_(topDown), rowBytes_((width + 3) / 4 * 4),
          end_((height - 1) * rowBytes_ + width), check_(check)
    {
    }

    void walk(ByteSource& in, bool fourBit)
    {
        check_.complete = false;
        at_ = rowStart(0);
        while (y_ < height_) {
            const auto count = in.next();
            if (!count)
                return;
            if (*count > 0) {
                if (!in.next())
                    return;
                paint(*count);
                continue;
            }
            // The reader takes data that stops after an escape byte as ended;
            // the data is short all the same.
            const auto code = in.next();
            if (!code)
                return;
            if (*code == 1) { // end of bitmap
                leaveRow();
                skipRows(y_ + 1, height_);
                break;
            }
            if (*code == 0) { // end of line
                leaveRow();
                x_ = 0;
                ++y_;
                at_ = rowStart(y_);
            } else if (*code == 2) { // move right and up
                const auto right = in.next();
                const auto up = in.next();
                if (!right || !up)
                    return;
                move(std::min(x_ + *right, width_ - 1), std::min(y_ + *up, height_ - 1));
            } else { // literal pixels, padded to a whole word
                const std::int64_t pixels = std::min<std::int64_t>(*code, end_ - at_);
                const std::int64_t bytes = fourBit ? (pixels + 1) / 2 : pixels;
                if (in.skip(bytes) < bytes)
                    return;
                if (fourBit ? (((pixels & 3) + 1) & 2) == 2 : (pixels & 1) == 1)
                    in.skip(1);
                at_ += pixels;
                x_ += pixels;
            }
        }
        check_.complete = true;
    }

private:
    std::int64_t rowStart(std::int64_t row) const { return (height_ - 1 - row) * rowBytes_; }
    std::int64_t pictureRow(std::int64_t row) const { return topDown_ ? row : height_ - 1 - row; }

    void paint(std::int64_t pixels)
    {
        pixels = std::min(pixels, end_ - at_);
        at_ += pixels;
        x_ += pixels;
    }

    void move(std::int64_t x, std::int64_t y)
    {
        if (y == y_) {
            skip(y_, at_ - rowStart(y_), x);
        } else {
            leaveRow();
            skipRows(y_ + 1, y);
            skip(y, 0, x);
        }
        x_ = x;
        y_ = y;
        at_ = rowStart(y_) + x_;
    }

    void skip(std::int64_t row, std::int64_t from, std::int64_t to)
    {
        from = std::clamp<std::int64_t>(from, 0, width_);
        to = std::clamp<std::int64_t>(to, 0, width_);
        if (from < to)
            add(QRect(int(from), int(pictureRow(row)), int(to - from), 1));
    }

    // The rest of the current row, from where the painting stands.
    void leaveRow() { skip(y_, at_ - rowStart(y_), width_); }

    void skipRows(std::int64_t first, std::int64_t end)
    {
        if (first >= end)
            return;
        const std::int64_t top = topDown_ ? first : height_ - end;
        add(QRect(0, int(top), int(width_), int(end - first)));
    }

    void add(const QRect& rect) { check_.skipped.push_back(rect); }

    std::int64_t width_;
    std::int64_t height_;
    bool topDown_;
    std::int64_t rowBytes_;
    std::int64_t end_;
    BitmapCheck& check_;
    std::int64_t x_ = 0;
    std::int64_t y_ = 0;
    std::int64_t at_ = 0;
};

} // namespace

BitmapCheck BitmapCheck::of(QIODevice& device)
{
    BitmapCheck check;
    if (!device.seek(0))
        return check;
    const std::optional<Header> header = readHeader(device);
    if (!header)
        return check;
    const std::int64_t height = header->height < 0 ? -header->height : header->height;
    const std::int64_t fileSize = device.size();
    if (header->compression == Rle8 || header->compression == Rle4) {
        // Every pixel in a run of its own, an end-of-line mark for every row and
        // the end-of-bitmap mark: more than any writer of such files needs.
        const auto most = checkedProduct(height, 2 * header->width + 2);
        const auto limit = most ? checkedSum(header->dataStart, *most + 2) : std::nullopt;
        if (!limit) {
            check.complete = false;
            return check;
        }
        check.readLimit = *limit;
        ByteSource in(device, header->dataStart, std::min(*limit, fileSize));
        RunLengthWalk(header->width, height, header->height < 0, check).walk(in, header->compression == Rle4);
        return check;
    }
    const std::int64_t rowBytes = (header->width * header->bits + 31) / 32 * 4;
    const auto pixelBytes = checkedProduct(rowBytes, height);
    const auto end = pixelBytes ? checkedSum(header->dataStart, *pixelBytes) : std::nullopt;
    check.complete = end && *end <= fileSize;
    check.readLimit = end.value_or(fileSize);
    return check;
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
