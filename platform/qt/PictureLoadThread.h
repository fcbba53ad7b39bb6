#pragma once

#include "platform/Picture.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace platform {

// One picture file read on a thread of its own. Its owner takes the picture
// once the read is done, or stops it: the read then fails at its next look at
// the file. Going away, the owner waits a moment for the read to end, never
// longer: a decoder busy between two looks at the file keeps its thread, not
// the program, and what it reads into goes when it ends.
inline constexpr std::chrono::milliseconds PictureReadEndingGrace{20};
class PictureLoadThread {
public:
    using Read = std::function<std::optional<Picture>(const std::string& path, const std::atomic<bool>& stop)>;

    PictureLoadThread(std::string path, Read read);
    ~PictureLoadThread();
    PictureLoadThread(const PictureLoadThread&) = delete;
    PictureLoadThread& operator=(const PictureLoadThread&) = delete;

    const std::string& path() const { return state_->path; }
    bool done() const { return state_->done.load(std::memory_order_acquire); }
    // The picture read, when done (nothing before, and nothing for a failed read).
    std::optional<Picture> take();
    void stop() { state_->stop.store(true, std::memory_order_relaxed); }
    // Stops the read and waits up to `grace` for its thread to end; whether it did.
    bool end(std::chrono::milliseconds grace);

private:
    // Shared with the thread, which may outlive its owner.
    struct State {
        std::string path;
        std::atomic<bool> stop{false};
        std::atomic<bool> done{false};
        std::optional<Picture> picture;
        std::mutex mutex;
        std::condition_variable ended;
    };
    std::shared_ptr<State> state_;
    std::thread thread_;
};

} // namespace platform
