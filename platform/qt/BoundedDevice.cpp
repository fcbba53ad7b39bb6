/*
 * Shows a stretch of another device as a read-only device of its own, whose position 0 is start_
 * in the source. Reads are served from one block, refilled from the source when the position
 * leaves it. The source is held by reference, so it must outlive this device.
 */
#include "platform/qt/BoundedDevice.h"

#include <algorithm>
#include <cstring>

namespace platform {

BoundedDevice::BoundedDevice(QIODevice& source, std::int64_t limit, const std::atomic<bool>* stop, std::int64_t start)
    : source_(source), limit_(std::max<std::int64_t>(0, limit)), stop_(stop), start_(std::max<std::int64_t>(0, start))
{
    // Unbuffered: this device keeps its own block, and its position is always the reader's.
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

// Asks the source each time. With 100 source bytes and a start of 40, a limit of 50 gives 50 and a
// limit of 80 gives 60.
qint64 BoundedDevice::size() const
{
    return std::clamp<std::int64_t>(source_.size() - start_, 0, limit_);
}

bool BoundedDevice::seek(qint64 pos)
{
    if (pos < 0 || !QIODevice::seek(pos))
        return false;
    // The block is kept, so a short move back may need no new read.
    at_ = pos;
    return true;
}

qint64 BoundedDevice::readData(char* data, qint64 maxSize)
{
    // Looked at once per call; -1 reports an error to the reader.
    if (stop_ && stop_->load(std::memory_order_relaxed))
        return -1;
    const std::int64_t end = size();
    qint64 done = 0;
    while (done < maxSize && at_ < end) {
        if (at_ < blockStart_ || at_ >= blockStart_ + blockSize_) {
            const std::int64_t want = std::min<std::int64_t>(static_cast<std::int64_t>(block_.size()), end - at_);
            // Sought before each refill, since the source's own position may have moved.
            if (!source_.seek(start_ + at_))
                break;
            const qint64 got = source_.read(block_.data(), want);
            if (got <= 0)
                break;
            blockStart_ = at_;
            blockSize_ = got;
        }
        const std::int64_t step = std::min<std::int64_t>(maxSize - done, blockStart_ + blockSize_ - at_);
        std::memcpy(data + done, block_.data() + (at_ - blockStart_), static_cast<std::size_t>(step));
        done += step;
        at_ += step;
    }
    return done;
}

} // namespace platform
