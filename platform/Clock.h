#pragma once

namespace platform {

class Timer;

// Where timer controls get their ticks from: the event loop in the program,
// virtual time in tests.
class Clock {
public:
    virtual ~Clock() = default;
    // (Re)starts the timer: its first tick is due one interval from now.
    virtual void start(Timer& timer, int intervalMs) = 0;
    virtual void stop(Timer& timer) = 0;
    virtual void stopAll() = 0;

protected:
    // A tick of a started timer.
    static void tick(Timer& timer);
};

} // namespace platform
