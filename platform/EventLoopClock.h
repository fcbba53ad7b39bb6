#pragma once

#include "platform/Clock.h"
#include "platform/qt/TickReport.h"

#include <map>
#include <memory>

class QTimer;

namespace platform {

// Ticks from Qt's event loop, with precise timers.
class EventLoopClock final : public Clock {
public:
    EventLoopClock();
    ~EventLoopClock() override;

    void start(Timer& timer, int intervalMs) override;
    void stop(Timer& timer) override;
    void stopAll() override;

private:
    TickReport report_;
    std::map<Timer*, std::unique_ptr<QTimer>> timers_;
};

} // namespace platform
