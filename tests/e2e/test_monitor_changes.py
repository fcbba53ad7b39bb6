"""Monitors that change while the saver runs (the X.Org dummy driver, changed
through xrandr as a desktop's display settings change them): a monitor switched
on is covered in the saver's colour at once, also when a new window opens on it;
an enlarged one is covered whole; a resized primary is covered whole and the
picture is centred on it again from the next snap home; a monitor switched off
leaves the run going; a monitor switched on left of the primary moves the
primary, and the saver window moves with it."""

import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.dirname(__file__))
from Xlib import X  # noqa: E402
from xorg_dummy import XorgDummy  # noqa: E402
from vortisk_e2e import (GREEN, PICTURE, Run, SPLASH_AND_MARGIN, WindowManager, one_colour_bitmap,  # noqa: E402
                         wait_for_window, wait_until)

GREY = 0x808080
# Generous for a loaded machine; the times measured are printed.
COVERED_WITHIN = 5
# The picture home for one tick of 0.2 s in each cycle of 1.2 s (Extent 1.2).
QUICK_CYCLES = ["speed=200", "Extent=1.2"]
STILL = ["speed=30000"]


def raw_pixels(server, box):
    x, y, w, h = box
    return server.root.get_image(x, y, w, h, X.ZPixmap, 0xFFFFFFFF).data


def all_black(server, box):
    raw = raw_pixels(server, box)
    count = len(raw) // 4
    return all(raw[channel::4].count(0) == count for channel in range(3))


def shows_desktop(server, box):
    """True when a pixel of the grey desktop shows inside box."""
    raw = raw_pixels(server, box)
    at = raw.find(b"\x80\x80\x80")
    while at >= 0:
        if at % 4 == 0:
            return True
        at = raw.find(b"\x80\x80\x80", at + 1)
    return False


def green_box(server, box):
    """The bounding box of the pure green pixels inside box, in screen coordinates, or None."""
    x0, y0, w, h = box
    raw = raw_pixels(server, box)
    stride = w * 4
    left, right, top, bottom = w, -1, None, None
    for y in range(h):
        row = raw[y * stride:(y + 1) * stride]
        first = row.find(GREEN)
        while first >= 0 and first % 4:
            first = row.find(GREEN, first + 1)
        if first < 0:
            continue
        last = row.rfind(GREEN)
        while last % 4:
            last = row.rfind(GREEN, 0, last + 2)
        left, right = min(left, first // 4), max(right, last // 4)
        top = y if top is None else top
        bottom = y
    if top is None:
        return None
    return (x0 + left, y0 + top, right - left + 1, bottom - top + 1)


def centred(monitor):
    x, y, w, h = monitor
    return (x + (w - PICTURE[0]) // 2, y + (h - PICTURE[1]) // 2, *PICTURE)


def time_until(condition, timeout):
    """Seconds until condition holds, or None."""
    start = time.monotonic()
    if wait_until(condition, timeout, step=0.005):
        return time.monotonic() - start
    return None


class Desktop:
    """A desktop of dummy monitors on a grey root, maybe openbox, and one saver run."""

    def __init__(self, monitors, off, settings, window_manager=False):
        self.server = XorgDummy(monitors, off)
        self.wm = None
        self.run = None
        self.others = []
        self.config = tempfile.mkdtemp(prefix="vortisk-e2e-")
        try:
            self.server.root.change_attributes(background_pixel=GREY)
            self.server.root.clear_area(0, 0, 0, 0)
            self.server.display.sync()
            if window_manager:
                self.wm = WindowManager(self.server)
            picture = os.path.join(self.config, "green.bmp")
            one_colour_bitmap(picture, *PICTURE)
            with open(os.path.join(self.config, "vortisk.ini"), "w") as ini:
                ini.write("[Screensaver.vortisk]\nfile=%s\n%s\n" % (picture, "\n".join(settings)))
            primary = next((x, y, w, h) for _, w, h, x, y, p in monitors if p)
            self.server.xdotool("mousemove", str(primary[0] + 5), str(primary[1] + 5))
            self.run = Run(self.server, ["/s"], config_home=self.config)
        except Exception:
            self.close()
            raise

    def wait_for_picture(self, monitor):
        return wait_until(lambda: green_box(self.server, monitor) is not None, SPLASH_AND_MARGIN, step=0.05)

    def open_window(self, title, x, y):
        """Another program's window, opened by the user where it is asked for."""
        process = subprocess.Popen(["xmessage", "-name", title, "-title", title, "-geometry", f"+{x}+{y}",
                                    "A new window with text to read"],
                                   env={**os.environ, "DISPLAY": self.server.name},
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.others.append(process)
        return wait_for_window(self.server, title)

    def end(self):
        """A key ends the run: its status, and what it wrote."""
        self.server.xdotool("key", "a")
        code = self.run.wait(5)
        return code, self.run.close()

    def close(self):
        if self.run:
            self.run.close()
        for process in self.others:
            process.kill()
            process.wait()
        if self.wm:
            self.wm.close()
        self.server.close()
        shutil.rmtree(self.config, ignore_errors=True)


PRIMARY = (0, 0, 800, 600)
OTHER = (800, 0, 640, 480)


def switched_on_case(window_manager):
    desktop = Desktop((("DUMMY0", 800, 600, 0, 0, True),), ("DUMMY1",), STILL, window_manager)
    try:
        result = {"picture": desktop.wait_for_picture(PRIMARY)}
        if not result["picture"]:
            return result
        desktop.server.arrange((("DUMMY1", 640, 480, 800, 0, False),))
        result["covered after"] = time_until(lambda: all_black(desktop.server, OTHER), COVERED_WITHIN)
        # A window the user opens there now stays under the cover.
        result["window"] = desktop.open_window("new", OTHER[0] + 50, OTHER[1] + 50)
        time.sleep(1)  # time for the new window to draw, were it on top
        result["black with a new window"] = all_black(desktop.server, OTHER)
        desktop.server.arrange((), off=("DUMMY1",))
        time.sleep(1)
        result["primary after off"] = (not shows_desktop(desktop.server, PRIMARY),
                                       green_box(desktop.server, PRIMARY))
        result["running after off"] = desktop.run.running()
        result["code"], result["output"] = desktop.end()
        return result
    finally:
        desktop.close()


def enlarged_case():
    desktop = Desktop((("DUMMY0", 800, 600, 0, 0, True), ("DUMMY1", 640, 480, 800, 0, False)), (), STILL)
    try:
        result = {"picture": desktop.wait_for_picture(PRIMARY)}
        if not result["picture"]:
            return result
        result["before"] = all_black(desktop.server, OTHER)
        desktop.server.arrange((("DUMMY1", 800, 600, 800, 0, False),))
        result["covered after"] = time_until(lambda: all_black(desktop.server, (800, 0, 800, 600)), COVERED_WITHIN)
        result["code"], result["output"] = desktop.end()
        return result
    finally:
        desktop.close()


def primary_resized_case():
    desktop = Desktop((("DUMMY0", 800, 600, 0, 0, True), ("DUMMY1", 640, 480, 800, 0, False)), (), QUICK_CYCLES)
    try:
        result = {"picture": desktop.wait_for_picture(PRIMARY)}
        if not result["picture"]:
            return result
        result["home before"] = wait_until(lambda: green_box(desktop.server, PRIMARY) == centred(PRIMARY), 10)
        primary, other = (0, 0, 1024, 768), (1024, 0, 640, 480)
        desktop.server.arrange((("DUMMY0", 1024, 768, 0, 0, True), ("DUMMY1", 640, 480, 1024, 0, False)))
        result["covered after"] = time_until(
            lambda: not shows_desktop(desktop.server, primary) and not shows_desktop(desktop.server, other),
            COVERED_WITHIN)
        # Home again in the middle of the new size, at a snap home.
        result["centred after"] = time_until(lambda: green_box(desktop.server, primary) == centred(primary), 20)
        result["code"], result["output"] = desktop.end()
        return result
    finally:
        desktop.close()


def switched_on_left_case():
    desktop = Desktop((("DUMMY0", 800, 600, 0, 0, True),), ("DUMMY1",), STILL)
    try:
        result = {"picture": desktop.wait_for_picture(PRIMARY)}
        if not result["picture"]:
            return result
        # The new monitor takes the desktop's left edge: the primary moves right.
        desktop.server.arrange((("DUMMY1", 640, 480, 0, 0, False), ("DUMMY0", 800, 600, 640, 0, True)))
        primary, other = (640, 0, 800, 600), (0, 0, 640, 480)
        result["covered after"] = time_until(
            lambda: all_black(desktop.server, other) and not shows_desktop(desktop.server, primary)
            and green_box(desktop.server, primary) == centred(primary), COVERED_WITHIN)
        result["code"], result["output"] = desktop.end()
        return result
    finally:
        desktop.close()


CASES = {
    "switched on": lambda: switched_on_case(False),
    "switched on, openbox": lambda: switched_on_case(True),
    "enlarged": enlarged_case,
    "primary resized": primary_resized_case,
    "switched on left of the primary": switched_on_left_case,
}


class MonitorChangesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with ThreadPoolExecutor(len(CASES)) as pool:
            futures = {name: pool.submit(case) for name, case in CASES.items()}
            cls.results = {name: future.result() for name, future in futures.items()}
        for name, seen in cls.results.items():
            times = {key: round(value, 3) for key, value in seen.items()
                     if key in ("covered after", "centred after") and value is not None}
            print(f"{name}: {times}", file=sys.stderr)

    def assertEndedCleanly(self, seen):
        self.assertEqual(seen["code"], 0)
        self.assertEqual(seen["output"], (b"", b""))

    def test_a_monitor_switched_on_is_covered_and_stays_covered(self):
        for name in ("switched on", "switched on, openbox"):
            with self.subTest(name):
                seen = self.results[name]
                self.assertTrue(seen["picture"], "the saver window never showed the picture")
                self.assertIsNotNone(seen["covered after"], "the new monitor shows the desktop")
                self.assertIsNotNone(seen["window"], "the new window never opened")
                self.assertTrue(seen["black with a new window"], "the new window shows on the new monitor")
                # Switched off again: the primary is as it was, and the run goes on.
                self.assertEqual(seen["primary after off"], (True, centred(PRIMARY)))
                self.assertTrue(seen["running after off"])
                self.assertEndedCleanly(seen)

    def test_an_enlarged_monitor_is_covered_whole(self):
        seen = self.results["enlarged"]
        self.assertTrue(seen["picture"])
        self.assertTrue(seen["before"])
        self.assertIsNotNone(seen["covered after"], "a strip of the enlarged monitor shows the desktop")
        self.assertEndedCleanly(seen)

    def test_a_resized_primary_is_covered_and_the_picture_centred_from_the_next_snap_home(self):
        seen = self.results["primary resized"]
        self.assertTrue(seen["picture"])
        self.assertTrue(seen["home before"], "the picture never came home before the change")
        self.assertIsNotNone(seen["covered after"], "the resized primary shows the desktop")
        self.assertIsNotNone(seen["centred after"], "the picture never came home in the new middle")
        self.assertEndedCleanly(seen)

    def test_the_saver_window_moves_with_the_primary(self):
        seen = self.results["switched on left of the primary"]
        self.assertTrue(seen["picture"])
        self.assertIsNotNone(seen["covered after"], "the monitors are not covered as they now lie")
        self.assertEndedCleanly(seen)


if __name__ == "__main__":
    unittest.main()
