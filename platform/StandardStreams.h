#pragma once

namespace platform {

// Desktops and idle watchers may start the program with standard input,
// output or error closed. The next descriptor it opened would then take that
// number, and whatever the toolkit writes to "standard error" would land in it.
class StandardStreams {
public:
    // Opens /dev/null on each of descriptors 0, 1 and 2 that is closed. Call it
    // first thing in main, before anything opens a descriptor.
    static void openMissing();
};

} // namespace platform
