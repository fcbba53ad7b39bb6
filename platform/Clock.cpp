/*
 * Fires a timer with a DuringTick guard held until fire returns.
 */
#include "platform/Clock.h"

#include "platform/Timer.h"
#include "platform/qt/FrameRequests.h"

namespace platform {

void Clock::tick(Timer& timer)
{
    const FrameRequests::DuringTick frames;
    timer.fire();
}

} // namespace platform
