#pragma once

#include <functional>

namespace platform {

class Window;

// The timer control: while its window is loaded, it is enabled and its
// interval is above 0, a Timer event follows every interval.
class Timer {
public:
    explicit Timer(Window& owner, int interval = 0, bool enabled = true);
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    int interval() const { return interval_; }
    // Counting starts again from the write.
    void setInterval(int ms);
    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);

    std::function<void()> onTimer;

    // Platform side.
    void fire();
    // Starts or stops the ticks to match the window and the properties.
    void update();
    void detachOwner() { owner_ = nullptr; }

private:
    Window* owner_;
    int interval_;
    bool enabled_;
};

} // namespace platform
