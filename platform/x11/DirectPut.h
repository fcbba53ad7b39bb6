#pragma once

// Pixels put straight into a window through the X server's shared memory. A
// picture that moves or is scaled anew on every tick costs the toolkit's
// backing store a paint, a copy into its own pixmap, a copy from there and a
// clipped put; the server need only take the new pixels once.

#include <QRect>

#include <cstdint>

class QWidget;

namespace platform::x11 {

class DirectPut {
public:
    DirectPut() = default;
    ~DirectPut();
    DirectPut(const DirectPut&) = delete;
    DirectPut& operator=(const DirectPut&) = delete;

    // False where the window is not on X with shared memory, or its pixels
    // are not 32 bits of 24-bit colour as the toolkit's images hold them.
    bool usable(QWidget& window);
    // Memory for `pixels` pixels, free to write: the server is done with the last put.
    std::uint32_t* buffer(std::int64_t pixels);
    // The buffer's pixels, rows of `target.width()`, to `target` of the window.
    void put(QWidget& window, QRect target);
    // A picture that moves unchanged is put once into the server's memory and
    // copied there from then on. `key` names the pixels; false if they are not held.
    bool holds(std::int64_t key) const { return keptKey_ == key && pixmap_; }
    // Puts the buffer's pixels, rows of `size.width()`, into the server's copy named `key`.
    void keep(QWidget& window, std::int64_t key, QSize size);
    void copyKept(QWidget& window, QRect source, QPoint target);
    // Sends what the calls above asked for: one write a frame, one wake-up of the server.
    void flush();

private:
    void release();

    std::uint32_t window_ = 0; // the native window the checks below are for
    bool usable_ = false;
    std::uint8_t depth_ = 0;
    std::uint32_t segment_ = 0;
    std::uint32_t gc_ = 0;
    std::uint32_t* pixels_ = nullptr;
    std::int64_t capacity_ = 0;
    unsigned int pending_ = 0; // a round trip after the last put
    bool waiting_ = false;
    std::uint32_t pixmap_ = 0;
    std::int64_t keptKey_ = 0;
};

} // namespace platform::x11
