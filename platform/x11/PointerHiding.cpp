#include "platform/x11/PointerHiding.h"

#include "platform/x11/XcbAccess.h"
#include "platform/x11/XcbReply.h"

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

namespace platform::x11 {

namespace {

// Cursor hiding came with version 4 of the extension; a client must say which
// version it speaks before the server takes its requests.
bool canHide(xcb_connection_t* connection)
{
    static xcb_connection_t* asked = nullptr;
    static bool answer = false;
    if (asked == connection)
        return answer;
    asked = connection;
    answer = false;
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_xfixes_id);
    if (!extension || !extension->present)
        return false;
    const XcbReply<xcb_xfixes_query_version_reply_t> reply(xcb_xfixes_query_version_reply(
        connection, xcb_xfixes_query_version(connection, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION), nullptr));
    answer = reply && reply->major_version >= 4;
    return answer;
}

} // namespace

bool setPointerHidden(bool hidden)
{
    xcb_connection_t* connection = xcbConnection();
    if (!connection || !canHide(connection))
        return false;
    for (std::uint32_t root : rootWindows(connection)) {
        if (hidden)
            xcb_xfixes_hide_cursor(connection, root);
        else
            xcb_xfixes_show_cursor(connection, root);
    }
    // At once: the program may be about to end.
    xcb_flush(connection);
    return true;
}

} // namespace platform::x11
