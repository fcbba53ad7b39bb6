/*
 * Shows a timed splash and then hands over to the window passed in. The constructor lays out the
 * controls, keeps the credit text and banner hidden, and hooks up the load and timer handlers.
 * Loading completes the version caption, arms the tick counter and starts reading the saved
 * picture. Each timer tick then acts on that counter alone.
 */
#include "startup/Form2.h"

#include "platform/Picture.h"
#include "platform/Program.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsKeys.h"

#include <string>

namespace vortisk {

namespace {
const char* const designFont = "Times New Roman";
}

Form2::Form2(platform::Window& Form1) : Form1_(Form1)
{
    setBorderStyle(BorderStyle::None);
    setRole(Role::Splash);
    move(1095, 1515, 6720, 4230);

    Label(0).move(240, 120, 6255, 495);
    Label(0).setCaption("Welcome to Screen Saver Vortisk");
    Label(0).setAlignment(platform::Label::Alignment::Center);
    Label(0).setBackStyle(platform::Label::BackStyle::Transparent);
    Label(0).setFont({designFont, 20.25f});

    Label1.move(2760, 720, 1215, 375);
    Label1.setCaption("Version");
    Label1.setBackStyle(platform::Label::BackStyle::Transparent);
    Label1.setFont({designFont, 12.0f});
    Label1.setForeColor(platform::rgb(0, 0, 255));

    Label(1).move(1320, 1200, 3975, 735);
    Label(1).setCaption(platform::ResourceText("credit.txt"));
    Label(1).setAlignment(platform::Label::Alignment::Center);
    Label(1).setBackColor(platform::rgb(255, 255, 192));
    Label(1).setBorderStyle(platform::Label::BorderStyle::FixedSingle);
    Label(1).setFont({designFont, 15.75f});
    Label(1).setForeColor(platform::rgb(128, 0, 0));
    Label(1).setVisible(false);

    Label(2).move(2160, 2160, 1935, 375);
    Label(2).setCaption("Initializing ......");
    Label(2).setBackStyle(platform::Label::BackStyle::Transparent);
    Label(2).setFont({designFont, 14.25f});

    Image1.move(1200, 2760, 4365, 1365);
    Image1.setBorderStyle(platform::PictureControl::BorderStyle::FixedSingle);
    Image1.setPicture(platform::ResourcePicture("banner.bmp"));
    Image1.setVisible(false);

    onLoad = [this] { Form_Load(); };
    Timer.onTimer = [this] { Timer_Timer(); };
}

void Form2::Form_Load()
{
    using platform::Program;
    // Only major and minor are separated by a point: 1, 0 and 3 give "Version 1.03".
    Label1.setCaption(Label1.caption() + " " + std::to_string(Program::Major) + "." + std::to_string(Program::Minor)
                      + std::to_string(Program::Revision));
    // Ticks are ignored while the counter is 0, so this starts the sequence.
    SplashTick = 1;
    // The saver's picture is read while the splash plays, so that no file, however
    // large or slow, holds the splash or the way out.
    const std::string file = ReadSetting(KeyFileRead);
    if (!file.empty())
        platform::StartLoadingPicture(file);
}

void Form2::Timer_Timer()
{
    // The first tick reveals the credit and banner; the next four only count, as showing them
    // again changes nothing. Counts 1 to 5 take 6 s at 1.2 s each.
    if (SplashTick >= 1 && SplashTick <= 5) {
        Label(1).setVisible(true);
        Image1.setVisible(true);
        SplashTick = static_cast<std::int16_t>(SplashTick + 1);
    } else if (SplashTick == 6) {
        // The next window is shown before this one unloads, so the handover leaves no gap between
        // them.
        Form1_.Show();
        Unload();
    }
}

} // namespace vortisk
