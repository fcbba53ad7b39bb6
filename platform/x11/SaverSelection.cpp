/*
 * Claims one X selection per screen for a single hidden window, so that a second run on the same
 * display finds them owned and is refused. Acquiring looks up the atoms, then checks and takes all
 * the selections under a server grab, and only on success installs the event filter. From then on
 * the filter watches for a loss, which it reports through the event loop.
 */
#include "platform/x11/SaverSelection.h"

#include "platform/x11/XcbAccess.h"
#include "platform/x11/XcbReply.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>

#include <xcb/xcb.h>

namespace platform::x11 {

namespace {

// Creates the atom if the server has none of that name, and waits for the reply; a failed request
// gives XCB_ATOM_NONE.
std::uint32_t internAtom(xcb_connection_t* connection, const std::string& name)
{
    const XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.c_str()), nullptr));
    return reply ? reply->atom : std::uint32_t(XCB_ATOM_NONE);
}

} // namespace

SaverSelection::SaverSelection(std::function<void()> lost) : connection_(xcbConnection()), lost_(std::move(lost)) {}

SaverSelection::~SaverSelection()
{
    // The owner is zero if nothing was acquired, and then no filter was installed either. After a
    // loss it is still set, so the window goes here.
    if (!connection_ || !owner_)
        return;
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
    // Destroying the owner gives the selections up.
    xcb_destroy_window(connection_, owner_);
    xcb_flush(connection_);
}

std::string SaverSelection::selectionName(int screen)
{
    return "_VORTISK_SAVER_S" + std::to_string(screen);
}

bool SaverSelection::acquire()
{
    // True means "go on", not "held": off X there is nothing to contend for.
    if (!connection_ || held_)
        return true;
    const std::vector<std::uint32_t> roots = rootWindows(connection_);
    if (roots.empty())
        return true;
    for (std::size_t screen = 0; screen < roots.size(); ++screen)
        selections_.push_back(internAtom(connection_, selectionName(static_cast<int>(screen))));
    owner_ = xcb_generate_id(connection_);
    const std::uint32_t unmanaged = 1;
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, owner_, roots.front(), -1, -1, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT, &unmanaged);
    // The look and the take as one step: of two savers started together one wins.
    xcb_grab_server(connection_);
    std::vector<xcb_get_selection_owner_cookie_t> owners;
    for (std::uint32_t selection : selections_)
        owners.push_back(xcb_get_selection_owner(connection_, selection));
    bool free = true;
    // All the queries went out before the first wait, so the grab lasts about one round trip. A
    // missing reply counts as taken.
    for (const auto& cookie : owners) {
        const XcbReply<xcb_get_selection_owner_reply_t> reply(
            xcb_get_selection_owner_reply(connection_, cookie, nullptr));
        free = free && reply && reply->owner == XCB_NONE;
    }
    if (free) {
        for (std::uint32_t selection : selections_)
            xcb_set_selection_owner(connection_, owner_, selection, XCB_CURRENT_TIME);
    }
    xcb_ungrab_server(connection_);
    // Until the ungrab reaches the server, other clients stay frozen.
    xcb_flush(connection_);
    if (!free) {
        xcb_destroy_window(connection_, owner_);
        xcb_flush(connection_);
        owner_ = 0;
        return false;
    }
    held_ = true;
    QCoreApplication::instance()->installNativeEventFilter(this);
    return true;
}

bool SaverSelection::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (!held_ || eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks an event sent by a client: 157 & 0x7f is 29, a selection clear.
    if ((event->response_type & 0x7f) != XCB_SELECTION_CLEAR)
        return false;
    const auto* clear = reinterpret_cast<const xcb_selection_clear_event_t*>(event);
    if (clear->owner != owner_
        || std::find(selections_.begin(), selections_.end(), clear->selection) == selections_.end())
        return false;
    // Another client took the display over on purpose: as a manager replaced, give way.
    held_ = false;
    // Queued, so the callback runs outside the toolkit's event handling.
    if (lost_)
        QMetaObject::invokeMethod(QCoreApplication::instance(), lost_, Qt::QueuedConnection);
    return true;
}

} // namespace platform::x11
