#pragma once

#include "platform/ControlArray.h"
#include "platform/Label.h"
#include "platform/PictureControl.h"
#include "platform/Timer.h"
#include "platform/Window.h"

#include <cstdint>

namespace vortisk {

// The splash window: shown for six ticks of 1.2 s, then it opens the saver window.
class Form2 : public platform::Window {
public:
    explicit Form2(platform::Window& Form1);

    platform::ControlArray<platform::Label> Label{*this, 3};
    platform::Label Label1{*this};
    platform::PictureControl Image1{*this};
    platform::Timer Timer{*this, 1200};

    std::int16_t SplashTick = 0;

private:
    void Form_Load();
    void Timer_Timer();

    platform::Window& Form1_;
};

} // namespace vortisk
