#include "platform/qt/PngDisplayChunks.h"

#include <QtEndian>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

namespace platform {

namespace {

constexpr std::array<char, 8> Signature{'\x89', 'P', 'N', 'G', '\r', '\n', '\x1a', '\n'};
// Length, type, and the checksum after the data.
constexpr qint64 ChunkFrame = 12;

bool passes(const char* type)
{
    // Upper case in the first letter marks a chunk the picture cannot be read without.
    if ((type[0] & 0x20) == 0)
        return true;
    for (const char* kept : {"tRNS", "gAMA", "cHRM", "sRGB"}) {
        if (std::memcmp(type, kept, 4) == 0)
            return true;
    }
    return false;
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

PngDisplayChunks::PngDisplayChunks(QIODevice& source) : source_(source)
{
    // Unbuffered: the position is always the reader's.
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

bool PngDisplayChunks::isPng(QIODevice& device)
{
    const QByteArray start = device.peek(Signature.size());
    return start.size() == static_cast<qsizetype>(Signature.size())
           && std::memcmp(start.constData(), Signature.data(), Signature.size()) == 0;
}

qint64 PngDisplayChunks::size() const
{
    if (size_ < 0) {
        Cursor cursor;
        while (advance(cursor, nullptr, std::numeric_limits<qint64>::max() - cursor.at) > 0) {
        }
        size_ = cursor.at;
    }
    return size_;
}

bool PngDisplayChunks::seek(qint64 pos)
{
    if (pos < 0 || !QIODevice::seek(pos))
        return false;
    if (pos < cursor_.at)
        cursor_ = Cursor();
    while (cursor_.at < pos && advance(cursor_, nullptr, pos - cursor_.at) > 0) {
    }
    return true;
}

qint64 PngDisplayChunks::readData(char* data, qint64 maxSize)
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

qint64 PngDisplayChunks::advance(Cursor& cursor, char* data, qint64 count) const
{
    if (cursor.pieceLeft == 0 && !cursor.passRest && !nextPiece(cursor))
        return 0;
    qint64 step = cursor.passRest ? count : std::min(count, cursor.pieceLeft);
    if (data) {
        qint64 got = 0;
        if (!readAt(source_, cursor.sourceAt, data, step, got))
            return 0;
        step = got;
    } else if (cursor.passRest) {
        step = std::min(step, std::max<qint64>(0, source_.size() - cursor.sourceAt));
    }
    cursor.at += step;
    cursor.sourceAt += step;
    if (!cursor.passRest)
        cursor.pieceLeft -= step;
    return step;
}

bool PngDisplayChunks::nextPiece(Cursor& cursor) const
{
    for (;;) {
        std::array<char, 8> header{};
        qint64 got = 0;
        if (!readAt(source_, cursor.sourceAt, header.data(), header.size(), got) || got == 0)
            return false;
        const quint32 length = qFromBigEndian<quint32>(header.data());
        // A cut header, or a length no chunk may have: the decoder sees it and refuses it.
        if (got < static_cast<qint64>(header.size()) || length > 0x7FFFFFFFu) {
            cursor.passRest = true;
            return true;
        }
        if (passes(header.data() + 4)) {
            cursor.pieceLeft = ChunkFrame + length;
            return true;
        }
        cursor.sourceAt += ChunkFrame + length;
    }
}

} // namespace platform
