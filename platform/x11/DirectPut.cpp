/*
 * Brings pixels from one reused shared memory segment to a window, either directly with put() or
 * through a server pixmap that keep() fills and copyKept() copies from. usable() has to succeed
 * first, since it finds the depth and makes the graphics context the others use. buffer() then
 * lends the memory to fill. put() and keep() each leave a marker request behind, whose reply tells
 * buffer() that the memory may be written again.
 */
#include "platform/x11/DirectPut.h"

#include "platform/x11/XcbAccess.h"

#include <QWidget>

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdlib>
#include <memory>

namespace platform::x11 {

DirectPut::~DirectPut()
{
    release();
    if (xcb_connection_t* connection = xcbConnection(); connection && pixmap_) {
        xcb_free_pixmap(connection, pixmap_);
        xcb_flush(connection);
    }
}

void DirectPut::release()
{
    xcb_connection_t* connection = xcbConnection();
    // Waits until the server has read the segment, and takes the reply off xcb's queue, where it
    // would otherwise stay.
    if (connection && waiting_)
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus_cookie_t{pending_}, nullptr));
    waiting_ = false;
    if (connection && segment_)
        xcb_shm_detach(connection, segment_);
    if (pixels_)
        shmdt(pixels_);
    if (connection)
        xcb_flush(connection);
    segment_ = 0;
    pixels_ = nullptr;
    capacity_ = 0;
}

bool DirectPut::usable(QWidget& window)
{
    xcb_connection_t* connection = xcbConnection();
    // winId() would create a native window where none exists yet. At a ratio such as 1.5, widget
    // coordinates would not match the window's pixels.
    if (!connection || !window.testAttribute(Qt::WA_WState_Created) || window.devicePixelRatio() != 1.0)
        return false;
    const auto id = static_cast<xcb_window_t>(window.winId());
    // Both answers are remembered for this window, which spares the geometry round trip on every
    // frame.
    if (id == window_)
        return usable_;
    window_ = id;
    usable_ = false;
    // This reply belongs to xcb's cache and must not be freed, unlike the geometry below.
    const xcb_query_extension_reply_t* shm = xcb_get_extension_data(connection, &xcb_shm_id);
    if (!shm || !shm->present)
        return false;
    struct FreeReply {
        void operator()(void* reply) const { std::free(reply); }
    };
    const std::unique_ptr<xcb_get_geometry_reply_t, FreeReply> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr));
    if (!geometry || (geometry->depth != 24 && geometry->depth != 32))
        return false;
    // Only where a pixel takes 32 bits, as in the toolkit's images.
    bool fourBytes = false;
    const xcb_setup_t* setup = xcb_get_setup(connection);
    for (auto format = xcb_setup_pixmap_formats_iterator(setup); format.rem; xcb_format_next(&format)) {
        if (format.data->depth == geometry->depth)
            fourBytes = format.data->bits_per_pixel == 32;
    }
    // A pixel 0xFFRRGGBB written by a little-endian machine lies in memory as BB, GG, RR, FF, the
    // order an LSB-first server reads.
    if (!fourBytes || setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
        return false;
    depth_ = geometry->depth;
    // The kept picture has the old window's depth, and the server copies only between equal
    // depths.
    if (pixmap_)
        xcb_free_pixmap(connection, pixmap_);
    pixmap_ = 0;
    keptKey_ = 0;
    if (gc_)
        xcb_free_gc(connection, gc_);
    gc_ = xcb_generate_id(connection);
    // With graphics exposures on, each copy from the pixmap would bring back an event.
    const std::uint32_t values[] = {0};
    xcb_create_gc(connection, gc_, id, XCB_GC_GRAPHICS_EXPOSURES, values);
    usable_ = true;
    return true;
}

std::uint32_t* DirectPut::buffer(std::int64_t pixels)
{
    xcb_connection_t* connection = xcbConnection();
    if (!connection)
        return nullptr;
    if (waiting_) {
        // Sent a frame ago: the answer is in by now, and with it the put is done.
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus_cookie_t{pending_}, nullptr));
        waiting_ = false;
    }
    // The segment only grows: after a request for 1000000 pixels, or 4000000 bytes, one for 800000
    // gets the same memory.
    if (pixels <= capacity_)
        return pixels_;
    // From here a failure leaves no segment, and put() and keep() then do nothing.
    release();
    const auto bytes = static_cast<std::size_t>(pixels) * 4;
    const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id < 0)
        return nullptr;
    void* address = shmat(id, nullptr, 0);
    if (address == reinterpret_cast<void*>(-1)) {
        // A System V segment outlives the process unless marked for removal.
        shmctl(id, IPC_RMID, nullptr);
        return nullptr;
    }
    const xcb_shm_seg_t segment = xcb_generate_id(connection);
    // Checked, at the cost of a round trip, because a server on another machine cannot attach our
    // segment.
    xcb_generic_error_t* error =
        xcb_request_check(connection, xcb_shm_attach_checked(connection, segment, static_cast<std::uint32_t>(id), 0));
    // Gone with the last user once the server holds it too.
    shmctl(id, IPC_RMID, nullptr);
    if (error) {
        std::free(error);
        shmdt(address);
        return nullptr;
    }
    segment_ = segment;
    pixels_ = static_cast<std::uint32_t*>(address);
    capacity_ = pixels;
    return pixels_;
}

void DirectPut::put(QWidget& window, QRect target)
{
    xcb_connection_t* connection = xcbConnection();
    if (!connection || !segment_ || target.isEmpty())
        return;
    const auto width = static_cast<std::uint16_t>(target.width());
    const auto height = static_cast<std::uint16_t>(target.height());
    // Rows are packed with no gap. A target of 300 by 200 at x -20 reads the first 60000 pixels,
    // and the server clips the 20 columns outside the window.
    xcb_shm_put_image(connection, static_cast<xcb_window_t>(window.winId()), gc_, width, height, 0, 0, width, height,
                      static_cast<std::int16_t>(target.x()), static_cast<std::int16_t>(target.y()), depth_,
                      XCB_IMAGE_FORMAT_Z_PIXMAP, 0, segment_, 0);
    // Any request with a reply would serve. The server works in order, so this answer means the
    // put is done.
    pending_ = xcb_get_input_focus(connection).sequence;
    waiting_ = true;
}

void DirectPut::keep(QWidget& window, std::int64_t key, QSize size)
{
    xcb_connection_t* connection = xcbConnection();
    if (!connection || !segment_ || size.isEmpty())
        return;
    if (pixmap_)
        xcb_free_pixmap(connection, pixmap_);
    // Made anew each time, since a pixmap cannot change its size.
    pixmap_ = xcb_generate_id(connection);
    const auto width = static_cast<std::uint16_t>(size.width());
    const auto height = static_cast<std::uint16_t>(size.height());
    xcb_create_pixmap(connection, depth_, pixmap_, static_cast<xcb_window_t>(window.winId()), width, height);
    xcb_shm_put_image(connection, pixmap_, gc_, width, height, 0, 0, width, height, 0, 0, depth_,
                      XCB_IMAGE_FORMAT_Z_PIXMAP, 0, segment_, 0);
    pending_ = xcb_get_input_focus(connection).sequence;
    waiting_ = true;
    // From now on holds(key) is true, and the shared memory can be refilled without touching the
    // kept copy.
    keptKey_ = key;
}

void DirectPut::copyKept(QWidget& window, QRect source, QPoint target)
{
    xcb_connection_t* connection = xcbConnection();
    if (!connection || !pixmap_ || source.isEmpty())
        return;
    // Reads only the server's pixmap, so no marker is needed.
    xcb_copy_area(connection, pixmap_, static_cast<xcb_window_t>(window.winId()), gc_,
                  static_cast<std::int16_t>(source.x()), static_cast<std::int16_t>(source.y()),
                  static_cast<std::int16_t>(target.x()), static_cast<std::int16_t>(target.y()),
                  static_cast<std::uint16_t>(source.width()), static_cast<std::uint16_t>(source.height()));
}

void DirectPut::flush()
{
    if (xcb_connection_t* connection = xcbConnection())
        xcb_flush(connection);
}

} // namespace platform::x11
