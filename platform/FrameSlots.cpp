#include "platform/FrameSlots.h"

namespace platform {

bool FrameSlots::admits(Time now, Time period)
{
    if (painted_ && period == period_) {
        if (now < start_ + period)
            return false;
        // Whole slots on from the last paint's, however long the pause.
        start_ += (now - start_) / period * period;
    } else {
        // The first paint, or a screen of another rate: slots from here.
        start_ = now;
        period_ = period;
        painted_ = true;
    }
    return true;
}

} // namespace platform
