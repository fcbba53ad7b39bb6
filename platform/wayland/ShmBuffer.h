#pragma once

#include "platform/wayland/Protocols.h"

#include <QImage>
#include <QRegion>

namespace platform::wayland {

// One shared-memory buffer of a surface, seen by the program as an image. The compositor
// reads it from attach until it releases it.
class ShmBuffer {
public:
    // Null image when the memory cannot be had.
    ShmBuffer(wl_shm* shm, int width, int height);
    ~ShmBuffer();
    ShmBuffer(const ShmBuffer&) = delete;
    ShmBuffer& operator=(const ShmBuffer&) = delete;

    bool valid() const { return buffer_ != nullptr; }
    wl_buffer* handle() const { return buffer_; }
    QImage& image() { return image_; }
    bool busy() const { return busy_; }
    void setBusy() { busy_ = true; }
    // Another size within the memory it was made with, while the compositor holds it not:
    // a picture that changes size on every step costs no new memory each time.
    bool reshape(QSize size);
    // What changed on the surface since this buffer last showed it.
    QRegion stale;

private:
    static const wl_buffer_listener listener;
    void makeBuffer(int width, int height);

    wl_shm_pool* pool_ = nullptr;
    wl_buffer* buffer_ = nullptr;
    void* memory_ = nullptr;
    std::size_t size_ = 0;
    QImage image_;
    bool busy_ = false;
};

} // namespace platform::wayland
