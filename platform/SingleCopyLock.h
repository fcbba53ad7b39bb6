#pragma once

namespace platform {

// Held for the whole run; a second copy finds it taken. The kernel releases
// it on any exit, so no stale lock survives a crash.
class SingleCopyLock {
public:
    SingleCopyLock();
    ~SingleCopyLock();
    SingleCopyLock(const SingleCopyLock&) = delete;
    SingleCopyLock& operator=(const SingleCopyLock&) = delete;

    // False when another copy holds the lock.
    bool acquired() const { return acquired_; }

private:
    int fd_ = -1;
    bool acquired_ = false;
};

} // namespace platform
