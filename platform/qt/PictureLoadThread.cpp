#include "platform/qt/PictureLoadThread.h"

#include <chrono>

namespace platform {

namespace {
// Far below what a person notices between a key and the screen coming back.
constexpr std::chrono::milliseconds EndingGrace{20};
}

PictureLoadThread::PictureLoadThread(std::string path, Read read) : state_(std::make_shared<State>())
{
    state_->path = std::move(path);
    thread_ = std::thread([state = state_, read = std::move(read)] {
        std::optional<Picture> picture = read(state->path, state->stop);
        const std::lock_guard lock(state->mutex);
        state->picture = std::move(picture);
        state->done.store(true, std::memory_order_release);
        state->ended.notify_all();
    });
}

PictureLoadThread::~PictureLoadThread()
{
    stop();
    std::unique_lock lock(state_->mutex);
    const bool ended = state_->ended.wait_for(lock, EndingGrace, [this] { return done(); });
    lock.unlock();
    if (ended)
        thread_.join();
    else
        thread_.detach();
}

std::optional<Picture> PictureLoadThread::take()
{
    if (!done())
        return std::nullopt;
    const std::lock_guard lock(state_->mutex);
    return std::move(state_->picture);
}

} // namespace platform
