#pragma once

#include <cstdlib>
#include <memory>

namespace platform::x11 {

// A reply of the X server as libxcb hands it over, one block of malloc's that the
// asker frees; null where the request failed.
struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};

template <typename Reply>
using XcbReply = std::unique_ptr<Reply, FreeReply>;

} // namespace platform::x11
