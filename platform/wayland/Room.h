#pragma once

#include "platform/Window.h"

#include <memory>

class QWidget;

namespace platform::wayland {

// Where a saver run's windows reach the screen when the compositor, not the toolkit, is
// asked to hold it: the splash and the saver window are shown there, and their input comes
// from there.
class Room {
public:
    virtual ~Room();

    // Before the toolkit starts: the room of the session's compositor when it offers
    // overlay layer surfaces, which hold the keyboard; null otherwise. The toolkit is then
    // told to draw off screen: the room shows what it draws.
    static std::unique_ptr<Room> open();

    // Once the toolkit runs.
    virtual void start() = 0;
    // After the window's widget is shown.
    virtual void present(Window& window, QWidget& widget, Window::Role role) = 0;
    // Before the window's widget hides.
    virtual void forget(Window& window) = 0;
};

} // namespace platform::wayland
