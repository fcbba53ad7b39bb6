/*
 * Runs a read function on its own thread and passes the result back through a state that both
 * sides own. The thread stores the picture before it sets `done`, so take() finds it complete.
 */
#include "platform/qt/PictureLoadThread.h"

namespace platform {

PictureLoadThread::PictureLoadThread(std::string path, Read read) : state_(std::make_shared<State>())
{
    state_->path = std::move(path);
    // The thread's own copy of the pointer keeps the state alive after a detach.
    thread_ = std::thread([state = state_, read = std::move(read)] {
        std::optional<Picture> picture = read(state->path, state->stop);
        // Held while `done` is set, so that end() cannot miss the wake-up between its test and its
        // wait.
        const std::lock_guard lock(state->mutex);
        state->picture = std::move(picture);
        state->done.store(true, std::memory_order_release);
        state->ended.notify_all();
    });
}

PictureLoadThread::~PictureLoadThread()
{
    if (thread_.joinable() && !end(PictureReadEndingGrace))
        thread_.detach();
}

bool PictureLoadThread::end(std::chrono::milliseconds grace)
{
    stop();
    // Already joined by an earlier call, so there is nothing to wait for.
    if (!thread_.joinable())
        return true;
    std::unique_lock lock(state_->mutex);
    const bool ended = state_->ended.wait_for(lock, grace, [this] { return done(); });
    lock.unlock();
    if (ended)
        thread_.join();
    return ended;
}

std::optional<Picture> PictureLoadThread::take()
{
    if (!done())
        return std::nullopt;
    const std::lock_guard lock(state_->mutex);
    return std::move(state_->picture);
}

} // namespace platform
