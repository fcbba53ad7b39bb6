#pragma once

#include "platform/Screens.h"
#include "platform/Window.h"

namespace platform {

// A plain window over one more screen, in the background colour of the window
// it stands in for, following it as it changes. Keys, clicks and pointer
// movement on it reach that window as if they had happened there: positions
// are given from that window's top-left corner.
class CoverWindow : public Window {
public:
    CoverWindow(Window& standsFor, const ScreenArea& area);
    ~CoverWindow() override;

    // Shows the window over its whole screen.
    void Show() override;

private:
    float offsetX() const;
    float offsetY() const;

    Window& standsFor_;
};

} // namespace platform
