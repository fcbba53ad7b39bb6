#include "platform/x11/XcbAccess.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

namespace platform::x11 {

xcb_connection_t* xcbConnection()
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app)
        return nullptr;
    if (auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>())
        return x11->connection();
    return nullptr;
}

std::vector<std::uint32_t> rootWindows(xcb_connection_t* connection)
{
    std::vector<std::uint32_t> roots;
    if (!connection)
        return roots;
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(connection)); it.rem; xcb_screen_next(&it))
        roots.push_back(it.data->root);
    return roots;
}

} // namespace platform::x11
