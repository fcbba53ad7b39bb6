#pragma once

#include "platform/Window.h"

namespace vortisk {

// How the saver's full-screen scene goes into a window of another size: scaled
// by the window's size against the screen's, keeping its proportions, and
// centred, so that a host's small preview shows the full-screen run in miniature.
// Sizes in pixels. A window of the screen's size gets the scene as it is.
platform::Window::View FitScene(int windowWidth, int windowHeight, int screenWidth, int screenHeight);

} // namespace vortisk
