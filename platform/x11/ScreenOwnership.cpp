#include "platform/x11/ScreenOwnership.h"

#include "platform/x11/RandrMonitors.h"
#include "platform/x11/XcbAccess.h"
#include "platform/x11/XcbReply.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>
#include <chrono>
#include <thread>

#include <xcb/xcb.h>

namespace platform::x11 {

namespace {

// Another client may hold a grab for a moment (a menu, a drag, a button pressed on
// its window) and a managed window is viewable only once the window manager has
// mapped it: retry quickly at first, then now and then for the rest of the run.
constexpr int QuickRetryMs = 100;
constexpr int QuickRetries = 30;
constexpr int SlowRetryMs = 1000;
// At the start another program's keyboard grab may be a menu or a drag about to
// end; one held longer is a locker's.
constexpr auto StartGrabTries = 20;
constexpr std::chrono::milliseconds StartGrabGap{50};

RaisePacer::Time steadyNow()
{
    return std::chrono::duration_cast<RaisePacer::Time>(std::chrono::steady_clock::now().time_since_epoch());
}

std::uint32_t windowId(const QWidget& widget)
{
    return static_cast<std::uint32_t>(widget.winId());
}

struct Box {
    int left, top, right, bottom;
    bool overlaps(const Box& other) const
    {
        return left < other.right && other.left < right && top < other.bottom && other.top < bottom;
    }
};

// Whether a mapped window of another program lies above one of ours and over it.
// Windows below ours may move and restack as they like without costing a raise.
bool coveredByAnother(xcb_connection_t* connection, const std::vector<std::uint32_t>& roots,
                      const std::vector<std::uint32_t>& kept)
{
    bool foundOurs = false;
    for (std::uint32_t root : roots) {
        const XcbReply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr));
        if (!tree)
            return true;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        const int count = xcb_query_tree_children_length(tree.get());
        const auto ours = [&kept](xcb_window_t window) {
            return std::find(kept.begin(), kept.end(), window) != kept.end();
        };
        // Bottom to top, from the lowest of ours.
        int lowest = 0;
        while (lowest < count && !ours(children[lowest]))
            ++lowest;
        foundOurs = foundOurs || lowest < count;
        std::vector<xcb_get_window_attributes_cookie_t> attributes;
        std::vector<xcb_get_geometry_cookie_t> geometries;
        for (int i = lowest; i < count; ++i) {
            attributes.push_back(xcb_get_window_attributes(connection, children[i]));
            geometries.push_back(xcb_get_geometry(connection, children[i]));
        }
        std::vector<Box> oursBelow;
        bool covered = false;
        for (int i = lowest; i < count; ++i) {
            const XcbReply<xcb_get_window_attributes_reply_t> attribute(
                xcb_get_window_attributes_reply(connection, attributes[std::size_t(i - lowest)], nullptr));
            const XcbReply<xcb_get_geometry_reply_t> geometry(
                xcb_get_geometry_reply(connection, geometries[std::size_t(i - lowest)], nullptr));
            if (!attribute || !geometry || attribute->map_state != XCB_MAP_STATE_VIEWABLE)
                continue;
            const int border = 2 * geometry->border_width;
            const Box box{geometry->x, geometry->y, geometry->x + geometry->width + border,
                          geometry->y + geometry->height + border};
            if (ours(children[i]))
                oursBelow.push_back(box);
            else if (std::any_of(oursBelow.begin(), oursBelow.end(), [&box](const Box& b) { return b.overlaps(box); }))
                covered = true;
        }
        if (covered)
            return true;
    }
    // Ours are not where we look for them: raise them as asked.
    return !foundOurs;
}

template <typename Reply>
std::uint8_t grabStatus(Reply* answer)
{
    const XcbReply<Reply> reply(answer);
    return reply ? reply->status : std::uint8_t(XCB_GRAB_STATUS_FROZEN);
}

bool heldByAnother(std::uint8_t status)
{
    return status == XCB_GRAB_STATUS_ALREADY_GRABBED || status == XCB_GRAB_STATUS_FROZEN;
}

} // namespace

ScreenOwnership::ScreenOwnership(std::function<void()> yield) : connection_(xcbConnection()), yield_(std::move(yield))
{
    roots_ = rootWindows(connection_);
    retry_.setSingleShot(true);
    QObject::connect(&retry_, &QTimer::timeout, &retry_, [this] { grab(); });
    pacedRaise_.setSingleShot(true);
    pacedRaise_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&pacedRaise_, &QTimer::timeout, &pacedRaise_, [this] {
        if (!released_ && pacer_.wake(steadyNow()))
            raiseKept(Raise::WhenCovered);
        armPacedRaise();
    });
    if (connection_)
        QCoreApplication::instance()->installNativeEventFilter(this);
}

ScreenOwnership::~ScreenOwnership()
{
    release();
    if (connection_ && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool ScreenOwnership::keyboardAvailable()
{
    if (released_ || !connection_ || roots_.empty())
        return true;
    for (int tries = 1;; ++tries) {
        const auto cookie = xcb_grab_keyboard(connection_, 1, roots_.front(), XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC,
                                              XCB_GRAB_MODE_ASYNC);
        // Kept: the windows to come take it over from the root.
        if (!heldByAnother(grabStatus(xcb_grab_keyboard_reply(connection_, cookie, nullptr))))
            return true;
        if (tries == StartGrabTries)
            return false;
        std::this_thread::sleep_for(StartGrabGap);
    }
}

void ScreenOwnership::holdInputFromNow()
{
    if (released_ || !connection_ || inputWindow_ || roots_.empty())
        return;
    holding_ = true;
    grabOn(roots_.front());
}

void ScreenOwnership::holdInput(QWidget& window)
{
    if (released_ || !connection_)
        return;
    holding_ = true;
    inputWindow_ = &window;
    retries_ = 0;
    grab();
}

void ScreenOwnership::keepAbove(QWidget& window)
{
    if (released_ || !connection_)
        return;
    if (std::find(kept_.begin(), kept_.end(), &window) == kept_.end())
        kept_.push_back(&window);
    watchRoots();
    raiseKept(Raise::Always);
}

void ScreenOwnership::forget(QWidget& window)
{
    std::erase_if(kept_, [&window](const QPointer<QWidget>& kept) { return kept == &window || !kept; });
    if (inputWindow_ == &window) {
        // The server would drop the grabs with the window anyway; say so at once.
        inputWindow_ = nullptr;
        retry_.stop();
        ungrab();
    }
}

void ScreenOwnership::release()
{
    if (released_)
        return;
    released_ = true;
    retry_.stop();
    pacedRaise_.stop();
    inputWindow_ = nullptr;
    kept_.clear();
    ungrab();
    if (connection_ && watching_) {
        for (std::size_t i = 0; i < roots_.size(); ++i)
            xcb_change_window_attributes(connection_, roots_[i], XCB_CW_EVENT_MASK, &rootMasks_[i]);
        xcb_flush(connection_);
    }
    watching_ = false;
}

void ScreenOwnership::grab()
{
    if (released_ || !connection_ || !inputWindow_)
        return;
    const GrabStatus status = grabOn(windowId(*inputWindow_));
    // Our own grab moves from window to window; another program's means ours was
    // lost, and keys would reach the windows beneath the cover.
    if (heldByAnother(status.keyboard)) {
        yieldScreen();
        return;
    }
    if (status.keyboard == XCB_GRAB_STATUS_SUCCESS && status.pointer == XCB_GRAB_STATUS_SUCCESS) {
        retry_.stop();
        return;
    }
    // Until the window manager has mapped the window, the root holds the input for
    // it, so that nothing pressed meanwhile goes to another program.
    if ((status.keyboard == XCB_GRAB_STATUS_NOT_VIEWABLE || status.pointer == XCB_GRAB_STATUS_NOT_VIEWABLE)
        && !roots_.empty())
        grabOn(roots_.front());
    ++retries_;
    retry_.start(retries_ <= QuickRetries ? QuickRetryMs : SlowRetryMs);
}

ScreenOwnership::GrabStatus ScreenOwnership::grabOn(std::uint32_t window)
{
    GrabStatus status;
    // Owner events: our own windows get their input as usual, the rest of the
    // screen's goes to the holding window.
    const auto keyboard =
        xcb_grab_keyboard(connection_, 1, window, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    constexpr std::uint16_t pointerEvents = XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE
        | XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_ENTER_WINDOW | XCB_EVENT_MASK_LEAVE_WINDOW;
    const auto pointer = xcb_grab_pointer(connection_, 1, window, pointerEvents, XCB_GRAB_MODE_ASYNC,
                                          XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, XCB_CURRENT_TIME);
    status.keyboard = grabStatus(xcb_grab_keyboard_reply(connection_, keyboard, nullptr));
    status.pointer = grabStatus(xcb_grab_pointer_reply(connection_, pointer, nullptr));
    return status;
}

void ScreenOwnership::ungrab()
{
    if (!connection_)
        return;
    // Only our own grabs can be let go: the server ignores these for another client's.
    xcb_ungrab_keyboard(connection_, XCB_CURRENT_TIME);
    xcb_ungrab_pointer(connection_, XCB_CURRENT_TIME);
    xcb_flush(connection_);
}

void ScreenOwnership::watchRoots()
{
    if (watching_)
        return;
    watching_ = true;
    rootMasks_.clear();
    for (std::uint32_t root : roots_) {
        // Added to what the toolkit already listens to on the root, not in its place.
        const XcbReply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, root), nullptr));
        const std::uint32_t mask = attributes ? attributes->your_event_mask : 0;
        rootMasks_.push_back(mask);
        const std::uint32_t watched = mask | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, root, XCB_CW_EVENT_MASK, &watched);
    }
    xcb_flush(connection_);
}

void ScreenOwnership::raiseKept(Raise when)
{
    std::vector<std::uint32_t> kept;
    for (const QPointer<QWidget>& window : kept_) {
        if (window)
            kept.push_back(windowId(*window));
    }
    if (when == Raise::WhenCovered && !coveredByAnother(connection_, roots_, kept))
        return;
    const std::uint32_t above = XCB_STACK_MODE_ABOVE;
    for (const QPointer<QWidget>& window : kept_) {
        if (window)
            xcb_configure_window(connection_, windowId(*window), XCB_CONFIG_WINDOW_STACK_MODE, &above);
    }
    xcb_flush(connection_);
}

void ScreenOwnership::restacked()
{
    if (pacer_.restacked(steadyNow()))
        raiseKept(Raise::WhenCovered);
    armPacedRaise();
}

void ScreenOwnership::armPacedRaise()
{
    const auto due = pacer_.wakeAt();
    if (released_ || !due) {
        pacedRaise_.stop();
        return;
    }
    if (!pacedRaise_.isActive())
        pacedRaise_.start(std::max(*due - steadyNow(), RaisePacer::Time(0)));
}

bool ScreenOwnership::isKept(std::uint32_t window) const
{
    return std::any_of(kept_.begin(), kept_.end(),
                       [window](const QPointer<QWidget>& kept) { return kept && windowId(*kept) == window; });
}

bool ScreenOwnership::isOurs(std::uint32_t window) const
{
    const xcb_setup_t* setup = xcb_get_setup(connection_);
    return (window & ~setup->resource_id_mask) == setup->resource_id_base;
}

bool ScreenOwnership::coversAScreen(std::uint32_t window) const
{
    const XcbReply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr));
    if (!geometry)
        return false;
    const int border = 2 * geometry->border_width;
    const QRect box(geometry->x, geometry->y, geometry->width + border, geometry->height + border);
    const XcbReply<xcb_get_geometry_reply_t> root(
        xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, geometry->root), nullptr));
    if (root && box.contains(QRect(0, 0, root->width, root->height)))
        return true;
    const auto monitors = randrMonitors();
    return monitors && std::any_of(monitors->begin(), monitors->end(), [&box](const QRect& monitor) {
               return box.contains(monitor);
           });
}

void ScreenOwnership::yieldScreen()
{
    if (released_)
        return;
    // Let go at once, so the other program's next try takes the keyboard; the run
    // ends as the event loop comes round, outside the toolkit's event handling.
    release();
    if (yield_)
        QMetaObject::invokeMethod(QCoreApplication::instance(), yield_, Qt::QueuedConnection);
}

bool ScreenOwnership::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (released_ || eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if (holding_ && (event->response_type & 0x7f) == XCB_MAP_NOTIFY) {
        // Another program's window over a whole screen that no window manager placed:
        // a locker (i3lock, xsecurelock), another saver, the compositor's overlay that
        // a locker draws in. The tests' and the desktop's own full-screen windows are
        // managed, and a popup covers less than a screen.
        const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event);
        const bool topLevel = std::find(roots_.begin(), roots_.end(), map->event) != roots_.end();
        if (topLevel && map->override_redirect && !isOurs(map->window) && coversAScreen(map->window)) {
            yieldScreen();
            return false;
        }
    }
    if (holding_ && (event->response_type & 0x7f) == XCB_UNMAP_NOTIFY && inputWindow_) {
        // Unmapped by another program: the server has dropped our grabs with it.
        const auto* unmap = reinterpret_cast<const xcb_unmap_notify_event_t*>(event);
        if (unmap->window == windowId(*inputWindow_)) {
            yieldScreen();
            return false;
        }
    }
    if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY && retry_.isActive() && inputWindow_
        && reinterpret_cast<const xcb_map_notify_event_t*>(event)->window == windowId(*inputWindow_)) {
        // Viewable now: the window takes the input over from the root.
        grab();
    }
    if (kept_.empty())
        return false;
    std::uint32_t parent = XCB_NONE;
    std::uint32_t window = XCB_NONE;
    switch (event->response_type & 0x7f) {
    case XCB_MAP_NOTIFY: {
        const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event);
        parent = map->event;
        window = map->window;
        break;
    }
    case XCB_CONFIGURE_NOTIFY: {
        const auto* configure = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
        parent = configure->event;
        window = configure->window;
        break;
    }
    case XCB_CIRCULATE_NOTIFY: {
        const auto* circulate = reinterpret_cast<const xcb_circulate_notify_event_t*>(event);
        parent = circulate->event;
        window = circulate->window;
        break;
    }
    default:
        return false;
    }
    // Another top-level window appeared or was restacked, maybe above ours.
    if (std::find(roots_.begin(), roots_.end(), parent) != roots_.end() && !isKept(window))
        restacked();
    return false;
}

} // namespace platform::x11
