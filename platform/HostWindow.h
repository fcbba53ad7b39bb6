#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QWidget;
class QWindow;

namespace platform {

class HostFrameWidget;
namespace x11 {
class XcbWindowWatch;
}

// A window that the program is lent to draw in: a screen-saver host's window,
// the root window, or a plain window that the program opens for itself.
// Sizes are in pixels.
class HostWindow {
public:
    // Nothing when the display has no such window, or has it on an X screen
    // other than the one the program draws on (*refusal, if given, says so).
    static std::unique_ptr<HostWindow> openForeign(std::uint32_t id, std::string* refusal = nullptr);
    static std::unique_ptr<HostWindow> openRoot();
    // A resizable window of the program's own with this title, half the screen's size.
    static std::unique_ptr<HostWindow> openOwn(const std::string& title);
    ~HostWindow();
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    // The part drawn in, from the window's corner: no window shows more than all
    // the screens together, so a larger one costs no more memory than they do.
    int drawnWidth() const;
    int drawnHeight() const;
    // The screen the window lies on.
    int screenWidth() const { return screenWidth_; }
    int screenHeight() const { return screenHeight_; }

    // The size, or the screen under it, changed.
    std::function<void()> onResize;
    // The window is gone: destroyed by its owner, or closed by the user.
    std::function<void()> onGone;

private:
    friend class Window;
    // The widget fills this window from now on.
    void adopt(QWidget& widget);
    HostWindow();
    void follow(int x, int y, int width, int height);
    void followForeign();

    std::unique_ptr<x11::XcbWindowWatch> watch_;
    QWindow* foreign_ = nullptr;
    std::unique_ptr<HostFrameWidget> frame_;
    bool root_ = false;
    int width_ = 0, height_ = 0;
    int screenWidth_ = 0, screenHeight_ = 0;
};

} // namespace platform
