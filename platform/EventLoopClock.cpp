#include "platform/EventLoopClock.h"

#include "platform/Timer.h"

#include <QTimer>

#include <algorithm>

namespace platform {

namespace {

// A tick held up by a paint or a busy loop still runs, as soon as the loop is
// free, while it is less than a screen's frame overdue; older ones are lost, as
// a timer's ticks always were when the system was busy. A timer slower than a
// frame thus never runs two ticks back to back.
constexpr auto catchUpLimit = std::chrono::microseconds(16'700);

} // namespace

EventLoopClock::EventLoopClock() = default;
EventLoopClock::~EventLoopClock() = default;

void EventLoopClock::start(Timer& timer, int intervalMs)
{
    if (intervalMs <= 0)
        return stop(timer);
    Schedule& schedule = timers_[&timer];
    if (!schedule.wake) {
        schedule.wake = std::make_unique<QTimer>();
        schedule.wake->setSingleShot(true);
        schedule.wake->setTimerType(Qt::PreciseTimer);
        QObject::connect(schedule.wake.get(), &QTimer::timeout, [this, &timer] { wake(timer); });
    }
    schedule.interval = std::chrono::milliseconds(intervalMs);
    schedule.due = std::chrono::steady_clock::now() + schedule.interval;
    arm(schedule);
}

void EventLoopClock::arm(Schedule& schedule)
{
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(schedule.due - std::chrono::steady_clock::now());
    schedule.wake->start(std::max(wait, std::chrono::milliseconds(0)));
}

void EventLoopClock::wake(Timer& timer)
{
    const auto found = timers_.find(&timer);
    if (found == timers_.end())
        return;
    Schedule& schedule = found->second;
    const Instant now = std::chrono::steady_clock::now();
    while (schedule.due + catchUpLimit < now)
        schedule.due += schedule.interval;
    if (schedule.due > now) {
        arm(schedule);
        return;
    }
    schedule.due += schedule.interval;
    // Armed before the tick, which may stop or restart its own timer.
    arm(schedule);
    report_.tick(timer, static_cast<int>(schedule.interval.count()));
    timer.fire();
}

void EventLoopClock::stop(Timer& timer)
{
    if (auto found = timers_.find(&timer); found != timers_.end())
        found->second.wake->stop();
}

void EventLoopClock::stopAll()
{
    for (auto& [timer, schedule] : timers_)
        schedule.wake->stop();
}

} // namespace platform
