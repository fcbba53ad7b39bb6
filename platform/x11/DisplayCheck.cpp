#include "platform/x11/DisplayCheck.h"

#include "platform/wayland/WaylandSocket.h"

#include <QGuiApplication>
#include <QScreen>

#include <cstdlib>
#include <string_view>

#ifdef VORTISK_HAVE_XCB
#include <xcb/xcb.h>

#include <cstdlib>
#endif

namespace platform::x11 {

namespace {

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

#ifdef VORTISK_HAVE_XCB
bool isXWayland(xcb_connection_t* connection)
{
    static constexpr char name[] = "XWAYLAND";
    xcb_query_extension_reply_t* reply = xcb_query_extension_reply(
        connection, xcb_query_extension(connection, sizeof name - 1, name), nullptr);
    const bool present = reply && reply->present;
    std::free(reply);
    return present;
}
#endif

} // namespace

std::string displayProblem([[maybe_unused]] std::string_view program, [[maybe_unused]] bool holdsScreen)
{
#ifdef VORTISK_HAVE_XCB
    const char* chosen = holdsScreen ? nullptr : std::getenv("QT_QPA_PLATFORM");
    if (chosen && *chosen && !std::string_view(chosen).starts_with("xcb")) {
        // Without a fallback the toolkit aborts when its one platform is missing.
        if (std::string_view(chosen) == "wayland")
            return wayland::compositorProblem(program);
        return {};
    }
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        if (inWaylandSession())
            return holdsScreen ? waylandRefusal(program)
                               : std::string(program) + ": cannot open a display: DISPLAY is not set (" + std::string(program)
                    + " runs on X: in a Wayland session through XWayland)";
        return std::string(program) + ": cannot open a display: DISPLAY is not set";
    }
    xcb_connection_t* probe = xcb_connect(display, nullptr);
    const bool failed = xcb_connection_has_error(probe) != 0;
    // Newer XWayland says what it is; older ones only name their outputs so (asked later).
    const bool xwayland = !failed && holdsScreen && isXWayland(probe);
    xcb_disconnect(probe);
    if (failed)
        return std::string(program) + ": cannot open the X display \"" + display + "\"";
    if (xwayland)
        return waylandRefusal(program);
    if (!chosen || !*chosen)
        setenv("QT_QPA_PLATFORM", "xcb", 1);
#endif
    return {};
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
