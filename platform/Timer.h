#pragma once

#include <functional>

namespace platform {

class Clock;
class Window;

// The timer control: while its window is loaded and its interval is above 0,
// a Timer event follows every interval.
class Timer {
public:
    explicit Timer(Window& owner, int interval = 0);
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    int interval() const { return interval_; }
    // Counting starts again from the write.
    void setInterval(int ms);

    std::function<void()> onTimer;

private:
    friend class Clock;
    friend class Window;
    // The clock calls this only while update() has it started.
    void fire();
    // Starts or stops the ticks to match the window and the properties.
    void update();
    // The window is going: stop, and never start again.
    void detachOwner();

    Window* owner_;
    int interval_;
};

} // namespace platform
