#pragma once

#include "platform/wayland/Protocols.h"

#include <cstdint>

namespace platform::wayland {

// What the seat's pointer and keyboard tell, with surface-local positions in pixels.
class SeatListener {
public:
    virtual void pointerMoved(wl_surface* surface, double x, double y) = 0;
    virtual void buttonChanged(wl_surface* surface, std::uint32_t button, bool pressed) = 0;
    virtual void keyPressed(std::uint32_t key) = 0;
    virtual void keyboardEntered(wl_surface* surface) = 0;
    // The surface may be null: one of ours that is gone already.
    virtual void keyboardLeft(wl_surface* surface) = 0;

protected:
    ~SeatListener() = default;
};

// The seat: its pointer, which shows no image over our surfaces, and its keyboard, as the
// compositor hands them out and takes them back.
class Seat {
public:
    Seat(wl_seat* seat, SeatListener& listener);
    ~Seat();
    Seat(const Seat&) = delete;
    Seat& operator=(const Seat&) = delete;

    bool hasKeyboard() const { return keyboard_ != nullptr; }

private:
    static const wl_seat_listener seatListener;
    static wl_pointer_listener pointerEvents();
    static const wl_pointer_listener pointerListener;
    static const wl_keyboard_listener keyboardListener;
    void capabilities(std::uint32_t capabilities);
    void releasePointer();
    void releaseKeyboard();

    wl_seat* seat_;
    SeatListener& listener_;
    wl_pointer* pointer_ = nullptr;
    wl_keyboard* keyboard_ = nullptr;
    wl_surface* pointerSurface_ = nullptr;
};

} // namespace platform::wayland
