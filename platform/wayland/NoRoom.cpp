#include "platform/wayland/Room.h"

namespace platform::wayland {

// Built without the Wayland room: a saver in a Wayland session refuses.
std::unique_ptr<Room> Room::open()
{
    return nullptr;
}

} // namespace platform::wayland
