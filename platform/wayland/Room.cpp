/*
 * Holds Room's out-of-line destructor, which anchors its vtable in one place.
 */
#include "platform/wayland/Room.h"

namespace platform::wayland {

Room::~Room() = default;

} // namespace platform::wayland
