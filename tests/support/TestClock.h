#pragma once

#include "platform/Clock.h"

#include <cstdint>
#include <vector>

namespace support {

// Virtual time for tests: nothing happens until advance() is called, and then
// the due ticks fire in the order of their due times, as the event loop would.
class TestClock final : public platform::Clock {
public:
    void start(platform::Timer& timer, int intervalMs) override;
    void stop(platform::Timer& timer) override;
    void stopAll() override;

    // Moves time forward by ms, firing every tick that falls due on the way.
    void advance(std::int64_t ms);
    std::int64_t now() const { return now_; }
    bool isRunning(const platform::Timer& timer) const;

private:
    struct Entry {
        platform::Timer* timer;
        std::int64_t interval;
        std::int64_t due;
        std::uint64_t order;
    };
    std::vector<Entry> entries_;
    std::int64_t now_ = 0;
    std::uint64_t nextOrder_ = 0;
};

} // namespace support
