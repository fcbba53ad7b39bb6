#include "platform/Clock.h"

#include "platform/Timer.h"

namespace platform {

void Clock::tick(Timer& timer)
{
    timer.fire();
}

} // namespace platform
