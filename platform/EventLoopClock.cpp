#include "platform/EventLoopClock.h"

#include "platform/Timer.h"

#include <QTimer>

namespace platform {

EventLoopClock::EventLoopClock() = default;
EventLoopClock::~EventLoopClock() = default;

void EventLoopClock::start(Timer& timer, int intervalMs)
{
    auto& slot = timers_[&timer];
    if (!slot) {
        slot = std::make_unique<QTimer>();
        slot->setTimerType(Qt::PreciseTimer);
        QTimer* qtimer = slot.get();
        QObject::connect(qtimer, &QTimer::timeout, [this, &timer, qtimer] {
            report_.tick(timer, qtimer->interval());
            timer.fire();
        });
    }
    slot->start(intervalMs);
}

void EventLoopClock::stop(Timer& timer)
{
    if (auto found = timers_.find(&timer); found != timers_.end())
        found->second->stop();
}

void EventLoopClock::stopAll()
{
    for (auto& [timer, qtimer] : timers_)
        qtimer->stop();
}

} // namespace platform
