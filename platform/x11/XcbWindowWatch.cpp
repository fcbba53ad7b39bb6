#include "platform/x11/XcbWindowWatch.h"

#include "platform/x11/XcbAccess.h"
#include "platform/x11/XcbReply.h"

#include <QCoreApplication>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>

namespace platform::x11 {

std::unique_ptr<XcbWindowWatch> XcbWindowWatch::open(std::uint32_t window, std::string* refusal)
{
    xcb_connection_t* connection = xcbConnection();
    if (!connection)
        return nullptr;
    const std::vector<std::uint32_t> roots = rootWindows(connection);
    const int screen = defaultScreen(connection);
    if (roots.empty())
        return nullptr;
    if (window == 0)
        window = roots[static_cast<std::size_t>(screen)];
    // Asking for the window's attributes tells whether it exists at all.
    const XcbReply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr));
    if (!attributes)
        return nullptr;
    const XcbReply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
    if (!geometry)
        return nullptr;
    if (geometry->root != roots[static_cast<std::size_t>(screen)]) {
        const auto other = std::find(roots.begin(), roots.end(), geometry->root) - roots.begin();
        if (refusal) {
            char text[160];
            std::snprintf(text, sizeof text,
                          "window 0x%lx lies on X screen %ld, and this display's default screen is %d",
                          static_cast<unsigned long>(window), static_cast<long>(other), screen);
            *refusal = text;
        }
        return nullptr;
    }
    std::unique_ptr<XcbWindowWatch> watch(new XcbWindowWatch(connection, window, geometry->root));
    // Keep whatever this connection already asked of the window (Qt watches the root).
    const std::uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, window, XCB_CW_EVENT_MASK, &mask);
    if (!watch->readGeometry())
        return nullptr;
    QCoreApplication::instance()->installNativeEventFilter(watch.get());
    return watch;
}

XcbWindowWatch::XcbWindowWatch(xcb_connection_t* connection, std::uint32_t window, std::uint32_t root)
    : connection_(connection), window_(window), root_(root)
{
}

XcbWindowWatch::~XcbWindowWatch()
{
    // At shutdown the application object may be gone before the watch is.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool XcbWindowWatch::readGeometry()
{
    const XcbReply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window_), nullptr));
    if (!geometry)
        return false;
    // The x and y of a geometry reply are relative to the parent, often a window manager's frame,
    // so the window's own corner 0,0 is translated to the root instead. If that fails the size
    // still counts and the position is 0,0.
    const XcbReply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(
        connection_, xcb_translate_coordinates(connection_, window_, root_, 0, 0), nullptr));
    const int x = origin ? origin->dst_x : 0;
    const int y = origin ? origin->dst_y : 0;
    geometry_ = QRect(x, y, geometry->width, geometry->height);
    return true;
}

void XcbWindowWatch::keepAtBottom(std::uint32_t ours)
{
    const std::uint32_t overrideRedirect = 1;
    xcb_change_window_attributes(connection_, ours, XCB_CW_OVERRIDE_REDIRECT, &overrideRedirect);
    const std::uint32_t below = XCB_STACK_MODE_BELOW;
    // With no sibling named, this puts the window at the bottom of the whole stack.
    // Override-redirect is set first, because a window manager could otherwise intercept the
    // request.
    xcb_configure_window(connection_, ours, XCB_CONFIG_WINDOW_STACK_MODE, &below);
    xcb_flush(connection_);
}

bool XcbWindowWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (destroyed_ || eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks an event sent by another client, as window managers do after a move;
    // without the mask those would match no case.
    switch (event->response_type & 0x7f) {
    case XCB_CONFIGURE_NOTIFY: {
        const auto* configure = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
        if (configure->window != window_)
            break;
        // The event serves only as a signal and the rectangle is asked for anew, since the
        // position in it may be relative to the parent. A failed read leaves the old rectangle,
        // and an unchanged one calls nobody.
        const QRect before = geometry_;
        if (readGeometry() && geometry_ != before && onChange)
            onChange();
        break;
    }
    case XCB_DESTROY_NOTIFY: {
        const auto* destroy = reinterpret_cast<const xcb_destroy_notify_event_t*>(event);
        if (destroy->window != window_)
            break;
        // From here on the filter ignores every event, so a later window that gets the same id is
        // not taken for this one.
        destroyed_ = true;
        if (onDestroyed)
            onDestroyed();
        break;
    }
    default:
        break;
    }
    // Qt sees every event as well.
    return false;
}

} // namespace platform::x11
