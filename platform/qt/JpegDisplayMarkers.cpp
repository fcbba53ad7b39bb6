#include "platform/qt/JpegDisplayMarkers.h"

#include <array>
#include <cstring>

namespace platform {

namespace {

constexpr unsigned char Mark = 0xFF;
constexpr unsigned char StartOfScan = 0xDA;
constexpr unsigned char EndOfImage = 0xD9;
constexpr unsigned char App0 = 0xE0;
constexpr unsigned char Exif = 0xE1;
constexpr unsigned char Adobe = 0xEE;
constexpr unsigned char Comment = 0xFE;

// Markers that stand alone, without a length: the start, restarts, and TEM.
bool standsAlone(unsigned char marker)
{
    return marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7);
}

// The cursor's format state: where it stands, and what it has seen.
constexpr unsigned InCodedData = 1u; // passing a scan's coded data
constexpr unsigned CodedDataNext = 2u; // the piece being passed starts a scan
constexpr unsigned ExifSeen = 4u;

} // namespace

// The start mark comes first.
JpegDisplayMarkers::JpegDisplayMarkers(QIODevice& source) : KeptPiecesDevice(source, 2) {}

bool JpegDisplayMarkers::isJpeg(QIODevice& device)
{
    const QByteArray start = device.peek(3);
    return start == QByteArray("\xFF\xD8\xFF", 3);
}

bool JpegDisplayMarkers::nextPiece(Cursor& cursor) const
{
    if (cursor.format & CodedDataNext)
        cursor.format = (cursor.format & ~CodedDataNext) | InCodedData;
    if (cursor.format & InCodedData) {
        const qint64 coded = codedLength(cursor.sourceAt);
        if (coded > 0) {
            cursor.pieceLeft = coded;
            return true;
        }
        cursor.format &= ~InCodedData;
    }
    for (;;) {
        std::array<char, 10> head{};
        qint64 got = 0;
        if (!readSource(cursor.sourceAt, head.data(), head.size(), got) || got == 0)
            return false;
        const auto* bytes = reinterpret_cast<const unsigned char*>(head.data());
        // Anything but a marker here, the image's end, or a cut header: the decoder sees it as it is.
        if (got < 2 || bytes[0] != Mark || bytes[1] == EndOfImage) {
            cursor.passRest = true;
            return true;
        }
        const unsigned char marker = bytes[1];
        if (marker == Mark) {
            cursor.pieceLeft = 1; // a fill byte
            return true;
        }
        if (standsAlone(marker)) {
            cursor.pieceLeft = 2;
            return true;
        }
        const qint64 length = got >= 4 ? (qint64(bytes[2]) << 8 | bytes[3]) : 0;
        if (length < 2) {
            cursor.passRest = true;
            return true;
        }
        const bool exif = marker == Exif && got >= 10 && std::memcmp(bytes + 4, "Exif\0\0", 6) == 0;
        const bool kept = marker == App0 || marker == Adobe || (exif && !(cursor.format & ExifSeen))
            || (marker != Comment && (marker < App0 || marker > 0xEF));
        if (kept) {
            if (exif)
                cursor.format |= ExifSeen;
            if (marker == StartOfScan)
                cursor.format |= CodedDataNext;
            cursor.pieceLeft = 2 + length;
            return true;
        }
        cursor.sourceAt += 2 + length;
    }
}

qint64 JpegDisplayMarkers::codedLength(qint64 at) const
{
    std::array<char, 4096> block{};
    qint64 length = 0;
    for (;;) {
        qint64 got = 0;
        if (!readSource(at + length, block.data(), block.size(), got) || got == 0)
            return length;
        const auto* bytes = reinterpret_cast<const unsigned char*>(block.data());
        for (qint64 i = 0; i + 1 < got; ++i) {
            // A marker ends the data; a stuffed zero or a restart does not.
            if (bytes[i] == Mark && bytes[i + 1] != 0 && (bytes[i + 1] < 0xD0 || bytes[i + 1] > 0xD7))
                return length + i;
        }
        if (got < static_cast<qint64>(block.size()))
            return length + got;
        // The block's last byte may begin a marker: look at it again with what follows.
        length += got - 1;
    }
}

} // namespace platform
