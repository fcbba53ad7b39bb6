#include "platform/x11/ScreenHoldCheck.h"

#include <QGuiApplication>
#include <QScreen>

#include <cstdlib>

namespace platform::x11 {

bool inWaylandSession()
{
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return wayland && *wayland;
}

std::string waylandRefusal(std::string_view program)
{
    return std::string(program) + ": the saver cannot hold the screen in a Wayland session, where the keys would"
        + " go to the windows beneath it: log in to an X11 session (such as \"GNOME on Xorg\") to run it";
}

std::string screenHoldProblem(std::string_view program)
{
    // Only X is ever asked to hold the screen; elsewhere (tests offscreen) nothing is held.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return {};
    if (inWaylandSession())
        return waylandRefusal(program);
    // XWayland names its outputs so, also where the session's variables were not passed on.
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen->name().startsWith(QLatin1String("XWAYLAND")))
            return waylandRefusal(program);
    }
    return {};
}

} // namespace platform::x11
