// The floor of a saver run: replays on the X server what a run's ticks changed
// (bench/saver_bench.py has the program write it with VORTISK_CHANGE_RECORD)
// with the least requests a plain client needs for them: copies inside the
// server, shared-memory puts of pixels written fresh, fills. Scaled pixels are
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
// ends, "replayed N ticks, kernel K ms a tick, client C ms a tick".

#include "platform/Picture.h"
#include "platform/qt/PictureData.h"
#include "platform/qt/ScaledPictureCache.h"
#include "platform/qt/SmoothScaler.h"
#include "support/ToolkitAccess.h"

#include <QCoreApplication>
#include <QImage>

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
#include <fstream>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Request {
    enum Kind { Copy, Put, Scaled, Fill } kind;
    int x, y, w, h;
    int a = 0, b = 0, c = 0, d = 0; // copy: destination; scaled: the picture's rectangle
    std::uint32_t color = 0;
};

using Tick = std::vector<Request>;

std::vector<Tick> readTicks(const char* path, int interval)
{
    std::ifstream in(path);
    std::vector<Tick> ticks;
    bool ours = false;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "tick") {
            int ms = 0;
            words >> ms;
            ours = ms == interval;
            if (ours)
                ticks.emplace_back();
            continue;
        }
        if (!ours)
            continue;
        Request r{Request::Put, 0, 0, 0, 0};
        words >> r.x >> r.y >> r.w >> r.h;
        if (kind == "copy") {
            r.kind = Request::Copy;
            words >> r.a >> r.b;
        } else if (kind == "put") {
            r.kind = Request::Put;
        } else if (kind == "scaled") {
            r.kind = Request::Scaled;
            words >> r.a >> r.b >> r.c >> r.d;
        } else if (kind == "fill") {
            r.kind = Request::Fill;
            words >> r.color;
        } else {
            continue;
        }
        if (r.w > 0 && r.h > 0)
            ticks.back().push_back(r);
    }
    return ticks;
}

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
    std::vector<Tick> ticks = readTicks(args[1], interval);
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
    ticks.erase(ticks.begin() + first + count, ticks.end());
    ticks.erase(ticks.begin(), ticks.begin() + first);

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
    // read one while the next is written.
    std::size_t segmentPixels = 1;
    for (const Tick& tick : ticks) {
        std::size_t sum = 0;
        for (const Request& r : tick) {
            if (r.kind == Request::Put || r.kind == Request::Scaled)
                sum += static_cast<std::size_t>(r.w) * static_cast<std::size_t>(r.h);
        }
        segmentPixels = std::max(segmentPixels, sum);
    }
    const int shmId = shmget(IPC_PRIVATE, segmentPixels * 4, IPC_CREAT | 0600);
    auto* pixels = static_cast<std::uint32_t*>(shmat(shmId, nullptr, 0));
    const xcb_shm_seg_t segment = xcb_generate_id(connection);
    xcb_shm_attach(connection, segment, static_cast<std::uint32_t>(shmId), 0);
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    shmctl(shmId, IPC_RMID, nullptr);

    std::printf("replaying\n");
    std::fflush(stdout);
    if (wait) {
        for (int c = std::getchar(); c != EOF && c != '\n';)
            c = std::getchar();
    }
    double kernelMs = 0;
    const double clientStart = processMs();
    timespec due{};
    clock_gettime(CLOCK_MONOTONIC, &due);
    for (const Tick& tick : ticks) {
        due.tv_nsec += static_cast<long>(interval) * 1'000'000;
        while (due.tv_nsec >= 1'000'000'000) {
            due.tv_nsec -= 1'000'000'000;
            ++due.tv_sec;
        }
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr);
        std::size_t offset = 0;
        for (const Request& r : tick) {
            switch (r.kind) {
            case Request::Copy:
                xcb_copy_area(connection, window, window, gc, static_cast<std::int16_t>(r.x),
                              static_cast<std::int16_t>(r.y), static_cast<std::int16_t>(r.a),
                              static_cast<std::int16_t>(r.b), static_cast<std::uint16_t>(r.w),
                              static_cast<std::uint16_t>(r.h));
                break;
            case Request::Fill: {
                const std::uint32_t foreground[] = {serverPixel(r.color)};
                xcb_change_gc(connection, gc, XCB_GC_FOREGROUND, foreground);
                const xcb_rectangle_t rect{static_cast<std::int16_t>(r.x), static_cast<std::int16_t>(r.y),
                                           static_cast<std::uint16_t>(r.w), static_cast<std::uint16_t>(r.h)};
                xcb_poly_fill_rectangle(connection, window, gc, 1, &rect);
                break;
            }
            case Request::Put:
            case Request::Scaled: {
                std::uint32_t* target = pixels + offset;
                if (r.kind == Request::Scaled) {
                    const double before = threadMs();
                    kernel.write(QRect(r.x - r.a, r.y - r.b, r.w, r.h), QSize(r.c, r.d), target, r.w);
                    kernelMs += threadMs() - before;
                } else {
                    kernel.copyUnscaled(QRect(r.x, r.y, r.w, r.h), target, r.w);
                }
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
        // Done before the segment is written again; without a put, nothing waits.
        if (offset > 0)
            std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
        else
            xcb_flush(connection);
    }
    // The server is through with the last tick before its CPU time is read.
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    const double clientMs = processMs() - clientStart;
    const auto replayed = static_cast<double>(ticks.size());
    std::printf("replayed %zu ticks, kernel %.4f ms a tick, client %.4f ms a tick\n", ticks.size(), kernelMs / replayed,
                clientMs / replayed);
    std::fflush(stdout);
    xcb_shm_detach(connection, segment);
    shmdt(pixels);
    xcb_disconnect(connection);
    return 0;
}
