#pragma once

#include "platform/Clock.h"
#include "platform/qt/TickReport.h"

#include <chrono>
#include <map>
#include <memory>

class QTimer;

namespace platform {

// Ticks from Qt's event loop, on a schedule of their own: every interval from
// the start, however late the loop let the last one run.
class EventLoopClock final : public Clock {
public:
    EventLoopClock();
    ~EventLoopClock() override;

    void start(Timer& timer, int intervalMs) override;
    void stop(Timer& timer) override;
    void stopAll() override;

private:
    using Instant = std::chrono::steady_clock::time_point;
    struct Schedule {
        std::unique_ptr<QTimer> wake;
        std::chrono::milliseconds interval{0};
        Instant due;
    };

    void arm(Schedule& schedule);
    void wake(Timer& timer);

    TickReport report_;
    std::map<Timer*, Schedule> timers_;
};

} // namespace platform
