#pragma once

// A file's mode binds root too while this lives: the calling thread sets aside the
// capabilities by which root reads, writes and searches past the mode bits
// (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH) and takes them back afterwards. They stay
// permitted, so taking them back needs no privilege; for other users nothing changes.
// CI runs as root: without this, a read-only folder proves nothing there.

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

class PermissionsEnforced {
public:
    PermissionsEnforced()
    {
        __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
        if (::syscall(SYS_capget, &header, saved_) != 0)
            return;
        __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
        for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
            lowered[CAP_TO_INDEX(capability)].effective &= ~CAP_TO_MASK(capability);
        valid_ = ::syscall(SYS_capset, &header, lowered) == 0;
    }

    ~PermissionsEnforced()
    {
        __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
        if (valid_)
            ::syscall(SYS_capset, &header, saved_);
    }

    PermissionsEnforced(const PermissionsEnforced&) = delete;
    PermissionsEnforced& operator=(const PermissionsEnforced&) = delete;

    bool isValid() const { return valid_; }

private:
    __user_cap_data_struct saved_[2] = {};
    bool valid_ = false;
};
