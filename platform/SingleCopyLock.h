#pragma once

namespace platform {

// One copy per user and display. Held for the whole run; a second copy on the
// same display finds it taken. The kernel releases it on any exit, so no stale
// lock survives a crash.
class SingleCopyLock {
public:
    // Takes the lock for the display the environment names (DISPLAY, or
    // WAYLAND_DISPLAY without it): the toolkit does not exist yet.
    SingleCopyLock();
    ~SingleCopyLock();
    SingleCopyLock(const SingleCopyLock&) = delete;
    SingleCopyLock& operator=(const SingleCopyLock&) = delete;

    // False when another copy holds the lock, or when no lock could be made
    // anywhere (said on standard error): never may every copy run.
    bool acquired() const { return acquired_; }

private:
    int fd_ = -1;
    bool acquired_ = false;
};

} // namespace platform
