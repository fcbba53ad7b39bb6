#include "platform/qt/JpegDisplayMarkers.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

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

bool readAt(QIODevice& device, qint64 at, char* data, qint64 count, qint64& got)
{
    got = 0;
    if (at >= device.size())
        return true;
    if (!device.seek(at))
        return false;
    got = device.read(data, count);
    return got >= 0;
}

} // namespace

JpegDisplayMarkers::JpegDisplayMarkers(QIODevice& source) : source_(source)
{
    // Unbuffered: the position is always the reader's.
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

bool JpegDisplayMarkers::isJpeg(QIODevice& device)
{
    const QByteArray start = device.peek(3);
    return start == QByteArray("\xFF\xD8\xFF", 3);
}

qint64 JpegDisplayMarkers::size() const
{
    if (size_ < 0) {
        Cursor cursor;
        while (advance(cursor, nullptr, std::numeric_limits<qint64>::max() - cursor.at) > 0) {
        }
        size_ = cursor.at;
    }
    return size_;
}

bool JpegDisplayMarkers::seek(qint64 pos)
{
    if (pos < 0 || !QIODevice::seek(pos))
        return false;
    if (pos < cursor_.at)
        cursor_ = Cursor();
    while (cursor_.at < pos && advance(cursor_, nullptr, pos - cursor_.at) > 0) {
    }
    return true;
}

qint64 JpegDisplayMarkers::readData(char* data, qint64 maxSize)
{
    qint64 done = 0;
    while (done < maxSize) {
        const qint64 step = advance(cursor_, data + done, maxSize - done);
        if (step <= 0)
            break;
        done += step;
    }
    return done;
}

qint64 JpegDisplayMarkers::advance(Cursor& cursor, char* data, qint64 count) const
{
    if (cursor.pieceLeft == 0 && cursor.part != Part::Rest && !nextPiece(cursor))
        return 0;
    qint64 step = cursor.part == Part::Rest ? count : std::min(count, cursor.pieceLeft);
    if (data) {
        qint64 got = 0;
        if (!readAt(source_, cursor.sourceAt, data, step, got))
            return 0;
        step = got;
    } else if (cursor.part == Part::Rest) {
        step = std::min(step, std::max<qint64>(0, source_.size() - cursor.sourceAt));
    }
    cursor.at += step;
    cursor.sourceAt += step;
    if (cursor.part != Part::Rest)
        cursor.pieceLeft -= step;
    return step;
}

bool JpegDisplayMarkers::nextPiece(Cursor& cursor) const
{
    if (cursor.codedNext) {
        cursor.codedNext = false;
        cursor.part = Part::Coded;
    }
    if (cursor.part == Part::Coded) {
        const qint64 coded = codedLength(cursor.sourceAt);
        if (coded > 0) {
            cursor.pieceLeft = coded;
            return true;
        }
        cursor.part = Part::Segments;
    }
    for (;;) {
        std::array<char, 10> head{};
        qint64 got = 0;
        if (!readAt(source_, cursor.sourceAt, head.data(), head.size(), got) || got == 0)
            return false;
        const auto* bytes = reinterpret_cast<const unsigned char*>(head.data());
        // Anything but a marker here, the image's end, or a cut header: the decoder sees it as it is.
        if (got < 2 || bytes[0] != Mark || bytes[1] == EndOfImage) {
            cursor.part = Part::Rest;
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
            cursor.part = Part::Rest;
            return true;
        }
        const bool exif = marker == Exif && got >= 10 && std::memcmp(bytes + 4, "Exif\0\0", 6) == 0;
        const bool kept = marker == App0 || marker == Adobe || (exif && !cursor.exifSeen)
                          || (marker != Comment && (marker < App0 || marker > 0xEF));
        if (kept) {
            cursor.exifSeen = cursor.exifSeen || exif;
            cursor.codedNext = marker == StartOfScan;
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
        if (!readAt(source_, at + length, block.data(), block.size(), got) || got == 0)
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
