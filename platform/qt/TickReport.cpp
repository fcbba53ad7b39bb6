/*
 * Measures how evenly each timer ticks. `tick` folds the gap since that timer's previous tick into
 * running counts, `lost` adds the stalls, and the destructor prints the totals timer by timer.
 * Unless the environment variable was set at construction, both calls return before touching the
 * map, so the destructor finds nothing to print.
 */
#include "platform/qt/TickReport.h"

#include <cstdio>
#include <cstdlib>

namespace platform {

namespace {

double seconds(std::chrono::steady_clock::time_point instant)
{
    return std::chrono::duration<double>(instant.time_since_epoch()).count();
}

} // namespace

TickReport::TickReport() : enabled_(std::getenv("VORTISK_TICK_REPORT") != nullptr) {}

void TickReport::tick(const Timer& timer, int intervalMs)
{
    if (!enabled_)
        return;
    const Instant now = std::chrono::steady_clock::now();
    Counts& c = counts_[&timer];
    // A first tick has no gap before it, so n ticks give n - 1 gaps. At the second, `ticks` is 1
    // and the gap replaces the initial 0, which no later gap could undercut.
    if (c.ticks > 0) {
        const double gap = std::chrono::duration<double, std::milli>(now - c.last).count();
        if (c.ticks == 1 || gap < c.shortestGapMs)
            c.shortestGapMs = gap;
        if (gap > c.longestGapMs)
            c.longestGapMs = gap;
        // With an interval of 40 ms, a gap above 60 ms is late and one below 20 ms is quick.
        if (gap > 1.5 * intervalMs)
            ++c.lateGaps;
        if (gap < 0.5 * intervalMs)
            ++c.quickGaps;
    } else {
        c.first = now;
    }
    c.intervalMs = intervalMs;
    c.last = now;
    ++c.ticks;
}

void TickReport::lost(const Timer& timer, long long count)
{
    if (!enabled_)
        return;
    Counts& c = counts_[&timer];
    ++c.restarts;
    c.lostSlots += count;
    // A run stalled so often is told by its counts alone.
    constexpr std::size_t KeptTimes = 1000;
    // Later restarts still add to `restarts` and `lostSlots`; only their times are dropped.
    if (c.restartTimes.size() < KeptTimes)
        c.restartTimes.emplace_back(std::chrono::steady_clock::now(), count);
}

TickReport::~TickReport()
{
    // Times are on the monotonic clock, as a benchmark's own clock reads it.
    for (const auto& [timer, c] : counts_) {
        std::fprintf(stderr,
                     "ticks: interval %d ms, %lld ticks, first %.6f s, last %.6f s, shortest gap %.3f ms, "
                     "longest gap %.3f ms, %lld gaps over 1.5 intervals, %lld gaps under half an interval, "
                     "%lld slots lost in %lld restarts\n",
                     c.intervalMs, c.ticks, seconds(c.first), seconds(c.last), c.shortestGapMs, c.longestGapMs,
                     c.lateGaps, c.quickGaps, c.lostSlots, c.restarts);
        for (const auto& [when, count] : c.restartTimes)
            std::fprintf(stderr, "restart: interval %d ms, at %.6f s, %lld slots lost\n", c.intervalMs, seconds(when),
                         count);
    }
}

} // namespace platform
