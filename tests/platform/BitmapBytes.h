#pragma once

// Windows bitmap files put together byte by byte, for the picture loader's
// edge cases: run-length data, short data, old headers.

#include <QByteArray>
#include <QList>
#include <QRgb>

namespace bitmapbytes {

enum Compression { Plain = 0, Rle8 = 1, Rle4 = 2 };

inline void put16(QByteArray& bytes, int value)
{
    bytes.append(char(value & 0xFF));
    bytes.append(char((value >> 8) & 0xFF));
}

inline void put32(QByteArray& bytes, qint64 value)
{
    put16(bytes, int(value & 0xFFFF));
    put16(bytes, int((value >> 16) & 0xFFFF));
}

// Blue, green, red, and a fourth byte unless the header is the old 12-byte one.
inline QByteArray palette(const QList<QRgb>& colours, bool fourBytes = true)
{
    QByteArray bytes;
    for (QRgb colour : colours) {
        bytes.append(char(qBlue(colour)));
        bytes.append(char(qGreen(colour)));
        bytes.append(char(qRed(colour)));
        if (fourBytes)
            bytes.append(char(0));
    }
    return bytes;
}

inline QByteArray fileHeader(qint64 headerAndPaletteSize, qint64 dataSize)
{
    QByteArray bytes("BM");
    put32(bytes, 14 + headerAndPaletteSize + dataSize);
    put32(bytes, 0);
    put32(bytes, 14 + headerAndPaletteSize);
    return bytes;
}

// A bitmap with the 40-byte header; a negative height stores the top row first.
inline QByteArray windowsBitmap(int width, int height, int bits, Compression compression, const QList<QRgb>& colours,
                                const QByteArray& data)
{
    QByteArray header;
    put32(header, 40);
    put32(header, width);
    put32(header, height);
    put16(header, 1);
    put16(header, bits);
    put32(header, compression);
    put32(header, data.size());
    put32(header, 2835);
    put32(header, 2835);
    put32(header, colours.size());
    put32(header, 0);
    const QByteArray table = palette(colours);
    return fileHeader(header.size() + table.size(), data.size()) + header + table + data;
}

// A bitmap with the 12-byte header of the old desktops.
inline QByteArray coreBitmap(int width, int height, int bits, const QList<QRgb>& colours, const QByteArray& data)
{
    QByteArray header;
    put32(header, 12);
    put16(header, width);
    put16(header, height);
    put16(header, 1);
    put16(header, bits);
    const QByteArray table = palette(colours, false);
    return fileHeader(header.size() + table.size(), data.size()) + header + table + data;
}

// The same file telling another place for its pixel data.
inline QByteArray withDataOffset(QByteArray file, qint64 offset)
{
    QByteArray field;
    put32(field, offset);
    return file.replace(10, 4, field);
}

// Rows of one palette index each, one byte a pixel, padded to whole words.
inline QByteArray plainRows(int width, int height, int index)
{
    const int rowBytes = (width + 3) / 4 * 4;
    QByteArray bytes(rowBytes * height, char(0));
    for (int y = 0; y < height; ++y)
        bytes.replace(y * rowBytes, width, QByteArray(width, char(index)));
    return bytes;
}

inline QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray result;
    for (int value : values)
        result.append(char(value));
    return result;
}

} // namespace bitmapbytes
