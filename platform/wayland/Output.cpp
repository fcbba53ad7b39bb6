#include "platform/wayland/Output.h"

namespace platform::wayland {

const wl_output_listener Output::listener = {
    .geometry =
        [](void* data, wl_output*, std::int32_t x, std::int32_t y, std::int32_t, std::int32_t, std::int32_t,
           const char*, const char*, std::int32_t) {
            auto* self = static_cast<Output*>(data);
            self->x_ = x;
            self->y_ = y;
        },
    .mode =
        [](void* data, wl_output*, std::uint32_t flags, std::int32_t width, std::int32_t height, std::int32_t) {
            if (!(flags & WL_OUTPUT_MODE_CURRENT))
                return;
            auto* self = static_cast<Output*>(data);
            self->width_ = width;
            self->height_ = height;
        },
    .done =
        [](void* data, wl_output*) {
            auto* self = static_cast<Output*>(data);
            self->ready_ = true;
            if (self->onChanged)
                self->onChanged();
        },
    .scale = [](void*, wl_output*, std::int32_t) {},
    .name = [](void*, wl_output*, const char*) {},
    .description = [](void*, wl_output*, const char*) {},
};

Output::Output(wl_output* output, std::uint32_t name) : output_(output), name_(name)
{
    wl_output_add_listener(output_, &listener, this);
}

Output::~Output()
{
    if (wl_output_get_version(output_) >= WL_OUTPUT_RELEASE_SINCE_VERSION)
        wl_output_release(output_);
    else
        wl_output_destroy(output_);
}

} // namespace platform::wayland
