/*
 * A token bucket: each raise that take() allows costs a token, and refill() adds one for each
 * whole Period. Both restacked() and wake() refill before they take. A raise refused in
 * restacked() sets held_, which stays set until raised() clears it.
 */
#include "platform/RaisePacer.h"

#include <algorithm>

namespace platform {

bool RaisePacer::restacked(Time now)
{
    refill(now);
    if (take() || (raisedOnce_ && now - lastRaise_ >= Quiet)) {
        raised(now);
        return true;
    }
    held_ = true;
    return false;
}

std::optional<RaisePacer::Time> RaisePacer::wakeAt() const
{
    if (!held_)
        return std::nullopt;
    return refilled_ + Period;
}

bool RaisePacer::wake(Time now)
{
    refill(now);
    if (!held_ || !take())
        return false;
    raised(now);
    return true;
}

void RaisePacer::refill(Time now)
{
    if (!started_) {
        started_ = true;
        refilled_ = now;
    }
    const auto periods = (now - refilled_) / Period;
    if (periods <= 0)
        return;
    // With 1 token and 250 ms gone, 2 periods give 3 tokens, and refilled_ moves 200 ms, keeping
    // the other 50.
    tokens_ = static_cast<int>(std::min<decltype(periods)>(Burst, tokens_ + periods));
    // A full bucket starts its next period only when a raise is taken from it.
    refilled_ = tokens_ == Burst ? now : refilled_ + periods * Period;
}

bool RaisePacer::take()
{
    if (tokens_ == 0)
        return false;
    --tokens_;
    return true;
}

void RaisePacer::raised(Time now)
{
    held_ = false;
    raisedOnce_ = true;
    lastRaise_ = now;
}

} // namespace platform
