#pragma once

#include "platform/Screens.h"
#include "platform/Window.h"

namespace platform {

// A plain black window over one more screen. Keys, clicks and pointer
// movement on it reach the window it stands in for, as if they had happened
// there: positions are given from that window's top-left corner.
class CoverWindow : public Window {
public:
    CoverWindow(Window& standsFor, const ScreenArea& area);

    // Shows the window over its whole screen.
    void Show() override;

private:
    float offsetX() const;
    float offsetY() const;

    Window& standsFor_;
};

} // namespace platform
