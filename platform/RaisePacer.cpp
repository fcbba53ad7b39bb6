/*
 * A token bucket paces the raises: each one granted takes a token, and every whole period that
 * passes puts one back, up to Burst.
 */
#include "platform/RaisePacer.h"

#include <algorithm>

namespace platform {

bool RaisePacer::restacked(Time now)
{
    refill(now);
    if (take())
        return true;
    held_ = true;
    return false;
}

std::optional<RaisePacer::Time> RaisePacer::wakeAt() const
{
    if (!held_)
        return std::nullopt;
    // A raise is held only when no token is left, so the next token comes one period after the
    // last refill.
    return refilled_ + Period;
}

bool RaisePacer::wake(Time now)
{
    refill(now);
    return held_ && take();
}

void RaisePacer::refill(Time now)
{
    if (!started_) {
        started_ = true;
        refilled_ = now;
    }
    // Whole periods only: at 250 ms an empty bucket gains 2 tokens and refilled_ moves on by 200,
    // so the other 50 count towards the next.
    const auto periods = (now - refilled_) / Period;
    if (periods <= 0)
        return;
    tokens_ = static_cast<int>(std::min<decltype(periods)>(Burst, tokens_ + periods));
    // A full bucket starts its next period only when a raise is taken from it.
    refilled_ = tokens_ == Burst ? now : refilled_ + periods * Period;
}

bool RaisePacer::take()
{
    if (tokens_ == 0)
        return false;
    --tokens_;
    held_ = false;
    return true;
}

} // namespace platform
