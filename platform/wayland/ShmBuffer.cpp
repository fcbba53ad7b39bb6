/*
 * Lays a wl_buffer and a QImage over the same mapped memory, so painting needs no copy to reach
 * the compositor. The constructor stops at the first failure, leaving buffer_ null for valid() to
 * report. A caller marks the buffer busy and the release event clears it; reshape() relies on
 * that.
 */
#include "platform/wayland/ShmBuffer.h"

#include <sys/mman.h>
#include <unistd.h>

namespace platform::wayland {

const wl_buffer_listener ShmBuffer::listener = {
    .release = [](void* data, wl_buffer*) { static_cast<ShmBuffer*>(data)->busy_ = false; },
};

ShmBuffer::ShmBuffer(wl_shm* shm, int width, int height)
{
    size_ = static_cast<std::size_t>(width) * 4 * static_cast<std::size_t>(height);
    if (size_ == 0)
        return;
    const int fd = memfd_create("vortisk-frame", MFD_CLOEXEC);
    if (fd < 0)
        return;
    if (ftruncate(fd, static_cast<off_t>(size_)) != 0) {
        close(fd);
        return;
    }
    memory_ = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory_ == MAP_FAILED) {
        memory_ = nullptr;
        close(fd);
        return;
    }
    pool_ = wl_shm_create_pool(shm, fd, static_cast<std::int32_t>(size_));
    // The mapping and the pool keep the memory alive without this descriptor.
    close(fd);
    makeBuffer(width, height);
}

void ShmBuffer::makeBuffer(int width, int height)
{
    const int stride = width * 4;
    buffer_ = wl_shm_pool_create_buffer(pool_, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
    wl_buffer_add_listener(buffer_, &listener, this);
    // The toolkit's 32-bit RGB is the compositor's XRGB8888 on a little-endian machine,
    // its top byte always 0xFF.
    image_ = QImage(static_cast<uchar*>(memory_), width, height, stride, QImage::Format_RGB32);
}

bool ShmBuffer::reshape(QSize size)
{
    if (size == image_.size())
        return true;
    // Memory made for 200 by 100 holds 80000 bytes: 100 by 200 fits, 201 by 100 needs 80400 and is
    // refused.
    if (busy_ || !pool_ || size.isEmpty()
        || static_cast<std::size_t>(size.width()) * 4 * static_cast<std::size_t>(size.height()) > size_)
        return false;
    wl_buffer_destroy(buffer_);
    makeBuffer(size.width(), size.height());
    return true;
}

ShmBuffer::~ShmBuffer()
{
    // The image only borrows the memory, so it goes before the unmapping.
    image_ = QImage();
    if (buffer_)
        wl_buffer_destroy(buffer_);
    if (pool_)
        wl_shm_pool_destroy(pool_);
    if (memory_)
        munmap(memory_, size_);
}

} // namespace platform::wayland
