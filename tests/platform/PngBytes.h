#pragma once

// PNG files put together chunk by chunk, each with its right checksum, for
// the metadata a decoder would otherwise inflate.

#include <QByteArray>
#include <QList>
#include <QtEndian>

#include <array>
#include <cstdint>

namespace pngbytes {

inline std::uint32_t crc32(const QByteArray& bytes)
{
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> entries{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            entries[n] = c;
        }
        return entries;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (char byte : bytes)
        c = table[(c ^ static_cast<std::uint8_t>(byte)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

inline QByteArray bigEndian32(std::uint32_t value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

inline QByteArray chunk(const char* type, const QByteArray& data)
{
    const QByteArray typed = QByteArray(type, 4) + data;
    return bigEndian32(std::uint32_t(data.size())) + typed + bigEndian32(crc32(typed));
}

// A zlib stream, as PNG chunks hold it (Qt's own form has the length before it).
inline QByteArray deflated(const QByteArray& bytes)
{
    return qCompress(bytes, 9).mid(4);
}

inline const QByteArray Signature("\x89PNG\r\n\x1a\n", 8);

// 8 bits a sample; colour type 2 (RGB) or 3 (palette).
inline QByteArray header(int width, int height, int colourType)
{
    QByteArray data = bigEndian32(std::uint32_t(width)) + bigEndian32(std::uint32_t(height));
    data += QByteArray::fromRawData("\x08", 1);
    data += char(colourType);
    data += QByteArray(3, '\0');
    return chunk("IHDR", data);
}

// Rows of unfiltered samples.
inline QByteArray imageData(const QList<QByteArray>& rows)
{
    QByteArray raw;
    for (const QByteArray& row : rows)
        raw += '\0' + row;
    return chunk("IDAT", deflated(raw));
}

inline QByteArray end()
{
    return chunk("IEND", {});
}

// A compressed text of `size` letters, as zTXt or as compressed iTXt.
inline QByteArray compressedText(const char* type, qsizetype size)
{
    const QByteArray text = deflated(QByteArray(size, 'a'));
    if (QByteArray(type) == "iTXt")
        return chunk(type, QByteArray("Comment\0\1\0\0\0", 12) + text);
    return chunk(type, QByteArray("Comment\0\0", 9) + text);
}

} // namespace pngbytes
