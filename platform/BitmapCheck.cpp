/*
 * Reads a bitmap's headers for its dimensions and compression, then tests whether the device holds
 * enough pixel data. Uncompressed rows have a known size, so arithmetic against the device's size
 * settles them. Run-length data has no fixed size, so its stream is walked code by code. The check
 * moves the device's position, so a caller that reads on must seek first.
 */
#include "platform/BitmapCheck.h"

#include <QByteArray>
#include <QIODevice>

#include <cstdint>
#include <cstdlib>

namespace platform {

namespace {

constexpr int FileHeaderSize = 14;
constexpr std::uint32_t CoreHeaderSize = 12;
constexpr std::uint32_t InfoHeaderSize = 40;

enum Compression : std::uint32_t { Plain = 0, Rle8 = 1, Rle4 = 2, BitFields = 3, AlphaBitFields = 6 };

std::uint32_t read16(const QByteArray& bytes, int at)
{
    // The casts to uint8_t keep bytes above 0x7F from being sign-extended where char is signed.
    // Bytes 0x34 0x12 give 0x1234.
    return static_cast<std::uint8_t>(bytes[at]) | (static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + 1])) << 8);
}

std::uint32_t read32(const QByteArray& bytes, int at)
{
    return read16(bytes, at) | (read16(bytes, at + 2) << 16);
}

// Follows a run-length stream to its end-of-bitmap mark, or to the end of its
// last row; true when the data gets there before it runs out.
bool runLengthComplete(const QByteArray& data, std::int64_t rows, bool fourBit)
{
    const auto size = static_cast<std::int64_t>(data.size());
    auto byte = [&data](std::int64_t at) { return static_cast<std::uint8_t>(data[static_cast<qsizetype>(at)]); };
    std::int64_t at = 0;
    std::int64_t row = 0;
    while (at + 2 <= size) {
        const std::uint8_t count = byte(at);
        const std::uint8_t value = byte(at + 1);
        at += 2;
        // A run takes two bytes whatever its length, and only the row marks move the row count.
        if (count > 0)
            continue;
        switch (value) {
        case 0: // end of line
            if (++row >= rows)
                return true;
            break;
        case 1: // end of bitmap
            return true;
        case 2: // move right and down
            if (at + 2 > size)
                return false;
            // Of the two bytes that follow, the second is the rows to go down; the move to the
            // right cannot finish the bitmap.
            row += byte(at + 1);
            at += 2;
            if (row >= rows)
                return true;
            break;
        default: { // literal pixels, padded to a whole word
            const std::int64_t bytes = fourBit ? (value + 1) / 2 : value;
            // Five literal pixels take 3 bytes at four bits each, or 5 at eight bits; the padding
            // makes these 4 and 6.
            at += bytes + (bytes & 1);
            if (at > size)
                return false;
            break;
        }
        }
    }
    return false;
}

} // namespace

bool bitmapDataComplete(QIODevice& device)
{
    if (!device.seek(0))
        return true;
    const QByteArray header = device.read(FileHeaderSize + InfoHeaderSize);
    // These 26 bytes hold every field read for the core header, the last of which ends at byte 26.
    if (header.size() < FileHeaderSize + static_cast<int>(CoreHeaderSize) || !header.startsWith("BM"))
        return true;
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
        // A negative height marks rows stored from the top down. Widening before abs keeps the
        // lowest 32-bit value from overflowing.
        height = std::abs(static_cast<std::int64_t>(static_cast<std::int32_t>(read32(header, 22))));
        bitsPerPixel = read16(header, 28);
        compression = read32(header, 30);
    } else {
        return true;
    }
    if (width <= 0 || height <= 0 || bitsPerPixel == 0)
        return true;
    const std::int64_t fileSize = device.size();
    switch (compression) {
    case Plain:
    case BitFields:
    case AlphaBitFields: {
        // Rows are padded to 32 bits: 10 pixels of 24 bits are 240 bits, which make 8 words or 32
        // bytes.
        const std::int64_t rowBytes = (width * bitsPerPixel + 31) / 32 * 4;
        return static_cast<std::int64_t>(offset) + rowBytes * height <= fileSize;
    }
    case Rle8:
    case Rle4:
        if (offset >= fileSize || !device.seek(offset))
            return false;
        return runLengthComplete(device.readAll(), height, compression == Rle4);
    default:
        return true;
    }
}

} // namespace platform
