/*
 * Gathers what wl_output and xdg-output events tell of one output into a position, a size and a
 * scale. The constructor listens to wl_output, and describe() adds xdg-output once a manager is at
 * hand. From its first events on, the xdg-output position and size win over those of wl_output,
 * whichever arrives later. Values change event by event, so onChanged runs only at a done.
 */
#include "platform/wayland/Output.h"

#include <algorithm>
#include <cmath>

namespace platform::wayland {

const wl_output_listener Output::listener = {
    .geometry =
        [](void* data, wl_output*, std::int32_t x, std::int32_t y, std::int32_t, std::int32_t, std::int32_t,
           const char*, const char*, std::int32_t) {
            auto* self = static_cast<Output*>(data);
            if (self->placed_)
                return;
            self->x_ = x;
            self->y_ = y;
        },
    .mode =
        [](void* data, wl_output*, std::uint32_t flags, std::int32_t width, std::int32_t height, std::int32_t) {
            if (!(flags & WL_OUTPUT_MODE_CURRENT))
                return;
            auto* self = static_cast<Output*>(data);
            // Kept even when xdg-output gives the size, since scale() divides the mode by it.
            self->modeWidth_ = width;
            self->modeHeight_ = height;
            if (self->sized_)
                return;
            self->width_ = width;
            self->height_ = height;
        },
    .done =
        [](void* data, wl_output*) {
            auto* self = static_cast<Output*>(data);
            // Set before the callback, so that it already finds ready() true.
            self->ready_ = true;
            if (self->onChanged)
                self->onChanged();
        },
    .scale = [](void* data, wl_output*,
                std::int32_t factor) { static_cast<Output*>(data)->wholeScale_ = std::max(1, factor); },
    .name = [](void*, wl_output*, const char*) {},
    .description = [](void*, wl_output*, const char*) {},
};

const zxdg_output_v1_listener Output::placeListener = {
    .logical_position =
        [](void* data, zxdg_output_v1*, std::int32_t x, std::int32_t y) {
            auto* self = static_cast<Output*>(data);
            self->placed_ = true;
            self->x_ = x;
            self->y_ = y;
        },
    // What a surface covering the output is configured to.
    .logical_size =
        [](void* data, zxdg_output_v1*, std::int32_t width, std::int32_t height) {
            auto* self = static_cast<Output*>(data);
            self->sized_ = true;
            self->width_ = width;
            self->height_ = height;
        },
    // Before version 3 the place's changes end here rather than with the output's own done.
    .done =
        [](void* data, zxdg_output_v1*) {
            auto* self = static_cast<Output*>(data);
            // Until the first wl_output done the mode or scale may still be missing, so nothing is
            // announced.
            if (self->ready_ && self->onChanged)
                self->onChanged();
        },
    .name = [](void*, zxdg_output_v1*, const char*) {},
    .description = [](void*, zxdg_output_v1*, const char*) {},
};

// Rounding to 120ths takes out the error of a size told in whole pixels: a mode 2560 wide shown
// 1707 wide gives 179.96, rounded to 180, so exactly 1.5.
double Output::scale() const
{
    // A turned output has its mode's sides the other way round: the longer sides are compared.
    const int mode = std::max(modeWidth_, modeHeight_);
    const int place = std::max(width_, height_);
    // Without xdg-output's size, width_ and height_ are the mode's own and the ratio would be 1 at
    // any scale.
    if (!sized_ || mode <= 0 || place <= 0)
        return wholeScale_;
    // In the 120ths that the compositor's fractional scales are told in.
    return std::max(1.0, std::round(120.0 * mode / place)) / 120.0;
}

Output::Output(wl_output* output, std::uint32_t name) : output_(output), name_(name)
{
    wl_output_add_listener(output_, &listener, this);
}

void Output::describe(zxdg_output_manager_v1* manager)
{
    // Later calls change nothing, so one xdg-output is made at most.
    if (place_ || !manager)
        return;
    place_ = zxdg_output_manager_v1_get_xdg_output(manager, output_);
    zxdg_output_v1_add_listener(place_, &placeListener, this);
}

Output::~Output()
{
    if (place_)
        zxdg_output_v1_destroy(place_);
    // Release, which also tells the compositor, is a request older versions lack; destroy only
    // drops the client's proxy.
    if (wl_output_get_version(output_) >= WL_OUTPUT_RELEASE_SINCE_VERSION)
        wl_output_release(output_);
    else
        wl_output_destroy(output_);
}

} // namespace platform::wayland
