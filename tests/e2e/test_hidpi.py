"""A saver run on a scaled desktop, as GNOME on Xorg and other desktops set one
(Xft.dpi 144 or 192 in the server's resources), or as the user asks the toolkit
for it (QT_SCALE_FACTOR=2): the saver's windows cover each monitor to the pixel,
on one monitor and on two (the X.Org dummy driver, the primary right of the
other), and the built-in flower is centred on the primary, grown with the scale
as the splash is. vortisk-hack, started on the root as xscreensaver starts it,
centres the same flower."""

import os
import subprocess
import sys
import tempfile
import unittest
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.dirname(__file__))
# Where the built-in flower is read from for its expected place.
os.environ.setdefault("VORTISK_SOURCE", os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
from xorg_dummy import XorgDummy  # noqa: E402
from vortisk_e2e import (HEIGHT, SPLASH_AND_MARGIN, WIDTH, Run, XServer, colours_in, flower_box,  # noqa: E402
                         full_screen_home, wait_until)

FLOWER = (325, 311)  # the built-in picture's pixels, 15 twips each at 96 DPI
GREY = 0x808080
BLACK = (0, 0, 0)
# (output, width, height, x, y, primary): the primary right of the other, so that the
# desktop's corner is not the primary's.
TWO_MONITORS = (("DUMMY1", 800, 600, 0, 0, False), ("DUMMY0", 1024, 768, 800, 0, True))
CASES = {
    # name: (monitors or None for one Xvfb screen, Xft.dpi, QT_SCALE_FACTOR, scale)
    "one monitor at 144 dpi": (None, 144, None, 1.5),
    "one monitor at 192 dpi": (None, 192, None, 2),
    "one monitor, QT_SCALE_FACTOR=2": (None, None, "2", 2),
    "two monitors at 144 dpi": (TWO_MONITORS, 144, None, 1.5),
    "two monitors at 192 dpi": (TWO_MONITORS, 192, None, 2),
}
HACK_CASES = {"hack at 144 dpi": 144, "hack at 192 dpi": 192}


def monitor_rects(monitors):
    """The primary's rectangle, then the others'."""
    if monitors is None:
        return (0, 0, WIDTH, HEIGHT), []
    primary = [(x, y, w, h) for _, w, h, x, y, p in monitors if p]
    return primary[0], [(x, y, w, h) for _, w, h, x, y, p in monitors if not p]


def expected_flower(primary, scale):
    """The flower's bright green at home on the primary: its pixels grown by the scale,
    the picture centred as the saver centres it (within a pixel of rounding)."""
    left, top, width, height = full_screen_home(FLOWER)  # the green within the picture itself
    x = primary[0] + (primary[2] - FLOWER[0] * scale) / 2 + left * scale
    y = primary[1] + (primary[3] - FLOWER[1] * scale) / 2 + top * scale
    return (x, y, width * scale, height * scale)


def near(box, expected):
    return box is not None and all(abs(got - wanted) <= 1 for got, wanted in zip(box, expected))


def run_case(name):
    monitors, dpi, scale_factor, scale = CASES[name]
    server = XorgDummy(monitors) if monitors else XServer(WIDTH, HEIGHT)
    config = tempfile.mkdtemp(prefix="vortisk-e2e-")
    run = None
    try:
        # A grey desktop, so that what the saver leaves uncovered shows.
        server.root.change_attributes(background_pixel=GREY)
        server.root.clear_area(0, 0, 0, 0)
        server.display.sync()
        if dpi:
            subprocess.run(["xrdb", "-merge"], input=f"Xft.dpi: {dpi}\n".encode(),
                           env={**os.environ, "DISPLAY": server.name}, check=True)
        # A still picture: it stays at home while the case looks.
        with open(os.path.join(config, "vortisk.ini"), "w") as ini:
            ini.write("[Screensaver.vortisk]\nspeed=30000\n")
        primary, others = monitor_rects(monitors)
        server.xdotool("mousemove", str(primary[0] + 5), str(primary[1] + 5))
        run = Run(server, ["/s"], config_home=config,
                  environment={"QT_SCALE_FACTOR": scale_factor} if scale_factor else None)
        run.own_dirs.append(config)
        wanted = sorted([primary, *others])
        # A window just mapped shows what was there until it is painted: the splash's
        # pixels may linger for a moment in the saver window.
        wait_until(lambda: sorted(server.top_windows()) == wanted
                   and near(flower_box(server, *primary), expected_flower(primary, scale)), SPLASH_AND_MARGIN)
        seen = {"windows": sorted(server.top_windows()), "flower": flower_box(server, *primary)}
        seen["others"] = [colours_in(server, other) for other in others]
        server.xdotool("key", "a")
        seen["code"] = run.wait(5)
        seen["output"] = run.close()
        run = None
        return seen
    finally:
        if run:
            run.close()
        server.close()


def run_hack(name):
    server = XServer(WIDTH, HEIGHT)
    config = tempfile.mkdtemp(prefix="vortisk-e2e-")
    run = None
    try:
        subprocess.run(["xrdb", "-merge"], input=f"Xft.dpi: {HACK_CASES[name]}\n".encode(),
                       env={**os.environ, "DISPLAY": server.name}, check=True)
        with open(os.path.join(config, "vortisk.ini"), "w") as ini:
            ini.write("[Screensaver.vortisk]\nspeed=30000\n")
        run = Run(server, ["-root"], config_home=config, program=os.environ["VORTISK_HACK"])
        run.own_dirs.append(config)
        expected = expected_flower((0, 0, WIDTH, HEIGHT), HACK_CASES[name] / 96)
        wait_until(lambda: near(flower_box(server), expected), 20)
        seen = {"flower": flower_box(server)}
        # As the host ends it.
        run.process.terminate()
        seen["code"] = run.wait(5)
        return seen
    finally:
        if run:
            run.close()
        server.close()


class HiDpiTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with ThreadPoolExecutor(len(CASES) + len(HACK_CASES)) as pool:
            futures = {name: pool.submit(run_case, name) for name in CASES}
            futures.update({name: pool.submit(run_hack, name) for name in HACK_CASES})
            cls.results = {name: future.result() for name, future in futures.items()}

    def test_each_monitor_covered_exactly_and_the_flower_centred_on_the_primary(self):
        for name, (monitors, _, _, scale) in CASES.items():
            with self.subTest(name):
                seen = self.results[name]
                primary, others = monitor_rects(monitors)
                self.assertEqual(seen["windows"], sorted([primary, *others]), "the saver's windows")
                self.assertTrue(near(seen["flower"], expected_flower(primary, scale)), f"flower at {seen['flower']}")
                for colours in seen["others"]:
                    self.assertEqual(colours, {BLACK})
                self.assertEqual(seen["code"], 0)
                self.assertEqual(seen["output"], (b"", b""))

    def test_the_hack_centres_the_flower_grown_with_the_scale(self):
        for name, dpi in HACK_CASES.items():
            with self.subTest(name):
                seen = self.results[name]
                self.assertTrue(near(seen["flower"], expected_flower((0, 0, WIDTH, HEIGHT), dpi / 96)),
                                f"flower at {seen['flower']}")
                self.assertEqual(seen["code"], 0)


if __name__ == "__main__":
    unittest.main()
