#pragma once

#include <functional>

namespace platform {

// SIGTERM, SIGINT and SIGHUP end the run through the event loop, so that the
// program can put the pointer back first.
class TerminationSignals {
public:
    // Catches the signals from now on; call early.
    static void install();
    // Calls handler on the event loop when one arrives; needs the application.
    static void watch(std::function<void()> handler);
    // For a run that has nothing to put back (its host owns the screen): the signals
    // end it at once, even while it is busy reading a picture.
    static void installEndingAtOnce();
};

} // namespace platform
