#pragma once

#include <chrono>

namespace platform {

// Which repaints a screen can show: one in each of its frames. Time is cut
// into slots of a frame each from the first paint on, and a paint goes ahead
// when no other went in its slot. A timer that ticks every few milliseconds
// thus paints once a frame; one that ticks about once a frame or slower paints
// on every tick, though a tick may come a little early or late, and a frame
// held back waits for the next slot, no longer.
class FrameSlots {
public:
    using Time = std::chrono::steady_clock::duration;

    // A paint asked for at `now` (any steady time base), `period` a frame. True:
    // paint now. False: the slot has had its paint; wait for nextSlot().
    bool admits(Time now, Time period);
    // When the slot after the last paint's begins.
    Time nextSlot() const { return start_ + period_; }

private:
    bool painted_ = false;
    Time start_{}; // the last paint's slot
    Time period_{};
};

} // namespace platform
