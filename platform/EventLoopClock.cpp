#include "platform/EventLoopClock.h"

#include "platform/Timer.h"
#include "platform/qt/ChangeRecord.h"

#include <QTimer>

#include <algorithm>

namespace platform {

namespace {

// A tick held up by a paint or a busy loop still keeps the timer's pace: the
// next one is due one interval after this one was due, not after it ran, while
// it is less than an interval late (as Qt's precise timers do), or less than a
// screen's frame for a timer quicker than a frame, whose ticks one paint can
// hold up by several. A later tick starts the count again, as timers always
// did when the system was busy.
constexpr auto frame = std::chrono::microseconds(16'700);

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
    const std::chrono::steady_clock::duration keepsPace =
        schedule.interval < frame ? std::chrono::steady_clock::duration(frame) : schedule.interval;
    if (now - schedule.due > keepsPace) {
        // The slots passed over are lost, not late.
        report_.lost(timer, (now - schedule.due) / schedule.interval);
        schedule.due = now;
    }
    if (schedule.due > now) {
        arm(schedule);
        return;
    }
    schedule.due += schedule.interval;
    // Armed before the tick, which may stop or restart its own timer.
    arm(schedule);
    report_.tick(timer, static_cast<int>(schedule.interval.count()));
    if (ChangeRecord* record = ChangeRecord::active())
        record->tick(static_cast<int>(schedule.interval.count()));
    tick(timer);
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
