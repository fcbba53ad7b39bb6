#include "platform/x11/XcbAccess.h"

#include <QGuiApplication>
#include <QPointer>

#include <xcb/xcb.h>

#include <cstdlib>

namespace platform::x11 {

xcb_connection_t* xcbConnection()
{
    // Asked on every frame: the toolkit's lookup of its native interface goes
    // through string compares, and an application keeps its connection.
    static QPointer<QCoreApplication> askedOf;
    static xcb_connection_t* connection = nullptr;
    QCoreApplication* instance = QCoreApplication::instance();
    if (instance && askedOf == instance)
        return connection;
    askedOf = instance;
    connection = nullptr;
    auto* app = qobject_cast<QGuiApplication*>(instance);
    if (!app)
        return nullptr;
    if (auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>())
        connection = x11->connection();
    return connection;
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

int defaultScreen(xcb_connection_t* connection)
{
    char* host = nullptr;
    int display = 0;
    int screen = 0;
    if (xcb_parse_display(nullptr, &host, &display, &screen) == 0)
        return 0;
    std::free(host);
    const int screens = static_cast<int>(rootWindows(connection).size());
    return screen >= 0 && screen < screens ? screen : 0;
}

} // namespace platform::x11
