#pragma once

#include "platform/PictureControl.h"
#include "platform/ScreenCovers.h"
#include "platform/Timer.h"
#include "platform/Window.h"
#include "startup/Globals.h"

namespace vortisk {

// The saver window: black over the whole screen, one picture that zooms in
// endless cycles, and the way out at the first key, click or real movement.
class Form1 : public platform::Window {
public:
    explicit Form1(Globals& globals);
    ~Form1() override;

    platform::PictureControl Image1{*this};
    platform::Timer Timer1{*this, 10};

    // Centres Image1 in the window, keeping its size.
    void CenterPicture();
    // One animation step: moves and resizes Image1 by the four sign flags.
    void StepPicture();

private:
    void Form_Load();
    void Form_Resize();
    void Timer1_Timer();
    void Form_Click();
    void Form_KeyDown(int KeyCode, int Shift);
    void Form_KeyPress(int KeyAscii);
    void Form_MouseDown(int Button, int Shift, float X, float Y);
    void Form_MouseMove(int Button, int Shift, float X, float Y);
    void Image1_Click();
    void Image1_MouseDown(int Button, int Shift, float X, float Y);
    void Image1_MouseMove(int Button, int Shift, float X, float Y);

    void TestMovement(float X, float Y);
    void EndSaver();
    void CoverOtherScreens();

    Globals& globals_;
    platform::ScreenCovers covers_{*this};
};

} // namespace vortisk
