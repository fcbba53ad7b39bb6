#pragma once

#include <functional>
#include <memory>

namespace platform {

// The session's own word that the screen is to be locked: systemd-logind's Lock of
// our session and its PrepareForSleep before the machine sleeps, on the system bus.
// A saver run ends at either, so the locker that follows finds the screen free.
// Without a system bus or logind nothing is watched, and nothing waits for them.
class SessionLockWatch {
public:
    explicit SessionLockWatch(std::function<void()> locking);
    ~SessionLockWatch();
    SessionLockWatch(const SessionLockWatch&) = delete;
    SessionLockWatch& operator=(const SessionLockWatch&) = delete;

private:
    class Receiver;
    std::unique_ptr<Receiver> receiver_;
};

} // namespace platform
