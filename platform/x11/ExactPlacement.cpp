#include "platform/x11/ExactPlacement.h"

#include "platform/x11/XcbAccess.h"

#include <QWidget>

#include <xcb/xcb.h>

namespace platform::x11 {

void placeExactly(QWidget& window, QRect pixels)
{
    xcb_connection_t* connection = xcbConnection();
    if (!connection || !window.isWindow() || window.devicePixelRatio() == 1.0 || pixels.isEmpty())
        return;
    // Made now, so that it is mapped where it belongs, not first where the toolkit rounded it.
    const auto id = static_cast<xcb_window_t>(window.winId());
    const std::uint32_t values[] = {static_cast<std::uint32_t>(pixels.x()), static_cast<std::uint32_t>(pixels.y()),
                                    static_cast<std::uint32_t>(pixels.width()),
                                    static_cast<std::uint32_t>(pixels.height())};
    xcb_configure_window(connection, id,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                         values);
    xcb_flush(connection);
}

} // namespace platform::x11
