#include "saver/Form1.h"

#include "platform/Picture.h"
#include "platform/Program.h"
#include "settings/Rounding.h"
#include "settings/SettingConversions.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsKeys.h"
#include "startup/MousePointer.h"

#include <cmath>

namespace vortisk {

namespace {

constexpr double PositionFactor = 0.05;
constexpr double SizeFactor = 0.1;
// Twips the pointer may move on either axis without ending the saver: a hand resting
// on the mouse, or a jittery one, leaves it running.
constexpr float MovementThreshold = 30;

// The sign flags of each drift pattern; shrinking undoes the growing drift.
struct SignPattern {
    const char* left;
    const char* top;
    const char* width;
    const char* height;
};
constexpr SignPattern Growing[4] = {
    {"-", "-", "+", "+"}, // about the centre
    {"+", "-", "+", "+"}, // to the right
    {"+", "+", "+", "+"}, // to the lower right
    {"-", "+", "+", "+"}, // downwards
};
constexpr SignPattern Shrinking[4] = {
    {"+", "+", "-", "-"},
    {"-", "+", "-", "-"},
    {"-", "-", "-", "-"},
    {"+", "-", "-", "-"},
};

// The colour increments of the cycle starts, by ColorStep.
constexpr std::int32_t ColorIncrement[4] = {0, 1, 220, 220};
// A plain RGB colour has 24 bits; past white the creep starts again from black.
constexpr std::uint32_t ColorMask = 0xFFFFFF;

// Home values and pointer positions take 32 bits, rounded as every number is.
std::int32_t roundToInt32(double value)
{
    return static_cast<std::int32_t>(RoundHalfEven(value));
}

} // namespace

Form1::Form1(Globals& globals) : globals_(globals)
{
    setBorderStyle(BorderStyle::None);
    setWindowState(WindowState::Maximized);
    setRole(Role::Saver);
    setBackColor(0);
    setCaption("Form1");
    Image1.setPicture(platform::ResourcePicture("flower.bmp"));

    onLoad = [this] { Form_Load(); };
    onResize = [this] { Form_Resize(); };
    onClick = [this] { Form_Click(); };
    onKeyDown = [this](int keyCode, int shift) { Form_KeyDown(keyCode, shift); };
    onKeyPress = [this](int keyAscii) { Form_KeyPress(keyAscii); };
    onMouseDown = [this](int button, int shift, float x, float y) { Form_MouseDown(button, shift, x, y); };
    onMouseMove = [this](int button, int shift, float x, float y) { Form_MouseMove(button, shift, x, y); };
    Image1.onClick = [this] { Image1_Click(); };
    Image1.onMouseDown = [this](int button, int shift, float x, float y) { Image1_MouseDown(button, shift, x, y); };
    Image1.onMouseMove = [this](int button, int shift, float x, float y) { Image1_MouseMove(button, shift, x, y); };
    Timer1.onTimer = [this] { Timer1_Timer(); };
}

Form1::~Form1() = default;

void Form1::Form_Load()
{
    Globals& g = globals_;
    g.ZoomPhase = 0;
    g.DriftStep = 0;
    g.Speed = SpeedFromSetting(ReadSetting(KeySaverSpeed));
    g.Extent = ExtentFromSetting(ReadSetting(KeyExtent));
    const std::string file = ReadSetting(KeyFileRead);
    if (!file.empty()) {
        // A file that cannot be read leaves the built-in picture.
        if (auto picture = platform::LoadPicture(file))
            Image1.setPicture(*picture);
    }
    const std::string type = ReadSetting(KeyType);
    if (type == TypeExpanding)
        Image1.setStretch(true);
    else if (type == TypeMoving)
        Image1.setStretch(false);
    CenterPicture();
    // An interval of 0 or less never ticks: the picture stays at home.
    Timer1.setInterval(g.Speed);
    setBackColor(static_cast<std::uint32_t>(g.SavedBackColor));
    g.HomeHeight = roundToInt32(Image1.height());
    g.HomeLeft = roundToInt32(Image1.left());
    g.HomeTop = roundToInt32(Image1.top());
    g.HomeWidth = roundToInt32(Image1.width());
    CoverOtherScreens();
}

void Form1::CoverOtherScreens()
{
    // A host that lends its window covers its screens itself.
    if (host())
        return;
    covers_.Show();
}

void Form1::Form_Resize()
{
    // The home is centred in the window's new size as CenterPicture centres the
    // picture; the picture gets there at the next snap home, so the cycle under
    // way runs on undisturbed.
    Globals& g = globals_;
    g.HomeLeft = roundToInt32((width() - static_cast<float>(g.HomeWidth)) / 2 + left());
    g.HomeTop = roundToInt32((height() - static_cast<float>(g.HomeHeight)) / 2 + top());
}

void Form1::CenterPicture()
{
    const float x = (width() - Image1.width()) / 2 + left();
    const float y = (height() - Image1.height()) / 2 + top();
    Image1.move(x, y);
}

void Form1::StepPicture()
{
    const Globals& g = globals_;
    const float l = Image1.left();
    const float t = Image1.top();
    const float w = Image1.width();
    const float h = Image1.height();
    const double newLeft = g.LeftSign == "+" ? l + w * PositionFactor : l - w * PositionFactor;
    const double newTop = g.TopSign == "+" ? t + h * PositionFactor : t - h * PositionFactor;
    const double newWidth = g.WidthSign == "+" ? w + w * SizeFactor : w - w * SizeFactor;
    const double newHeight = g.HeightSign == "+" ? h + h * SizeFactor : h - h * SizeFactor;
    Image1.move(static_cast<float>(newLeft), static_cast<float>(newTop), static_cast<float>(newWidth),
                static_cast<float>(newHeight));
}

void Form1::Timer1_Timer()
{
    Globals& g = globals_;
    if (g.CycleBusy == 0) {
        if (g.ColorStep >= 1 && g.ColorStep <= 3) {
            setBackColor((backColor() + static_cast<std::uint32_t>(ColorIncrement[g.ColorStep])) & ColorMask);
            g.SavedBackColor = static_cast<std::int32_t>(backColor());
        }
        g.ColorStep = static_cast<std::int16_t>(g.ColorStep + 1);
        if (g.ColorStep > 3)
            g.ColorStep = 1;
    }
    auto setSigns = [&g](const SignPattern& pattern) {
        g.LeftSign = pattern.left;
        g.TopSign = pattern.top;
        g.WidthSign = pattern.width;
        g.HeightSign = pattern.height;
    };
    const int drift = g.DriftStep & 3;
    if (g.ZoomPhase == 0) {
        g.CycleBusy = 1;
        const float h = Image1.height();
        const auto target = static_cast<float>(static_cast<double>(g.HomeHeight) * g.Extent);
        if (h <= target) {
            setSigns(Growing[drift]);
            StepPicture();
        } else {
            g.ZoomPhase = 1;
        }
    } else if (g.ZoomPhase == 1) {
        const float h = Image1.height();
        if (static_cast<double>(h) >= g.HomeHeight) {
            setSigns(Shrinking[drift]);
            StepPicture();
        } else {
            g.ZoomPhase = 0;
            g.DriftStep = static_cast<std::int16_t>((g.DriftStep + 1) % 4);
            g.CycleBusy = 0;
            Image1.move(static_cast<float>(g.HomeLeft), static_cast<float>(g.HomeTop), static_cast<float>(g.HomeWidth),
                        static_cast<float>(g.HomeHeight));
        }
    }
}

void Form1::Form_Click()
{
    EndSaver();
}

void Form1::Form_KeyDown(int, int)
{
    EndSaver();
}

void Form1::Form_KeyPress(int)
{
    EndSaver();
}

void Form1::Form_MouseDown(int, int, float, float)
{
    // A press alone does not end the saver; its release's click does.
}

void Form1::Form_MouseMove(int, int, float X, float Y)
{
    TestMovement(X, Y);
}

void Form1::Image1_Click()
{
    EndSaver();
}

void Form1::Image1_MouseDown(int, int, float, float)
{
    EndSaver();
}

void Form1::Image1_MouseMove(int, int, float X, float Y)
{
    TestMovement(X, Y);
}

void Form1::TestMovement(float X, float Y)
{
    Globals& g = globals_;
    if (g.LastMouseX == 0 || g.LastMouseY == 0) {
        g.LastMouseX = roundToInt32(X);
        g.LastMouseY = roundToInt32(Y);
        return;
    }
    const auto dx = static_cast<float>(std::fabs(static_cast<double>(g.LastMouseX) - X));
    if (dx > MovementThreshold) {
        EndSaver();
        return;
    }
    const auto dy = static_cast<float>(std::fabs(static_cast<double>(g.LastMouseY) - Y));
    if (dy > MovementThreshold) {
        EndSaver();
        return;
    }
    g.LastMouseX = roundToInt32(X);
    g.LastMouseY = roundToInt32(Y);
}

void Form1::EndSaver()
{
    ShowMousePointer();
    platform::Program::current().end();
}

} // namespace vortisk
