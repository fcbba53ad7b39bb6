// The floor of a saver run: replays on the X server what a run's ticks changed
// (bench/saver_bench.py has the program write it with VORTISK_CHANGE_RECORD)
// with the least requests a plain client needs for them: a picture at its own
// size kept in a pixmap and copied where it moved, shared-memory puts of scaled
// pixels written fresh, the fills of a colour in one request. Scaled pixels are
// written by the program's own scaling kernel, timed alone. The pointer is
// hidden as the saver hides it: a server that draws it in software would
// otherwise redraw it under every put, work the saver never causes.
//
//     floor_replay [--wait] RECORD INTERVAL_MS FIRST COUNT [PICTURE]
//
// replays COUNT ticks from the FIRST (counted from 0) of the INTERVAL_MS timer:
// the ones the caller measured the program over.
//
// Prints "replaying" when the paced replay starts (the caller reads the X
// server's CPU time then; with --wait the replay starts only once a line comes
// on standard input, for a caller whose reading takes a while) and, when it
// ends, "replayed N ticks, kernel K ms a tick, client C ms a tick" (with --wait
// it then waits for another line before it lets go of the server).

#include "RecordedTicks.h"

#include "platform/Picture.h"
#include "platform/qt/PictureData.h"
#include "platform/qt/ScaledPictureCache.h"
#include "platform/qt/SmoothScaler.h"
#include "support/ToolkitAccess.h"

#include <QCoreApplication>
#include <QImage>
#include <QRegion>

#include <xcb/shm.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <span>
#include <string_view>
#include <vector>

namespace {

using bench::Request;
using bench::Tick;

double threadMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double processMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// The scaling the saver's picture control does for the same pixels, without the toolkit.
class Kernel {
public:
    explicit Kernel(QImage image) : image_(std::move(image)), cache_(1024 * 1024) {}

    void write(QRect part, QSize size, std::uint32_t* target, qsizetype stride)
    {
        if (size == image_.size()) {
            copyFrom(image_, part, target, stride);
        } else if (platform::SmoothScaler::needsAveraging(image_, size)) {
            if (averaged_.size() != size)
                averaged_ = platform::SmoothScaler::scaled(image_, size);
            copyFrom(averaged_, part, target, stride);
        } else if (const auto* rows = cache_.findOrMake(image_, size.width())) {
            scaler_.scale(*rows, size, part, target, stride);
        } else {
            scaler_.scale(image_, size, part, target, stride);
        }
    }

    const QImage& image() const { return image_; }

    // Unscaled pixels, as a picture shown at its natural size gives them.
    void copyUnscaled(QRect part, std::uint32_t* target, qsizetype stride)
    {
        for (int y = 0; y < part.height(); ++y) {
            const int row = (part.y() + y) % image_.height();
            const auto* line = reinterpret_cast<const std::uint32_t*>(image_.constScanLine(row));
            for (int x = 0; x < part.width(); ++x)
                target[y * stride + x] = line[(part.x() + x) % image_.width()];
        }
    }

private:
    static void copyFrom(const QImage& image, QRect part, std::uint32_t* target, qsizetype stride)
    {
        part &= image.rect();
        for (int y = 0; y < part.height(); ++y)
            std::memcpy(target + y * stride, image.constScanLine(part.y() + y) + part.x() * 4,
                        static_cast<std::size_t>(part.width()) * 4);
    }

    QImage image_;
    QImage averaged_;
    platform::ScaledPictureCache cache_;
    platform::SmoothScaler scaler_;
};

std::uint32_t serverPixel(std::uint32_t color)
{
    return (color & 0xFF) << 16 | (color & 0xFF00) | ((color >> 16) & 0xFF);
}

// With --wait: until a line comes on standard input.
void awaitLine(bool wait)
{
    if (!wait)
        return;
    for (int c = std::getchar(); c != EOF && c != '\n';)
        c = std::getchar();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const bool wait = argc > 1 && std::string_view(argv[1]) == "--wait";
    // The arguments after the option.
    const int given = wait ? argc - 1 : argc;
    char** const args = wait ? argv + 1 : argv;
    if (given < 5) {
        std::fprintf(stderr, "usage: floor_replay [--wait] RECORD INTERVAL_MS FIRST COUNT [PICTURE]\n");
        return 2;
    }
    const int interval = std::atoi(args[2]);
    const long first = std::atol(args[3]);
    const long count = std::atol(args[4]);
    std::vector<Tick> ticks = bench::readTicks(args[1], interval);
    if (interval <= 0 || first < 0 || count <= 0 || static_cast<std::size_t>(first + count) > ticks.size()) {
        std::fprintf(stderr, "floor_replay: no ticks %ld to %ld of %d ms in %s (%zu there)\n", first, first + count - 1,
                     interval, args[1], ticks.size());
        return 1;
    }
    const auto picture = given > 5 ? platform::LoadPicture(args[5]) : platform::ResourcePicture("flower.bmp");
    if (!picture || picture->isNull()) {
        std::fprintf(stderr, "floor_replay: no picture\n");
        return 1;
    }
    Kernel kernel(platform::testing::Access::data(*picture)->image);
    // The kernel keeps the sizes it met first, as the program's did: it meets
    // the ticks before the replayed ones in the same order, untimed.
    std::vector<std::uint32_t> scratch;
    for (const Tick& tick : std::span(ticks).first(static_cast<std::size_t>(first))) {
        for (const Request& r : tick) {
            if (r.kind != Request::Scaled)
                continue;
            scratch.resize(std::max(scratch.size(), static_cast<std::size_t>(r.w) * static_cast<std::size_t>(r.h)));
            kernel.write(QRect(r.x - r.a, r.y - r.b, r.w, r.h), QSize(r.c, r.d), scratch.data(), r.w);
        }
    }
    scratch = {};
    // The server meets the cycle before the replayed ticks too, unmeasured: what a
    // server does once, on a client's first requests of a kind, the saver did long before.
    const std::size_t warming = std::min<std::size_t>(static_cast<std::size_t>(first), 31);
    const auto warmingTicks = std::span<const Tick>(ticks).subspan(static_cast<std::size_t>(first) - warming, warming);
    const auto replayed =
        std::span<const Tick>(ticks).subspan(static_cast<std::size_t>(first), static_cast<std::size_t>(count));

    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "floor_replay: no display\n");
        return 1;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    // Cursor hiding needs version 4 of the extension, said before the request.
    xcb_xfixes_query_version_reply_t* fixes =
        xcb_xfixes_query_version_reply(connection, xcb_xfixes_query_version(connection, 4, 0), nullptr);
    const bool hidden = fixes && fixes->major_version >= 4;
    std::free(fixes);
    if (!hidden) {
        std::fprintf(stderr, "floor_replay: the server cannot hide the pointer\n");
        return 1;
    }
    xcb_xfixes_hide_cursor(connection, screen->root);
    const xcb_window_t window = xcb_generate_id(connection);
    const std::uint32_t windowValues[] = {screen->black_pixel, 1, XCB_EVENT_MASK_EXPOSURE};
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, screen->width_in_pixels,
                      screen->height_in_pixels, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, windowValues);
    xcb_map_window(connection, window);
    xcb_flush(connection);
    while (xcb_generic_event_t* event = xcb_wait_for_event(connection)) {
        const bool exposed = (event->response_type & 0x7F) == XCB_EXPOSE;
        std::free(event);
        if (exposed)
            break;
    }
    const xcb_gcontext_t gc = xcb_generate_id(connection);
    const std::uint32_t gcValues[] = {0};
    xcb_create_gc(connection, gc, window, XCB_GC_GRAPHICS_EXPOSURES, gcValues);

    // One segment holds every put of a tick side by side: the server may still
    // read one while the next is written. The picture's pixels pass through it
    // once on their way to the pixmap below.
    const QImage& image = kernel.image();
    std::size_t segmentPixels = static_cast<std::size_t>(image.width()) * static_cast<std::size_t>(image.height());
    for (const Tick& tick : std::span<const Tick>(warmingTicks.data(), warming + replayed.size())) {
        std::size_t sum = 0;
        for (const Request& r : tick) {
            if (r.kind == Request::Scaled)
                sum += static_cast<std::size_t>(r.w) * static_cast<std::size_t>(r.h);
        }
        segmentPixels = std::max(segmentPixels, sum);
    }
    const int shmId = shmget(IPC_PRIVATE, segmentPixels * 4, IPC_CREAT | 0600);
    auto* pixels = static_cast<std::uint32_t*>(shmat(shmId, nullptr, 0));
    const xcb_shm_seg_t segment = xcb_generate_id(connection);
    xcb_shm_attach(connection, segment, static_cast<std::uint32_t>(shmId), 0);

    // A picture shown at its own size only moves: a plain client keeps it in the
    // server once and copies it where it now is, the whole of it in one request.
    const xcb_pixmap_t kept = xcb_generate_id(connection);
    const auto keptWidth = static_cast<std::uint16_t>(image.width());
    const auto keptHeight = static_cast<std::uint16_t>(image.height());
    xcb_create_pixmap(connection, screen->root_depth, kept, window, keptWidth, keptHeight);
    kernel.copyUnscaled(image.rect(), pixels, image.width());
    xcb_shm_put_image(connection, kept, gc, keptWidth, keptHeight, 0, 0, keptWidth, keptHeight, 0, 0,
                      screen->root_depth, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, segment, 0);
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    shmctl(shmId, IPC_RMID, nullptr);

    std::uint32_t foreground = 0;
    bool foregroundSet = false;
    QRegion fills;
    // What one colour fills in a row goes in one request, overlaps merged, as the saver sends it.
    auto sendFills = [&] {
        std::vector<xcb_rectangle_t> rectangles;
        for (const QRect& r : fills) {
            rectangles.push_back({static_cast<std::int16_t>(r.x()), static_cast<std::int16_t>(r.y()),
                                  static_cast<std::uint16_t>(r.width()), static_cast<std::uint16_t>(r.height())});
        }
        if (!rectangles.empty()) {
            xcb_poly_fill_rectangle(connection, window, gc, static_cast<std::uint32_t>(rectangles.size()),
                                    rectangles.data());
        }
        fills = QRegion();
    };
    double kernelMs = 0;
    auto send = [&](const Tick& tick) {
        std::size_t offset = 0;
        // Where the unscaled picture is now: what it was copied to and what came fresh.
        QRect moved;
        for (const Request& r : tick) {
            if (r.kind == Request::Copy)
                moved |= QRect(r.a, r.b, r.w, r.h);
            else if (r.kind == Request::Put)
                moved |= QRect(r.x, r.y, r.w, r.h);
        }
        if (!moved.isEmpty()) {
            xcb_copy_area(connection, kept, window, gc, 0, 0, static_cast<std::int16_t>(moved.x()),
                          static_cast<std::int16_t>(moved.y()),
                          static_cast<std::uint16_t>(std::min(moved.width(), int(keptWidth))),
                          static_cast<std::uint16_t>(std::min(moved.height(), int(keptHeight))));
        }
        for (const Request& r : tick) {
            if (r.kind != Request::Fill)
                sendFills();
            switch (r.kind) {
            case Request::Copy:
            case Request::Put:
                break;
            case Request::Fill: {
                const std::uint32_t pixel = serverPixel(r.color);
                if (!foregroundSet || pixel != foreground) {
                    sendFills();
                    const std::uint32_t values[] = {pixel};
                    xcb_change_gc(connection, gc, XCB_GC_FOREGROUND, values);
                    foreground = pixel;
                    foregroundSet = true;
                }
                fills += QRect(r.x, r.y, r.w, r.h);
                break;
            }
            case Request::Scaled: {
                std::uint32_t* target = pixels + offset;
                const double before = threadMs();
                kernel.write(QRect(r.x - r.a, r.y - r.b, r.w, r.h), QSize(r.c, r.d), target, r.w);
                kernelMs += threadMs() - before;
                xcb_shm_put_image(connection, window, gc, static_cast<std::uint16_t>(r.w),
                                  static_cast<std::uint16_t>(r.h), 0, 0, static_cast<std::uint16_t>(r.w),
                                  static_cast<std::uint16_t>(r.h), static_cast<std::int16_t>(r.x),
                                  static_cast<std::int16_t>(r.y), screen->root_depth, XCB_IMAGE_FORMAT_Z_PIXMAP, 0,
                                  segment, static_cast<std::uint32_t>(offset * 4));
                offset += static_cast<std::size_t>(r.w) * static_cast<std::size_t>(r.h);
                break;
            }
            }
        }
        sendFills();
        // Done before the segment is written again; without a put, nothing waits.
        if (offset > 0)
            std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
        else
            xcb_flush(connection);
    };
    for (const Tick& tick : warmingTicks)
        send(tick);
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    kernelMs = 0;

    std::printf("replaying\n");
    std::fflush(stdout);
    awaitLine(wait);
    const double clientStart = processMs();
    timespec due{};
    clock_gettime(CLOCK_MONOTONIC, &due);
    for (const Tick& tick : replayed) {
        due.tv_nsec += static_cast<long>(interval) * 1'000'000;
        while (due.tv_nsec >= 1'000'000'000) {
            due.tv_nsec -= 1'000'000'000;
            ++due.tv_sec;
        }
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr);
        send(tick);
    }
    // The server is through with the last tick before its CPU time is read.
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    const double clientMs = processMs() - clientStart;
    const auto replayedTicks = static_cast<double>(replayed.size());
    std::printf("replayed %zu ticks, kernel %.4f ms a tick, client %.4f ms a tick\n", replayed.size(),
                kernelMs / replayedTicks, clientMs / replayedTicks);
    std::fflush(stdout);
    // Its window's end uncovers the screen, which the server repaints: not part of the floor.
    awaitLine(wait);
    xcb_free_pixmap(connection, kept);
    xcb_shm_detach(connection, segment);
    shmdt(pixels);
    xcb_disconnect(connection);
    return 0;
}
