// Another program's overlay for the end-to-end tests: a layer-shell surface over the whole
// first output in the overlay layer that asks for no keyboard, as an on-screen display or a
// screenshot tool's overlay does. It writes a line on standard output once it shows, and
// whenever the pointer comes, moves over it or goes ("shown", "pointer", "motion", "left",
// each with the monotonic clock's seconds): only the topmost surface under the pointer hears
// of it.
// Usage: overlay_surface
#include <wayland-client.h>
// The layer shell names an argument `namespace`, which C++ reserves.
#define namespace surface_namespace
#include "wlr-layer-shell-client.h"
#undef namespace

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <sys/mman.h>
#include <unistd.h>

// The first four stay null until the registry announces them, which is how main tells that
// something is lacking; surface is made in main before configure can use it.
static struct wl_compositor* compositor;
static struct wl_shm* shm;
static struct wl_seat* seat;
static struct zwlr_layer_shell_v1* layer_shell;
static struct wl_surface* surface;
static bool shown;

static void global(void*, struct wl_registry* registry, uint32_t name, const char* interface, uint32_t)
{
    // Everything is bound at version 1, so only the requests and events of that version may be
    // used below. With several seats the first one announced is kept.
    if (strcmp(interface, wl_compositor_interface.name) == 0)
        compositor = static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 1));
    else if (strcmp(interface, wl_shm_interface.name) == 0)
        shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    else if (strcmp(interface, wl_seat_interface.name) == 0 && !seat)
        seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0)
        layer_shell =
            static_cast<zwlr_layer_shell_v1*>(wl_registry_bind(registry, name, &zwlr_layer_shell_v1_interface, 1));
}

static void global_remove(void*, struct wl_registry*, uint32_t) {}

static const struct wl_registry_listener registry_listener = {global, global_remove};

// One red buffer of the size the compositor chose.
static void say(const char* what)
{
    // The monotonic clock does not jump when the time of day is set and is the same for all
    // processes, so a test can compare these times with its own.
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    printf("%s %.3f\n", what, static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9);
    // Standard output is buffered in blocks when it goes to a pipe; without the flush a waiting
    // test would not see the line in time.
    fflush(stdout);
}

// Shares memory with the compositor through an anonymous file, four bytes a pixel: 1920 by 1080
// takes 8294400 bytes. Gives null when the memory cannot be had, also for a zero size, which mmap
// refuses.
static struct wl_buffer* red_buffer(uint32_t width, uint32_t height)
{
    const size_t size = static_cast<size_t>(width) * height * 4;
    const int fd = memfd_create("overlay", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(size)) < 0)
        return nullptr;
    void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory == MAP_FAILED)
        return nullptr;
    auto* pixels = static_cast<uint32_t*>(memory);
    for (size_t i = 0; i < size / 4; ++i)
        pixels[i] = 0xffff0000;
    // The pixels live in the file, not in this mapping, so they outlast it.
    munmap(memory, size);
    struct wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<int32_t>(size));
    struct wl_buffer* buffer =
        wl_shm_pool_create_buffer(pool, 0, static_cast<int32_t>(width), static_cast<int32_t>(height),
                                  static_cast<int32_t>(width * 4), WL_SHM_FORMAT_XRGB8888);
    // The buffer keeps the pool's memory alive, and the descriptor was duplicated when the request
    // was queued, so both can go now.
    wl_shm_pool_destroy(pool);
    close(fd);
    return buffer;
}

// Draws once, on the first size that yields a buffer; shown stays false after a failure, so a
// later configure tries again. Later sizes are only acknowledged.
static void configure(void*, struct zwlr_layer_surface_v1* layer, uint32_t serial, uint32_t width, uint32_t height)
{
    // Has to come before the commit that answers this configure; a buffer committed before the
    // first acknowledgement is a protocol error.
    zwlr_layer_surface_v1_ack_configure(layer, serial);
    if (shown)
        return;
    struct wl_buffer* buffer = red_buffer(width, height);
    if (!buffer)
        return;
    wl_surface_attach(surface, buffer, 0, 0);
    // Tells the compositor which part changed; undamaged areas need not be redrawn.
    wl_surface_damage(surface, 0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height));
    wl_surface_commit(surface);
    shown = true;
    say("shown");
}

static void closed(void*, struct zwlr_layer_surface_v1*) {}

static const struct zwlr_layer_surface_v1_listener layer_listener = {configure, closed};

static void enter(void*, struct wl_pointer*, uint32_t, struct wl_surface*, wl_fixed_t, wl_fixed_t)
{
    say("pointer");
}

static void leave(void*, struct wl_pointer*, uint32_t, struct wl_surface*)
{
    say("left");
}

static void motion(void*, struct wl_pointer*, uint32_t, wl_fixed_t, wl_fixed_t)
{
    say("motion");
}
// Empty but needed: libwayland aborts the program when an event arrives whose listener entry is
// null.
static void button(void*, struct wl_pointer*, uint32_t, uint32_t, uint32_t, uint32_t) {}
static void axis(void*, struct wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {}

// Version 1 of the seat: its later events never come.
static struct wl_pointer_listener pointer_listener;

int main()
{
    struct wl_display* display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "no Wayland display\n");
        return 1;
    }
    struct wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, NULL);
    // Waits until the registry's announcements have been handled; before that the check below
    // would find only nulls.
    wl_display_roundtrip(display);
    if (!compositor || !shm || !seat || !layer_shell) {
        fprintf(stderr, "the compositor lacks what an overlay needs\n");
        return 1;
    }
    // The entries not set here stay null, which holds only while the seat is bound at version 1: a
    // higher version would send events such as frame.
    pointer_listener.enter = enter;
    pointer_listener.leave = leave;
    pointer_listener.motion = motion;
    pointer_listener.button = button;
    pointer_listener.axis = axis;
    wl_pointer_add_listener(wl_seat_get_pointer(seat), &pointer_listener, NULL);
    surface = wl_compositor_create_surface(compositor);
    struct zwlr_layer_surface_v1* layer = zwlr_layer_shell_v1_get_layer_surface(
        layer_shell, surface, NULL, ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, "test-overlay");
    zwlr_layer_surface_v1_add_listener(layer, &layer_listener, NULL);
    // No size is requested, which the protocol allows only with opposite edges anchored; the
    // compositor then picks the full width and height and sends them to configure.
    zwlr_layer_surface_v1_set_anchor(layer,
                                     ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM
                                         | ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
    // With -1 the surface also stretches under or over panels that reserve space, instead of being
    // moved out of their way.
    zwlr_layer_surface_v1_set_exclusive_zone(layer, -1);
    zwlr_layer_surface_v1_set_keyboard_interactivity(layer, 0);
    // This first commit carries no buffer on purpose: it asks for the configure event, and only
    // then may one be attached.
    wl_surface_commit(surface);
    // Sends the queued requests and runs the listeners until the connection fails, so the overlay
    // stays up until the process or the compositor is stopped.
    while (wl_display_dispatch(display) >= 0) {
    }
    return 0;
}
