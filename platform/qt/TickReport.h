#pragma once

#include <chrono>
#include <map>
#include <utility>
#include <vector>

namespace platform {

class Timer;

// With VORTISK_TICK_REPORT set in the environment, counts the ticks of every
// timer and prints them on standard error when the clock goes away: how a
// benchmark sees the rate without touching the program's own code.
class TickReport {
public:
    TickReport();
    ~TickReport();
    TickReport(const TickReport&) = delete;
    TickReport& operator=(const TickReport&) = delete;

    void tick(const Timer& timer, int intervalMs);
    // A stall that restarted the schedule, passing over `count` ticks.
    void lost(const Timer& timer, long long count);

private:
    using Instant = std::chrono::steady_clock::time_point;
    struct Counts {
        int intervalMs = 0;
        long long ticks = 0;
        Instant first;
        Instant last;
        double shortestGapMs = 0;
        double longestGapMs = 0;
        long long lateGaps = 0; // a tick left out
        long long quickGaps = 0; // a tick hurrying to catch up
        long long restarts = 0;
        long long lostSlots = 0;
        // When each restart came, so that a benchmark counts those inside the span it measured.
        std::vector<std::pair<Instant, long long>> restartTimes;
    };

    bool enabled_ = false;
    std::map<const Timer*, Counts> counts_;
};

} // namespace platform
