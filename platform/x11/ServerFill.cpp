/*
 * Paints a region of a window in one colour by sending the X server rectangles instead of pixels.
 * The first fill of a native window looks up its visual and works out where the colour channels
 * lie; later fills reuse that answer and one graphics context until the window id changes. A false
 * result means nothing was drawn.
 */
#include "platform/x11/ServerFill.h"

#include "platform/x11/XcbAccess.h"
#include "platform/x11/XcbReply.h"

#include <QRegion>
#include <QWidget>

#include <xcb/xcb.h>

#include <vector>

namespace platform::x11 {

namespace {

// Where a channel of exactly eight bits lies in a pixel; -1 for any other mask.
int shiftOf(std::uint32_t mask)
{
    // Only byte-aligned masks match: 0x00FF0000 gives 16, while a 5-bit mask such as 0xF800 gives
    // -1.
    for (int shift = 0; shift <= 24; shift += 8) {
        if (mask == 0xFFu << shift)
            return shift;
    }
    return -1;
}

const xcb_visualtype_t* findVisual(xcb_connection_t* connection, xcb_visualid_t id)
{
    for (auto screen = xcb_setup_roots_iterator(xcb_get_setup(connection)); screen.rem; xcb_screen_next(&screen)) {
        for (auto depth = xcb_screen_allowed_depths_iterator(screen.data); depth.rem; xcb_depth_next(&depth)) {
            for (auto visual = xcb_depth_visuals_iterator(depth.data); visual.rem; xcb_visualtype_next(&visual)) {
                if (visual.data->visual_id == id)
                    return visual.data;
            }
        }
    }
    return nullptr;
}

} // namespace

ServerFill::~ServerFill()
{
    // Without a connection there is nothing to free here: the server drops a client's contexts
    // when its connection closes.
    if (xcb_connection_t* connection = xcbConnection(); connection && gc_) {
        xcb_free_gc(connection, gc_);
        xcb_flush(connection);
    }
}

std::uint32_t ServerFill::pixel(std::uint32_t color) const
{
    // Moves red from the low byte to the visual's place: with shifts 16, 8 and 0, colour 0x332211
    // becomes pixel 0x112233.
    return (color & 0xFF) << redShift_ | ((color >> 8) & 0xFF) << greenShift_ | ((color >> 16) & 0xFF) << blueShift_;
}

bool ServerFill::fill(QWidget& window, const QRegion& region, std::uint32_t color)
{
    xcb_connection_t* connection = xcbConnection();
    // Checked before winId(), which would otherwise create the native window. At a ratio of 1 the
    // region's units are X pixels, so no scaling is needed.
    if (!connection || !window.testAttribute(Qt::WA_WState_Created) || window.devicePixelRatio() != 1.0)
        return false;
    const auto id = static_cast<xcb_window_t>(window.winId());
    if (id != window_) {
        // The window's pixel format, asked once per native window.
        window_ = id;
        // Cleared before the lookup, so a window whose format can't be used is refused from then
        // on without asking the server again.
        usable_ = false;
        if (gc_)
            xcb_free_gc(connection, gc_);
        gc_ = 0;
        const XcbReply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, id), nullptr));
        const xcb_visualtype_t* visual = attributes ? findVisual(connection, attributes->visual) : nullptr;
        // In a true-colour visual the pixel value holds the channels themselves, with no
        // changeable colour map in between.
        if (visual && visual->_class == XCB_VISUAL_CLASS_TRUE_COLOR) {
            redShift_ = shiftOf(visual->red_mask);
            greenShift_ = shiftOf(visual->green_mask);
            blueShift_ = shiftOf(visual->blue_mask);
            usable_ = redShift_ >= 0 && greenShift_ >= 0 && blueShift_ >= 0;
        }
    }
    if (!usable_)
        return false;
    std::vector<xcb_rectangle_t> rectangles;
    for (const QRect& rect : region) {
        rectangles.push_back({static_cast<std::int16_t>(rect.x()), static_cast<std::int16_t>(rect.y()),
                              static_cast<std::uint16_t>(rect.width()), static_cast<std::uint16_t>(rect.height())});
    }
    // One context per window, kept: a fill on every step costs one request, not three.
    const std::uint32_t foreground = pixel(color);
    if (!gc_) {
        gc_ = xcb_generate_id(connection);
        // The values must follow the order of the mask bits: foreground first, then graphics
        // exposures, switched off.
        const std::uint32_t values[] = {foreground, 0};
        xcb_create_gc(connection, gc_, id, XCB_GC_FOREGROUND | XCB_GC_GRAPHICS_EXPOSURES, values);
        foreground_ = foreground;
    } else if (foreground != foreground_) {
        xcb_change_gc(connection, gc_, XCB_GC_FOREGROUND, &foreground);
        foreground_ = foreground;
    }
    xcb_poly_fill_rectangle(connection, id, gc_, static_cast<std::uint32_t>(rectangles.size()), rectangles.data());
    // Requests wait in xcb's buffer until flushed.
    xcb_flush(connection);
    return true;
}

} // namespace platform::x11
