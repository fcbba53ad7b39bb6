/*
 * Turns the seat's raw events into SeatListener calls. The seat's capabilities event creates and
 * drops the pointer and keyboard proxies, and each of those feeds its own static listener table,
 * with this Seat as the data pointer. Pointer motion and buttons carry no surface in the protocol,
 * so the one last entered is kept in pointerSurface_ and passed along.
 */
#include "platform/wayland/Seat.h"

#include <unistd.h>

namespace platform::wayland {

namespace {
Seat& seatOf(void* data)
{
    return *static_cast<Seat*>(data);
}
} // namespace

const wl_seat_listener Seat::seatListener = {
    .capabilities = [](void* data, wl_seat*, std::uint32_t capabilities) { seatOf(data).capabilities(capabilities); },
    .name = [](void*, wl_seat*, const char*) {},
};

// Newer libraries know more pointer events than the version bound here sends: those stay null.
wl_pointer_listener Seat::pointerEvents()
{
    // The braces null every handler first. libwayland aborts on an event whose handler is null, so
    // even the ignored events below need an empty function.
    wl_pointer_listener events{};
    events.enter = [](void* data, wl_pointer* pointer, std::uint32_t serial, wl_surface* surface, wl_fixed_t x,
                      wl_fixed_t y) {
        Seat& self = seatOf(data);
        // No image at all: the pointer is hidden over every surface of ours.
        wl_pointer_set_cursor(pointer, serial, nullptr, 0, 0);
        self.pointerSurface_ = surface;
        // Entering already carries a position, and no motion need follow, so it is told as a move.
        // wl_fixed_t counts 256ths of a pixel: 384 becomes 1.5.
        self.listener_.pointerMoved(surface, wl_fixed_to_double(x), wl_fixed_to_double(y));
    };
    events.leave = [](void* data, wl_pointer*, std::uint32_t, wl_surface*) { seatOf(data).pointerSurface_ = nullptr; };
    events.motion = [](void* data, wl_pointer*, std::uint32_t, wl_fixed_t x, wl_fixed_t y) {
        Seat& self = seatOf(data);
        // Null after a leave, or when the entered surface was already destroyed here; such events
        // are dropped.
        if (self.pointerSurface_)
            self.listener_.pointerMoved(self.pointerSurface_, wl_fixed_to_double(x), wl_fixed_to_double(y));
    };
    events.button = [](void* data, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t button,
                       std::uint32_t state) {
        Seat& self = seatOf(data);
        if (self.pointerSurface_)
            self.listener_.buttonChanged(self.pointerSurface_, button, state == WL_POINTER_BUTTON_STATE_PRESSED);
    };
    events.axis = [](void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {};
    events.frame = [](void*, wl_pointer*) {};
    events.axis_source = [](void*, wl_pointer*, std::uint32_t) {};
    events.axis_stop = [](void*, wl_pointer*, std::uint32_t, std::uint32_t) {};
    events.axis_discrete = [](void*, wl_pointer*, std::uint32_t, std::int32_t) {};
    return events;
}

// libwayland keeps the table's address rather than a copy, so it has to live as long as any
// pointer.
const wl_pointer_listener Seat::pointerListener = pointerEvents();

// The keymap's descriptor is ours once received and would leak if not closed. As the keymap goes
// unread, keyPressed gets the compositor's raw key code, not a symbol.
const wl_keyboard_listener Seat::keyboardListener = {
    .keymap = [](void*, wl_keyboard*, std::uint32_t, std::int32_t fd, std::uint32_t) { close(fd); },
    .enter = [](void* data, wl_keyboard*, std::uint32_t, wl_surface* surface,
                wl_array*) { seatOf(data).listener_.keyboardEntered(surface); },
    .leave = [](void* data, wl_keyboard*, std::uint32_t,
                wl_surface* surface) { seatOf(data).listener_.keyboardLeft(surface); },
    .key =
        [](void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t key, std::uint32_t state) {
            // Releases are not passed on, and the compositor sends no repeats of its own here: one
            // call for each press.
            if (state == WL_KEYBOARD_KEY_STATE_PRESSED)
                seatOf(data).listener_.keyPressed(key);
        },
    .modifiers = [](void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {},
    .repeat_info = [](void*, wl_keyboard*, std::int32_t, std::int32_t) {},
};

Seat::Seat(wl_seat* seat, SeatListener& listener) : seat_(seat), listener_(listener)
{
    wl_seat_add_listener(seat_, &seatListener, this);
}

Seat::~Seat()
{
    // The devices came from the seat and go before it.
    releasePointer();
    releaseKeyboard();
    if (wl_seat_get_version(seat_) >= WL_SEAT_RELEASE_SINCE_VERSION)
        wl_seat_release(seat_);
    else
        wl_seat_destroy(seat_);
}

// Each event states the whole set, not a difference. With pointer as 1 and keyboard as 2, a 3
// followed by a 2 drops the pointer and leaves the existing keyboard proxy alone.
void Seat::capabilities(std::uint32_t capabilities)
{
    if ((capabilities & WL_SEAT_CAPABILITY_POINTER) && !pointer_) {
        pointer_ = wl_seat_get_pointer(seat_);
        wl_pointer_add_listener(pointer_, &pointerListener, this);
    } else if (!(capabilities & WL_SEAT_CAPABILITY_POINTER)) {
        releasePointer();
    }
    if ((capabilities & WL_SEAT_CAPABILITY_KEYBOARD) && !keyboard_) {
        keyboard_ = wl_seat_get_keyboard(seat_);
        wl_keyboard_add_listener(keyboard_, &keyboardListener, this);
    } else if (!(capabilities & WL_SEAT_CAPABILITY_KEYBOARD)) {
        releaseKeyboard();
    }
}

void Seat::releasePointer()
{
    if (!pointer_)
        return;
    if (wl_pointer_get_version(pointer_) >= WL_POINTER_RELEASE_SINCE_VERSION)
        wl_pointer_release(pointer_);
    else
        wl_pointer_destroy(pointer_);
    pointer_ = nullptr;
    // No leave event can arrive through a proxy that is gone, so the surface is forgotten here.
    pointerSurface_ = nullptr;
}

void Seat::releaseKeyboard()
{
    if (!keyboard_)
        return;
    if (wl_keyboard_get_version(keyboard_) >= WL_KEYBOARD_RELEASE_SINCE_VERSION)
        wl_keyboard_release(keyboard_);
    else
        wl_keyboard_destroy(keyboard_);
    // keyboardLeft is not called from here; hasKeyboard() turning false is the sign.
    keyboard_ = nullptr;
}

} // namespace platform::wayland
