#pragma once

// A window's frame asked for while a timer's tick runs is drawn as the tick
// ends, in the same wake-up of the program. Posted to the event loop instead,
// every tick would cost a wake-up of the loop of its own (a write, a poll and a
// read) before its frame went out; a frame asked for at any other time goes
// through the event loop as before.

#include <QList>
#include <QPointer>

class QWidget;

namespace platform {

class FrameRequests {
public:
    // One UpdateRequest to `window`: at the end of the tick under way, else posted.
    static void request(QWidget* window);

    // While one lives, the frames asked for from the same event loop are gathered;
    // each window's one frame is sent when it goes.
    class DuringTick {
    public:
        DuringTick();
        ~DuringTick();
        DuringTick(const DuringTick&) = delete;
        DuringTick& operator=(const DuringTick&) = delete;

    private:
        friend class FrameRequests;
        DuringTick* outer_;
        int loopLevel_;
        QList<QPointer<QWidget>> windows_;
    };

private:
    static DuringTick* current_;
};

} // namespace platform
