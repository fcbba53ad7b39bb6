#pragma once

#include "platform/Window.h"
#include "startup/Globals.h"

namespace vortisk {

// The saver window: black, over the whole screen.
class Form1 : public platform::Window {
public:
    explicit Form1(Globals& globals);

private:
    Globals& globals_;
};

} // namespace vortisk
