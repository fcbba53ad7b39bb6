"""vortisk-hack on a display of two X screens, and with a host window
variable that names no window: it draws on the screen DISPLAY names, refuses
a window on the other screen in one line, and says when it ignores the
host's variable, drawing where it would without it."""

import os
import subprocess
import sys
import unittest

from Xlib import X

sys.path.insert(0, os.path.dirname(__file__))
from vortisk_e2e import Run, XServer, wait_until  # noqa: E402

WIDTH, HEIGHT = 640, 480
GREY = 0x808080


class TwoScreens(XServer):
    """An Xvfb with two X screens, both roots plain grey."""

    def __init__(self):
        self.fbdir = None
        size = f"{WIDTH}x{HEIGHT}x24"
        self._start(["Xvfb", "-screen", "0", size, "-screen", "1", size, "-nolisten", "tcp", "-dpi", "96"], "Xvfb")
        self.roots = [self.display.screen(number).root for number in (0, 1)]
        for root in self.roots:
            root.change_attributes(background_pixel=GREY)
            root.clear_area(0, 0, WIDTH, HEIGHT)
        self.display.sync()

    def screen_pixels(self, number):
        image = self.roots[number].get_image(0, 0, WIDTH, HEIGHT, X.ZPixmap, 0xFFFFFFFF)
        return image.data

    def windows_on(self, number):
        return [child for child in self.roots[number].query_tree().children
                if child.get_attributes().map_state == X.IsViewable]


class HackScreensTest(unittest.TestCase):
    def setUp(self):
        self.server = TwoScreens()
        self.addCleanup(self.server.close)
        self.plain = [self.server.screen_pixels(number) for number in (0, 1)]

    def hack(self, args, screen=0, host_window=None):
        environment = {"DBUS_SESSION_BUS_ADDRESS": "disabled:", "XSCREENSAVER_WINDOW": host_window}
        run = Run(self.server, args, program=os.environ["VORTISK_HACK"], environment=environment,
                  display_env={"DISPLAY": f"{self.server.name}.{screen}"})
        self.addCleanup(run.close)
        return run

    def drawn_on(self, number):
        return self.server.screen_pixels(number) != self.plain[number]

    def test_root_window_of_the_other_screen_refused_in_one_line(self):
        other_root = self.server.roots[1].id
        run = self.hack(["-window-id", hex(other_root)])
        self.assertEqual(run.wait(10), 1, "vortisk-hack went on drawing")
        out, err = run.close()
        self.assertEqual(out, b"")
        lines = err.splitlines()
        self.assertEqual(len(lines), 1, err)
        self.assertIn(b"0x%x lies on X screen 1" % other_root, lines[0])
        self.assertEqual(self.server.windows_on(0), [])
        self.assertFalse(self.drawn_on(0) or self.drawn_on(1))

    def test_root_of_the_screen_display_names_drawn_on(self):
        run = self.hack(["-root"], screen=1)
        self.assertTrue(wait_until(lambda: self.drawn_on(1), 15), "nothing drawn on screen 1")
        self.assertTrue(run.running())
        self.assertFalse(self.drawn_on(0), "screen 0 drawn on")
        self.assertEqual(self.server.windows_on(0), [])

    def test_host_window_naming_no_window_said_and_own_window_drawn(self):
        for value in ("junk", "", "0"):
            with self.subTest(XSCREENSAVER_WINDOW=value):
                run = self.hack([], host_window=value)
                self.assertTrue(wait_until(lambda: len(self.server.windows_on(0)) == 1, 15),
                                "no window of its own")
                self.assertTrue(run.running())
                out, err = run.close()
                said = [line for line in err.splitlines() if line.startswith(b"vortisk-hack:")]
                self.assertEqual(said, [b'vortisk-hack: XSCREENSAVER_WINDOW="%s" names no window: ignored, '
                                        b"drawing in a window of its own" % value.encode()], err)
                self.assertTrue(wait_until(lambda: self.server.windows_on(0) == [], 5))


if __name__ == "__main__":
    unittest.main()
