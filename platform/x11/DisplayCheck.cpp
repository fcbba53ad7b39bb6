#include "platform/x11/DisplayCheck.h"

#include "platform/wayland/WaylandSocket.h"
#include "platform/x11/ScreenHoldCheck.h"
#include "platform/x11/XcbReply.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <string_view>

namespace platform::x11 {

namespace {

bool isXWayland(xcb_connection_t* connection)
{
    // The array's size is 9 with its closing zero; the request takes the 8 letters.
    static constexpr char name[] = "XWAYLAND";
    const XcbReply<xcb_query_extension_reply_t> reply(
        xcb_query_extension_reply(connection, xcb_query_extension(connection, sizeof name - 1, name), nullptr));
    return reply && reply->present;
}

} // namespace

std::string displayProblem(std::string_view program, bool holdsScreen)
{
    const char* chosen = holdsScreen ? nullptr : std::getenv("QT_QPA_PLATFORM");
    if (chosen && *chosen && !std::string_view(chosen).starts_with("xcb")) {
        // Without a fallback the toolkit aborts when its one platform is missing.
        if (std::string_view(chosen) == "wayland")
            return wayland::compositorProblem(program);
        return {};
    }
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        if (inWaylandSession() && holdsScreen)
            return waylandRefusal(program);
        // A Wayland session without XWayland: the dialog opens there natively.
        if (inWaylandSession()) {
            setenv("QT_QPA_PLATFORM", "wayland", 1);
            return wayland::compositorProblem(program);
        }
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
    return {};
}

} // namespace platform::x11
