"""A small X client of the tests' own, as plain as a desktop program can be: one
window of one colour, which takes the keyboard focus the window manager gives it
and prints each key it receives on a line of its own, with the key's name.

Usage: typist.py NAME COLOUR X Y WIDTH HEIGHT   (COLOUR as 0xRRGGBB)"""

import sys

from Xlib import X, XK, Xutil, display as xdisplay


def main():
    name, colour = sys.argv[1], int(sys.argv[2], 16)
    x, y, width, height = (int(value) for value in sys.argv[3:7])
    connection = xdisplay.Display()
    screen = connection.screen()
    window = screen.root.create_window(
        x, y, width, height, 0, screen.root_depth, background_pixel=colour,
        event_mask=X.KeyPressMask | X.StructureNotifyMask)
    window.set_wm_name(name)
    window.set_wm_class(name, "Typist")
    window.set_wm_hints(flags=Xutil.InputHint, input=1)
    window.set_wm_normal_hints(flags=Xutil.USPosition | Xutil.USSize, x=x, y=y, width=width, height=height)
    window.set_wm_protocols([connection.intern_atom("WM_DELETE_WINDOW")])
    window.map()
    connection.flush()
    print("window 0x%x" % window.id, flush=True)
    while True:
        event = connection.next_event()
        if event.type == X.KeyPress:
            keysym = connection.keycode_to_keysym(event.detail, 0)
            print("key", XK.keysym_to_string(keysym) or hex(keysym), flush=True)
        elif event.type == X.ClientMessage:
            return


if __name__ == "__main__":
    main()
