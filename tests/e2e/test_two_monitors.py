"""A saver run on a desktop of two real monitors (the X.Org dummy driver), with
the primary monitor left and right of the other: the splash opens at its place
on the primary, the picture is centred on the primary, the other monitor is
covered in the saver's black, and a key ends the run."""

import os
import sys
import tempfile
import unittest
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.dirname(__file__))
from xorg_dummy import XorgDummy  # noqa: E402
from vortisk_e2e import GREEN, PICTURE, Run, WindowManager, one_colour_bitmap, wait_until  # noqa: E402

PRIMARY = (800, 600)
OTHER = (640, 480)
LAYOUTS = {
    # (output, width, height, x, y, primary)
    "primary left": (("DUMMY0", *PRIMARY, 0, 0, True), ("DUMMY1", *OTHER, PRIMARY[0], 0, False)),
    "primary right": (("DUMMY1", *OTHER, 0, 0, False), ("DUMMY0", *PRIMARY, OTHER[0], 0, True)),
}
GREY = 0x808080
BLACK = (0, 0, 0)


def monitor_rects(layout):
    primary = next((x, y, w, h) for _, w, h, x, y, p in LAYOUTS[layout] if p)
    other = next((x, y, w, h) for _, w, h, x, y, p in LAYOUTS[layout] if not p)
    return primary, other


def colours(server, box):
    x, y, w, h = box
    return {pixel for row in server.pixels(x, y, w, h) for pixel in row}


def green_box(server, box):
    """The bounding box of the pure green pixels inside box, in screen coordinates."""
    x0, y0, w, h = box
    found = [(x0 + x, y0 + y) for y, row in enumerate(server.pixels(x0, y0, w, h))
             for x, pixel in enumerate(row) if pixel == (GREEN[2], GREEN[1], GREEN[0])]
    if not found:
        return None
    xs, ys = [p[0] for p in found], [p[1] for p in found]
    return (min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1)


def run_layout(layout, window_manager):
    server = XorgDummy(LAYOUTS[layout])
    wm = None
    config = tempfile.mkdtemp(prefix="vortisk-e2e-")
    run = None
    try:
        # A grey desktop, so that what the saver leaves uncovered shows.
        server.root.change_attributes(background_pixel=GREY)
        server.root.clear_area(0, 0, 0, 0)
        server.display.sync()
        if window_manager:
            wm = WindowManager(server)
        primary, other = monitor_rects(layout)
        picture = os.path.join(config, "green.bmp")
        one_colour_bitmap(picture, *PICTURE)
        with open(os.path.join(config, "vortisk.ini"), "w") as ini:
            ini.write("[Screensaver.vortisk]\nfile=%s\nspeed=30000\n" % picture)
        server.xdotool("mousemove", str(primary[0] + 5), str(primary[1] + 5))
        run = Run(server, ["/s"], config_home=config)
        run.own_dirs.append(config)
        splash = (primary[0] + 73, primary[1] + 101, 448, 282)
        result = {"splash": wait_until(lambda: splash in server.top_windows(), 15)}
        # Both windows of the saver: one over each monitor.
        result["windows"] = wait_until(lambda: {primary, other} <= set(server.top_windows()), 20)
        result["picture"] = None
        if wait_until(lambda: green_box(server, primary) is not None, 5):
            result["picture"] = green_box(server, primary)
        result["other monitor"] = colours(server, other)
        server.xdotool("key", "a")
        result["code"] = run.wait(5)
        result["output"] = run.close()
        run = None
        result["after"] = colours(server, other)
        return result
    finally:
        if run:
            run.close()
        if wm:
            wm.close()
        server.close()


CASES = {
    "primary left": ("primary left", False),
    "primary right": ("primary right", False),
    "primary right, openbox": ("primary right", True),
}


class TwoMonitorsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with ThreadPoolExecutor(len(CASES)) as pool:
            futures = {name: pool.submit(run_layout, *case) for name, case in CASES.items()}
            cls.results = {name: future.result() for name, future in futures.items()}

    def test_the_picture_is_centred_on_the_primary_and_the_other_monitor_covered(self):
        for name, (layout, _) in CASES.items():
            with self.subTest(name):
                seen = self.results[name]
                primary, other = monitor_rects(layout)
                self.assertTrue(seen["splash"], "the splash did not open at its place on the primary")
                self.assertTrue(seen["windows"], "the toolkit did not see both monitors")
                self.assertEqual(seen["picture"], (primary[0] + (primary[2] - PICTURE[0]) // 2,
                                                   primary[1] + (primary[3] - PICTURE[1]) // 2, *PICTURE))
                self.assertEqual(seen["other monitor"], {BLACK})
                self.assertEqual(seen["code"], 0)
                self.assertEqual(seen["output"], (b"", b""))
                # The desktop comes back on the other monitor.
                self.assertEqual(seen["after"], {(0x80, 0x80, 0x80)})


if __name__ == "__main__":
    unittest.main()
