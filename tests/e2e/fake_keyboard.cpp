// Keys for the end-to-end tests on KWin, typed as on a keyboard: KWin has no virtual keyboard
// for wtype, but takes keys through its fake input.
// Usage: fake_keyboard LETTERS   (a to z, each pressed and released in turn)
#include "kde-fake-input-client.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <linux/input-event-codes.h>
#include <wayland-client.h>

static struct org_kde_kwin_fake_input* input;

static void global(void*, struct wl_registry* registry, uint32_t name, const char* interface, uint32_t version)
{
    if (strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 4)
        input = static_cast<org_kde_kwin_fake_input*>(
            wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4));
}

static void global_remove(void*, struct wl_registry*, uint32_t) {}

static const struct wl_registry_listener registry_listener = {global, global_remove};

static void pause_ms(long ms)
{
    struct timespec ts = {ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&ts, NULL);
}

// The kernel's codes of the letters, in the order of the alphabet.
static const uint32_t letters[] = {KEY_A, KEY_B, KEY_C, KEY_D, KEY_E, KEY_F, KEY_G, KEY_H, KEY_I,
                                   KEY_J, KEY_K, KEY_L, KEY_M, KEY_N, KEY_O, KEY_P, KEY_Q, KEY_R,
                                   KEY_S, KEY_T, KEY_U, KEY_V, KEY_W, KEY_X, KEY_Y, KEY_Z};

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s LETTERS\n", argv[0]);
        return 2;
    }
    for (const char* c = argv[1]; *c; ++c) {
        if (*c < 'a' || *c > 'z') {
            fprintf(stderr, "not a letter: %c\n", *c);
            return 2;
        }
    }
    struct wl_display* display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "no Wayland display\n");
        return 1;
    }
    struct wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, NULL);
    wl_display_roundtrip(display);
    if (!input) {
        fprintf(stderr, "the compositor offers no fake input\n");
        return 1;
    }
    org_kde_kwin_fake_input_authenticate(input, "vortisk end-to-end tests", "typing the test's keys");
    for (const char* c = argv[1]; *c; ++c) {
        const uint32_t key = letters[*c - 'a'];
        org_kde_kwin_fake_input_keyboard_key(input, key, WL_KEYBOARD_KEY_STATE_PRESSED);
        wl_display_roundtrip(display);
        org_kde_kwin_fake_input_keyboard_key(input, key, WL_KEYBOARD_KEY_STATE_RELEASED);
        wl_display_roundtrip(display);
        pause_ms(100);
    }
    org_kde_kwin_fake_input_destroy(input);
    wl_registry_destroy(registry);
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return 0;
}
