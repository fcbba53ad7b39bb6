#pragma once

#include "platform/Window.h"
#include "startup/Globals.h"

namespace vortisk {

// The settings dialog.
class Form5 : public platform::Window {
public:
    explicit Form5(Globals& globals);

private:
    void Form_Load();

    Globals& globals_;
};

} // namespace vortisk
