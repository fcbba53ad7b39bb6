/*
 * Keeps simulated time that moves only in advance(), which fires the due timers in order on the
 * caller's stack. Each running timer has one entry holding its next due time.
 */
#include "support/TestClock.h"

#include "platform/Timer.h"

#include <algorithm>

namespace support {

void TestClock::start(platform::Timer& timer, int intervalMs)
{
    // Restarting replaces the old entry, so a timer never ticks twice per interval.
    stop(timer);
    entries_.push_back({&timer, intervalMs, now_ + intervalMs, nextOrder_++});
}

void TestClock::stop(platform::Timer& timer)
{
    std::erase_if(entries_, [&](const Entry& e) { return e.timer == &timer; });
}

void TestClock::stopAll()
{
    entries_.clear();
}

bool TestClock::isRunning(const platform::Timer& timer) const
{
    return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.timer == &timer; });
}

void TestClock::advance(std::int64_t ms)
{
    const std::int64_t target = now_ + ms;
    for (;;) {
        // A tick may start or stop timers, so look again after every one.
        auto next = std::min_element(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
            // Timers due together fire in the order they were last scheduled.
            return a.due != b.due ? a.due < b.due : a.order < b.order;
        });
        if (next == entries_.end() || next->due > target)
            break;
        now_ = next->due;
        // Rescheduled before the tick, which may change entries_ and invalidate next.
        next->due += next->interval;
        next->order = nextOrder_++;
        tick(*next->timer);
    }
    now_ = target;
}

} // namespace support
