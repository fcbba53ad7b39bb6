/*
 * Presents a source device with some pieces skipped, by walking a cursor that counts places in the
 * view and in the source separately. Reading, seeking and measuring all go through advance(),
 * which asks the format's nextPiece() whenever the current piece is used up. The walk runs forward
 * only.
 */
#include "platform/qt/KeptPiecesDevice.h"

#include <algorithm>
#include <limits>

namespace platform {

// cursor_ is built by start(), which reads firstPiece_, so that member must stay declared before
// it.
KeptPiecesDevice::KeptPiecesDevice(QIODevice& source, qint64 firstPiece)
    : source_(source), firstPiece_(firstPiece), cursor_(start())
{
    // Unbuffered: the position is always the reader's.
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

KeptPiecesDevice::Cursor KeptPiecesDevice::start() const
{
    Cursor cursor;
    cursor.pieceLeft = firstPiece_;
    return cursor;
}

bool KeptPiecesDevice::readSource(qint64 at, char* data, qint64 count, qint64& got) const
{
    got = 0;
    // At or past the end is no failure: true with `got` at 0 tells the two apart.
    if (at >= source_.size())
        return true;
    if (!source_.seek(at))
        return false;
    got = source_.read(data, count);
    return got >= 0;
}

qint64 KeptPiecesDevice::size() const
{
    if (size_ < 0) {
        // Measures with a cursor of its own, leaving the reader's place alone, and keeps the
        // result for later calls.
        Cursor cursor = start();
        while (advance(cursor, nullptr, std::numeric_limits<qint64>::max() - cursor.at) > 0) {
        }
        size_ = cursor.at;
    }
    return size_;
}

bool KeptPiecesDevice::seek(qint64 pos)
{
    if (pos < 0 || !QIODevice::seek(pos))
        return false;
    // Going back from 500 to 100 starts over and walks 100 bytes, as pieces can't be found
    // backwards.
    if (pos < cursor_.at)
        cursor_ = start();
    while (cursor_.at < pos && advance(cursor_, nullptr, pos - cursor_.at) > 0) {
    }
    return true;
}

qint64 KeptPiecesDevice::readData(char* data, qint64 maxSize)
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

qint64 KeptPiecesDevice::advance(Cursor& cursor, char* data, qint64 count) const
{
    if (cursor.pieceLeft == 0 && !cursor.passRest && !nextPiece(cursor))
        return 0;
    // One step never crosses a piece's end: with 2 bytes left and 10 wanted it gives 2, and the
    // caller's loop comes back for more.
    qint64 step = cursor.passRest ? count : std::min(count, cursor.pieceLeft);
    if (data) {
        qint64 got = 0;
        if (!readSource(cursor.sourceAt, data, step, got))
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

} // namespace platform
