#pragma once

namespace platform {

// Without a session bus in the environment, the toolkit's accessibility bridge
// has libdbus start one (dbus-launch) at the first label and waits for it:
// seconds when HOME is missing or read-only, and a daemon left behind. No
// start of ours waits on a bus, nor makes one.
class SessionBus {
public:
    // Where the environment names no session bus and the runtime folder has
    // none, tells libdbus there is none. Call before the toolkit starts.
    static void neverLaunch();
};

} // namespace platform
