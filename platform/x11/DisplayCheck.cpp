#include "platform/x11/DisplayCheck.h"

#include <string_view>

#ifdef VORTISK_HAVE_XCB
#include <xcb/xcb.h>

#include <cstdlib>
#endif

namespace platform::x11 {

std::string displayProblem([[maybe_unused]] std::string_view program)
{
#ifdef VORTISK_HAVE_XCB
    const char* chosen = std::getenv("QT_QPA_PLATFORM");
    if (chosen && *chosen && !std::string_view(chosen).starts_with("xcb"))
        return {};
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        if (wayland && *wayland)
            return std::string(program) + ": cannot open a display: DISPLAY is not set (" + std::string(program)
                + " runs on X: in a Wayland session through XWayland)";
        return std::string(program) + ": cannot open a display: DISPLAY is not set";
    }
    xcb_connection_t* probe = xcb_connect(display, nullptr);
    const bool failed = xcb_connection_has_error(probe) != 0;
    xcb_disconnect(probe);
    if (failed)
        return std::string(program) + ": cannot open the X display \"" + display + "\"";
    if (!chosen || !*chosen)
        setenv("QT_QPA_PLATFORM", "xcb", 1);
#endif
    return {};
}

} // namespace platform::x11
