// Keys for the end-to-end tests on KWin, typed as on a keyboard: KWin has no virtual keyboard
// for wtype, but takes keys through its fake input.
// Usage: fake_keyboard KEYS...   each a word of letters, digits and dots typed in turn, a named
// key (Tab, Return), one held with modifiers (alt+s, ctrl+a), or a move of the pointer by so
// many pixels (move=1,0).
#include "kde-fake-input-client.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <linux/input-event-codes.h>
#include <string>
#include <vector>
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

// The kernel's codes of the letters, in the order of the alphabet, and of the digits.
static const uint32_t letters[] = {KEY_A, KEY_B, KEY_C, KEY_D, KEY_E, KEY_F, KEY_G, KEY_H, KEY_I,
                                   KEY_J, KEY_K, KEY_L, KEY_M, KEY_N, KEY_O, KEY_P, KEY_Q, KEY_R,
                                   KEY_S, KEY_T, KEY_U, KEY_V, KEY_W, KEY_X, KEY_Y, KEY_Z};
static const uint32_t digits[] = {KEY_0, KEY_1, KEY_2, KEY_3, KEY_4, KEY_5, KEY_6, KEY_7, KEY_8, KEY_9};

static uint32_t code_of(char c)
{
    if (c >= 'a' && c <= 'z')
        return letters[c - 'a'];
    if (c >= '0' && c <= '9')
        return digits[c - '0'];
    return c == '.' ? KEY_DOT : 0;
}

// A key with the modifiers held while it is pressed; empty when the key is unknown.
static std::vector<uint32_t> chord_of(const std::string& text)
{
    std::vector<uint32_t> chord;
    std::string rest = text;
    for (std::size_t plus; (plus = rest.find('+')) != std::string::npos; rest = rest.substr(plus + 1)) {
        const std::string modifier = rest.substr(0, plus);
        if (modifier == "alt")
            chord.push_back(KEY_LEFTALT);
        else if (modifier == "ctrl")
            chord.push_back(KEY_LEFTCTRL);
        else if (modifier == "shift")
            chord.push_back(KEY_LEFTSHIFT);
        else
            return {};
    }
    if (rest == "Tab")
        chord.push_back(KEY_TAB);
    else if (rest == "Return")
        chord.push_back(KEY_ENTER);
    else if (rest.size() == 1 && code_of(rest[0]))
        chord.push_back(code_of(rest[0]));
    else
        return {};
    return chord;
}

static void send(struct wl_display* display, uint32_t key, uint32_t state)
{
    org_kde_kwin_fake_input_keyboard_key(input, key, state);
    wl_display_roundtrip(display);
}

int main(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: %s KEYS...\n", argv[0]);
        return 2;
    }
    // Each argument as the chords it types in turn, or a move.
    struct Step {
        std::vector<uint32_t> chord;
        double dx = 0, dy = 0;
    };
    std::vector<Step> steps;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        double dx = 0, dy = 0;
        if (std::sscanf(argv[i], "move=%lf,%lf", &dx, &dy) == 2) {
            steps.push_back({{}, dx, dy});
            continue;
        }
        const bool typed = word.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789.") == std::string::npos;
        if (typed) {
            for (char c : word)
                steps.push_back({{code_of(c)}});
        } else if (std::vector<uint32_t> chord = chord_of(word); !chord.empty()) {
            steps.push_back({chord});
        } else {
            fprintf(stderr, "not a key: %s\n", argv[i]);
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
    for (const auto& step : steps) {
        if (step.chord.empty()) {
            org_kde_kwin_fake_input_pointer_motion(input, wl_fixed_from_double(step.dx), wl_fixed_from_double(step.dy));
            wl_display_roundtrip(display);
        }
        for (uint32_t key : step.chord)
            send(display, key, WL_KEYBOARD_KEY_STATE_PRESSED);
        for (auto key = step.chord.rbegin(); key != step.chord.rend(); ++key)
            send(display, *key, WL_KEYBOARD_KEY_STATE_RELEASED);
        pause_ms(100);
    }
    org_kde_kwin_fake_input_destroy(input);
    wl_registry_destroy(registry);
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return 0;
}
