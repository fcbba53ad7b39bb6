#pragma once

#include <chrono>
#include <optional>

namespace platform {

// When to raise our windows again after another window came above them. The
// first few raises go at once, so a window that comes up now and then is covered
// again before it is seen; after that, one raise a period, so a window that
// raises itself whenever it is covered cannot turn the two programs and the X
// server into a busy loop. A window that comes up a while after our last raise
// (one raising itself on a clock of its own, however often) is answered at once
// too: that costs at most a raise a quiet time, while one answering our raises at
// once is held to the period. A raise held back is never dropped: once the other
// window stops, ours are on top again within a period.
class RaisePacer {
public:
    using Time = std::chrono::milliseconds;

    // Raises at once after a quiet time, and their sustained pace.
    static constexpr int Burst = 4;
    static constexpr Time Period{100};
    // A window that comes up this long after our last raise is not answering it.
    static constexpr Time Quiet{20};

    // Another window may have come above ours at now (any steady time base).
    // True: raise now. False: a raise is held for wakeAt().
    bool restacked(Time now);
    // When to call wake() for the raise held back, if one is.
    std::optional<Time> wakeAt() const;
    // True: the held raise is due, raise now.
    bool wake(Time now);

private:
    void refill(Time now);
    bool take();
    void raised(Time now);

    int tokens_ = Burst;
    Time refilled_{};
    bool started_ = false;
    bool held_ = false;
    bool raisedOnce_ = false;
    Time lastRaise_{};
};

} // namespace platform
