"""Another program's popup that wants to be seen: an override-redirect window that
raises itself, as notifications and some tool windows do.

    self_raiser.py DISPLAY every|often|covered X Y WIDTH HEIGHT

"every" raises it once a second, "often" every 50 ms; "covered" raises it whenever
another window covers it or is restacked. It prints its window id once mapped. A line "stop"
on standard input stops the raising and prints how often it raised itself
("every", "often"), or how often it was covered and how often another window was
restacked ("covered"); end of input ends it."""

import select
import sys
import time

from Xlib import X, display as xdisplay

MAGENTA = 0xFF00FF


def main():
    name, mode = sys.argv[1], sys.argv[2]
    x, y, width, height = (int(value) for value in sys.argv[3:7])
    dpy = xdisplay.Display(name)
    root = dpy.screen().root
    window = root.create_window(x, y, width, height, 0, X.CopyFromParent, X.InputOutput, X.CopyFromParent,
                                background_pixel=MAGENTA, override_redirect=True,
                                event_mask=X.VisibilityChangeMask)
    if mode == "covered":
        root.change_attributes(event_mask=X.SubstructureNotifyMask)
    window.map()
    dpy.sync()
    print(window.id, flush=True)

    raising, count, restacks = True, 0, 0
    period = {"every": 1, "often": 0.05}.get(mode)
    next_raise = time.monotonic() + 1

    def raise_window():
        window.configure(stack_mode=X.Above)
        dpy.flush()

    while True:
        while dpy.pending_events():
            event = dpy.next_event()
            if not raising or mode != "covered":
                continue
            covered = event.type == X.VisibilityNotify and event.state != X.VisibilityUnobscured
            restacked = event.type == X.ConfigureNotify and event.window.id != window.id
            count += covered
            restacks += restacked
            if covered or restacked:
                raise_window()
        if period and raising and time.monotonic() >= next_raise:
            raise_window()
            count += 1
            next_raise += period
        timeout = max(next_raise - time.monotonic(), 0) if period and raising else None
        ready, _, _ = select.select([sys.stdin, dpy.fileno()], [], [], timeout)
        if sys.stdin in ready:
            line = sys.stdin.readline()
            if not line:
                return
            if line.strip() == "stop" and raising:
                raising = False
                print(count, *([restacks] if mode == "covered" else []), flush=True)


if __name__ == "__main__":
    sys.exit(main())
