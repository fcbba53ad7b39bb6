#include "platform/x11/XcbAccess.h"

#include <QGuiApplication>

#ifdef VORTISK_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace platform::x11 {

xcb_connection_t* xcbConnection()
{
#ifdef VORTISK_HAVE_XCB
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app)
        return nullptr;
    if (auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>())
        return x11->connection();
#endif
    return nullptr;
}

std::vector<std::uint32_t> rootWindows([[maybe_unused]] xcb_connection_t* connection)
{
    std::vector<std::uint32_t> roots;
#ifdef VORTISK_HAVE_XCB
    if (!connection)
        return roots;
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(connection)); it.rem; xcb_screen_next(&it))
        roots.push_back(it.data->root);
#endif
    return roots;
}

} // namespace platform::x11
