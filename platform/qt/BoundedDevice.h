#pragma once

#include <QIODevice>

#include <array>
#include <atomic>
#include <cstdint>

namespace platform {

// `limit` bytes of another device from `start` on, read-only: a reader handed
// this cannot go further into a file than the file's format lets it need. Once
// `stop` (when given) is set, every read fails.
class BoundedDevice final : public QIODevice {
public:
    BoundedDevice(QIODevice& source, std::int64_t limit, const std::atomic<bool>* stop = nullptr,
                  std::int64_t start = 0);

    bool isSequential() const override { return false; }
    qint64 size() const override;
    bool seek(qint64 pos) override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QIODevice& source_;
    std::int64_t limit_;
    const std::atomic<bool>* stop_;
    std::int64_t start_;
    std::int64_t at_ = 0;
    // Readers fetch a byte at a time; the source is asked a block at a time.
    std::array<char, 16384> block_{};
    std::int64_t blockStart_ = 0;
    std::int64_t blockSize_ = 0;
};

} // namespace platform
