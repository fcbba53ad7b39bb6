#pragma once

#include "platform/Color.h"
#include "platform/EventProcedure.h"
#include "platform/Font.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QWidget;

namespace platform {

class Control;
class CoverWindow;
class HostWindow;
class Program;
class ScreenChanges;
class Timer;
class WindowWidget;
namespace wayland {
class LayerRoom;
}
namespace testing {
struct Access;
}

// A window of the design: properties kept as written (geometry in twips), a
// widget only while loaded, event procedures as function members.
class Window {
public:
    enum class BorderStyle { None, FixedDouble };
    enum class WindowState { Normal, Maximized };
    // How the desktop treats the window. The windows of a saver run stand, unmanaged,
    // above every other window and never take the focus; a splash and a saver window
    // hold the keyboard and the pointer, a cover leaves the input to its saver window.
    enum class Role { Ordinary, Splash, Saver, Cover };

    Window();
    virtual ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Loads the window if needed (raising Load once), then makes it visible.
    virtual void Show();
    // The same inside a window that another program lends: a maximized window
    // then takes the size of the host's screen and fills the host's window.
    void ShowIn(HostWindow& host);
    HostWindow* host() const { return host_; }

    // How the window's twips reach its pixels: scaled, then shifted by whole
    // pixels, so that a screen-sized scene fits a smaller window.
    struct View {
        double scale = 1.0;
        int offsetX = 0;
        int offsetY = 0;
        bool isPlain() const { return scale == 1.0 && offsetX == 0 && offsetY == 0; }
    };
    const View& view() const { return view_; }
    void setView(const View& view);
    // Closes the window and stops its timers; the last window to go ends the program.
    void Unload();
    bool loaded() const { return loaded_; }
    bool isVisible() const;

    const std::string& caption() const { return caption_; }
    void setCaption(std::string caption);
    std::uint32_t backColor() const { return backColor_; }
    void setBackColor(std::uint32_t color);
    void setForeColor(std::uint32_t color);
    void setFont(const Font& font);
    void setBorderStyle(BorderStyle style);
    void setWindowState(WindowState state);
    void setRole(Role role);

    // The client area, in twips on the screen.
    float left() const { return left_; }
    float top() const { return top_; }
    float width() const { return width_; }
    float height() const { return height_; }
    void move(float left, float top, float width, float height);

    std::function<void()> onLoad;
    std::function<void()> onClick;
    std::function<void(int keyCode, int shift)> onKeyDown;
    std::function<void(int keyAscii)> onKeyPress;
    std::function<void(int button, int shift, float x, float y)> onMouseDown;
    std::function<void(int button, int shift, float x, float y)> onMouseMove;
    // The size changed after Load: a maximized window follows its screen.
    std::function<void()> onResize;

    // Gives the widget keyboard focus order among the window's controls.
    void setTabOrder(const std::vector<Control*>& order);

private:
    // The toolkit's side: the window's widget, its controls, timers and covers, the
    // program's end.
    friend class Control;
    friend class CoverWindow;
    friend class Program;
    friend class Timer;
    friend class WindowWidget;
    friend class wayland::LayerRoom;
    friend struct testing::Access;
    QWidget* widget() const;
    // A window of its own with a fixed double border is the design's dialog frame: a title
    // bar and a close command, never resized. Screen readers are told it is a dialog.
    bool isDialog() const;
    void addControl(Control& control);
    void removeControl(Control& control);
    void addTimer(Timer& timer);
    void removeTimer(Timer& timer);
    // Called by the program when it ends: close without running any procedure.
    void closeAtEnd();
    // True while event procedures may run for this window.
    bool acceptsEvents() const;
    // Runs one of this window's event procedures.
    template <typename Procedure, typename... Arguments>
    void raise(const Procedure& procedure, Arguments&&... arguments) const
    {
        runEventProcedure(acceptsEvents(), procedure, std::forward<Arguments>(arguments)...);
    }
    // The follower takes this window's background colour now and whenever it changes.
    void addBackColorFollower(Window& follower);
    void removeBackColorFollower(Window& follower);

    void load();
    void applyProperties();
    void applyForeColor();
    void applyGeometry();
    void closeWidget();
    void hideWidget();
    void prepareToOwnScreen();
    void ownScreen();
    void fillPrimaryScreen();
    void followPrimaryScreen();

    std::string caption_;
    std::uint32_t backColor_ = SystemColor::ButtonFace;
    std::uint32_t foreColor_ = SystemColor::ButtonText;
    std::unique_ptr<Font> font_;
    BorderStyle borderStyle_ = BorderStyle::FixedDouble;
    WindowState windowState_ = WindowState::Normal;
    Role role_ = Role::Ordinary;
    float left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    bool loaded_ = false;
    std::unique_ptr<WindowWidget> widget_;
    std::vector<Control*> controls_;
    std::vector<Timer*> timers_;
    std::vector<Control*> tabOrder_;
    std::vector<Window*> backColorFollowers_;
    HostWindow* host_ = nullptr;
    View view_;
    std::unique_ptr<ScreenChanges> screenChanges_;
};

} // namespace platform
