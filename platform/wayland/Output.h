#pragma once

#include "platform/wayland/Protocols.h"

#include <cstdint>
#include <functional>

namespace platform::wayland {

// One output the compositor announced: where it lies in the compositor's space and its size
// there, which is its mode's unless it is scaled or turned. wlroots tells the place only
// through xdg-output (wl_output says 0, 0 for every output there), so that one is asked too
// where the compositor has it.
class Output {
public:
    Output(wl_output* output, std::uint32_t name);
    ~Output();
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    wl_output* handle() const { return output_; }
    std::uint32_t name() const { return name_; }
    int x() const { return x_; }
    int y() const { return y_; }
    int width() const { return width_; }
    int height() const { return height_; }
    // Device pixels to a pixel of the compositor's space: the mode's size over the place's
    // where both are known (1.5 where sway scales by 1.5), else the whole scale it names.
    double scale() const;
    // The whole scale the compositor names: its own scale, rounded up where it is not whole.
    int wholeScale() const { return wholeScale_; }
    // The compositor has told all it has to tell for now.
    bool ready() const { return ready_; }
    // Asks for the output's place and size in the compositor's space.
    void describe(zxdg_output_manager_v1* manager);

    // After each set of changes the compositor ends with done.
    std::function<void()> onChanged;

private:
    static const wl_output_listener listener;
    static const zxdg_output_v1_listener placeListener;

    wl_output* output_;
    zxdg_output_v1* place_ = nullptr;
    std::uint32_t name_;
    int x_ = 0, y_ = 0, width_ = 0, height_ = 0;
    int modeWidth_ = 0, modeHeight_ = 0;
    int wholeScale_ = 1;
    bool placed_ = false;
    bool sized_ = false;
    bool ready_ = false;
};

} // namespace platform::wayland
