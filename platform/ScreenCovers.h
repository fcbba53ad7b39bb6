#pragma once

#include "platform/CoverWindow.h"

#include <memory>
#include <vector>

namespace platform {

class ScreenChanges;

// Every screen but the primary one covered by a CoverWindow standing for a
// window, from Show on. The covers follow the screens as they come, go, move and
// change their size, so that each screen is covered at every moment of the run.
class ScreenCovers {
public:
    explicit ScreenCovers(Window& standsFor);
    ~ScreenCovers();
    ScreenCovers(const ScreenCovers&) = delete;
    ScreenCovers& operator=(const ScreenCovers&) = delete;

    void Show();

private:
    void layOut();

    Window& standsFor_;
    // The first ones cover the screens; a cover past them waits unloaded for the
    // next screen that comes.
    std::vector<std::unique_ptr<CoverWindow>> covers_;
    std::unique_ptr<ScreenChanges> changes_;
};

} // namespace platform
