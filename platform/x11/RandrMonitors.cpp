/*
 * Reads the active monitors from the X server as rectangles, and separately passes the server's
 * change reports on to a callback. The list is queried anew at each call, while support for it is
 * checked only once; an empty list counts as no answer. The watcher carries no geometry, so a
 * callback that wants the new layout has to query again.
 */
#include "platform/x11/RandrMonitors.h"

#include "platform/x11/XcbAccess.h"
#include "platform/x11/XcbReply.h"

#include <QCoreApplication>

#include <xcb/randr.h>
#include <xcb/xcb.h>

namespace platform::x11 {

namespace {

// RandR 1.5 is the first to keep monitors.
bool hasMonitors(xcb_connection_t* connection)
{
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_randr_id);
    if (!extension || !extension->present)
        return false;
    const XcbReply<xcb_randr_query_version_reply_t> version(
        xcb_randr_query_version_reply(connection, xcb_randr_query_version(connection, 1, 5), nullptr));
    return version && (version->major_version > 1 || version->minor_version >= 5);
}

} // namespace

std::optional<std::vector<QRect>> randrMonitors()
{
    xcb_connection_t* connection = xcbConnection();
    if (!connection)
        return std::nullopt;
    static const bool available = hasMonitors(connection);
    const std::vector<std::uint32_t> roots = rootWindows(connection);
    if (!available || roots.empty())
        return std::nullopt;
    const XcbReply<xcb_randr_get_monitors_reply_t> reply(
        xcb_randr_get_monitors_reply(connection, xcb_randr_get_monitors(connection, roots.front(), 1), nullptr));
    if (!reply || reply->nMonitors == 0)
        return std::nullopt;
    // With monitors A, B, C reported and B marked primary, the result is B, A, C.
    std::vector<QRect> monitors;
    // A record is followed by its own list of outputs, so records differ in length and the
    // iterator has to step over them.
    for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem; xcb_randr_monitor_info_next(&it)) {
        const QRect rect(it.data->x, it.data->y, it.data->width, it.data->height);
        // As the toolkit has it: the marked primary, else the first.
        if (it.data->primary)
            monitors.insert(monitors.begin(), rect);
        else
            monitors.push_back(rect);
    }
    return monitors;
}

MonitorChanges::MonitorChanges(std::function<void()> changed) : changed_(std::move(changed))
{
    xcb_connection_t* connection = xcbConnection();
    const xcb_query_extension_reply_t* extension =
        connection ? xcb_get_extension_data(connection, &xcb_randr_id) : nullptr;
    if (!extension || !extension->present)
        return;
    firstEvent_ = extension->first_event;
    QCoreApplication::instance()->installNativeEventFilter(this);
}

MonitorChanges::~MonitorChanges()
{
    // A start number of -1 means the filter was never installed; the application may also be gone
    // by now.
    if (firstEvent_ >= 0 && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool MonitorChanges::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    // Extension events are numbered from a base the server assigns at run time. The top bit only
    // marks events sent by a client, so it is masked off.
    const int type = static_cast<const xcb_generic_event_t*>(message)->response_type & 0x7f;
    if (type == firstEvent_ + XCB_RANDR_SCREEN_CHANGE_NOTIFY || type == firstEvent_ + XCB_RANDR_NOTIFY)
        changed_();
    // Never consumes the event: the toolkit needs the same reports.
    return false;
}

} // namespace platform::x11
