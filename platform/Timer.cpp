/*
 * The owner's state and the interval together decide whether the clock ticks this timer; update()
 * has to run whenever either changes.
 */
#include "platform/Timer.h"

#include "platform/Clock.h"
#include "platform/Program.h"
#include "platform/Window.h"

namespace platform {

Timer::Timer(Window& owner, int interval) : owner_(&owner), interval_(interval)
{
    owner.addTimer(*this);
}

Timer::~Timer()
{
    if (Program* program = Program::instance())
        program->clock().stop(*this);
    if (owner_)
        owner_->removeTimer(*this);
}

void Timer::setInterval(int ms)
{
    interval_ = ms;
    update();
}

void Timer::update()
{
    Program& program = Program::current();
    // Starting again also restarts the count, even when the interval is the same.
    if (owner_ && owner_->acceptsEvents() && interval_ > 0)
        program.clock().start(*this, interval_);
    else
        program.clock().stop(*this);
}

void Timer::detachOwner()
{
    // Keeps the destructor from calling into a window that is gone. The window is walking its
    // timer list during this call, so the timer does not remove itself from it.
    owner_ = nullptr;
    if (Program* program = Program::instance())
        program->clock().stop(*this);
}

void Timer::fire()
{
    if (onTimer)
        onTimer();
}

} // namespace platform
