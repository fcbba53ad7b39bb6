"""The saver run as a user sees it after the splash: the picture centred, then
zooming or moving, and the program ending on a key, a click, a turn of the wheel
or a real movement of the pointer, but not on a twitch of one pixel."""

import os
import sys
import tempfile
import time
import unittest
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.dirname(__file__))
from Xlib import X  # noqa: E402
from vortisk_e2e import (GREEN, HEIGHT, PICTURE, Run, SPLASH_AND_MARGIN, WIDTH, XServer, one_colour_bitmap,  # noqa: E402
                         picture_box, wait_until)

HOME = ((WIDTH - PICTURE[0]) // 2, (HEIGHT - PICTURE[1]) // 2, *PICTURE)


class Saver:
    """One saver run on a server of its own, with the green picture in its settings."""

    def __init__(self, settings, pointer=(100, 100), name=b"green.bmp"):
        """name: the picture file's name, bytes as the system holds them."""
        self.server = XServer(WIDTH, HEIGHT)
        self.config = tempfile.mkdtemp(prefix="vortisk-e2e-")
        picture = os.path.join(os.fsencode(self.config), name)
        one_colour_bitmap(picture, *PICTURE)
        with open(os.path.join(self.config, "vortisk.ini"), "wb") as ini:
            ini.write(b"[Screensaver.vortisk]\nfile=%s\n%s\n" % (picture, "\n".join(settings).encode()))
        # The pointer waits away from the picture.
        self.server.xdotool("mousemove", *map(str, pointer))
        self.run = Run(self.server, ["/s"], config_home=self.config)
        self.run.own_dirs.append(self.config)

    def wait_for_picture(self):
        assert wait_until(lambda: picture_box(self.server) is not None, SPLASH_AND_MARGIN, step=0.02)
        return picture_box(self.server)

    def close(self):
        out, err = self.run.close()
        self.server.close()
        return out, err


def screen_colours(server, x=0, y=0, width=WIDTH, height=HEIGHT):
    """The colours on the screen (or a part) other than the picture's green, as (red, green, blue)."""
    raw = server.root.get_image(x, y, width, height, X.ZPixmap, 0xFFFFFFFF).data
    seen = {raw[i:i + 3] for i in range(0, len(raw), 4)}
    seen.discard(GREEN)
    return {(bgr[2], bgr[1], bgr[0]) for bgr in seen}


# Around the picture's home, where each cycle starts and the colour steps.
AROUND_HOME = (HOME[0] - PICTURE[0] // 2, HOME[1] - PICTURE[1] // 2, 2 * PICTURE[0], 2 * PICTURE[1])


def saver_case(name):
    """Runs one scenario and returns what it saw."""
    if name == "colour":
        # Quick cycles, so the background creeps several steps in a second or two.
        saver = Saver(["type=Expand&ing", "speed=5"])
        try:
            saver.wait_for_picture()
            samples = []
            for _ in range(6):
                time.sleep(0.3)
                samples.append(screen_colours(saver.server))
            # The picture moves where the old colour was at the step: sampled as fast as the
            # server answers, a part the step reaches later than the rest is caught.
            quick = []
            deadline = time.monotonic() + 2
            while time.monotonic() < deadline:
                quick.append(screen_colours(saver.server, *AROUND_HOME))
            return {"samples": samples, "quick": quick}
        finally:
            saver.close()
    if name in ("expanding", "moving"):
        mode = "Expand&ing" if name == "expanding" else "Mov&ing"
        # Slow ticks: the home rectangle stays on screen long enough to be seen on a busy machine.
        saver = Saver(["type=" + mode, "speed=1500"])
        try:
            home = saver.wait_for_picture()
            later = None
            if wait_until(lambda: picture_box(saver.server) != home, 6, step=0.05):
                later = picture_box(saver.server)
            return {"home": home, "later": later, "running": saver.run.running()}
        finally:
            saver.close()

    if name == "nudges at the hand-over":
        # A still picture, and the pointer resting over the splash's place: twitches of
        # one pixel before, while and after the saver window replaces the splash.
        saver = Saver(["speed=30000"], pointer=(200, 200))
        started = time.monotonic()
        try:
            time.sleep(max(0.0, started + 6.4 - time.monotonic()))
            nudges = 0
            while time.monotonic() < started + 9.5:
                saver.server.xdotool("mousemove", "201" if nudges % 2 == 0 else "200", "200")
                nudges += 1
                time.sleep(0.1)
            result = {"running": saver.run.running(), "picture": picture_box(saver.server)}
            saver.server.xdotool("key", "a")
            result["code after key"] = saver.run.wait(5)
            return result
        finally:
            saver.close()

    if name == "name not UTF-8":
        # A name from a system that wrote Latin-1: "Camélia.bmp".
        saver = Saver(["speed=1500"], name=b"Cam\xe9lia.bmp")
        try:
            wait_until(lambda: picture_box(saver.server) is not None, SPLASH_AND_MARGIN, step=0.02)
            return {"home": picture_box(saver.server)}
        finally:
            saver.close()

    saver = Saver([])
    try:
        saver.wait_for_picture()
        blank_before = saver.server.pointer_is_blank()
        saver.server.xdotool("mousemove", "300", "300")  # the first move only records
        time.sleep(0.3)
        recorded = saver.run.running()
        if name == "key":
            saver.server.xdotool("key", "a")
        elif name == "click":
            saver.server.xdotool("click", "1")
        elif name == "wheel up":
            saver.server.xdotool("click", "4")
        elif name == "wheel down":
            saver.server.xdotool("click", "5")
        elif name == "three pixels":
            saver.server.xdotool("mousemove", "303", "300")
        elif name == "one pixel":
            saver.server.xdotool("mousemove", "301", "300")
            time.sleep(0.1)
            saver.server.xdotool("mousemove", "301", "301")
        code = saver.run.wait(3)
        result = {"blank before": blank_before, "recorded": recorded, "code": code,
                  "blank after": saver.server.pointer_is_blank()}
        if code is None:
            saver.server.xdotool("key", "Escape")
            result["code after key"] = saver.run.wait(3)
        out, err = saver.close()
        result["output"] = out
        return result
    except Exception:
        saver.close()
        raise


CASES = ("expanding", "moving", "colour", "key", "click", "wheel up", "wheel down", "three pixels", "one pixel",
         "nudges at the hand-over", "name not UTF-8")


class SaverTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # Each case waits out its own splash: run them side by side.
        with ThreadPoolExecutor(len(CASES)) as pool:
            cls.results = dict(zip(CASES, pool.map(saver_case, CASES)))

    def test_expanding_centres_then_grows(self):
        seen = self.results["expanding"]
        self.assertEqual(seen["home"], HOME)
        self.assertIsNotNone(seen["later"], "the picture never changed")
        x, y, w, h = seen["later"]
        self.assertGreater(w, PICTURE[0])
        self.assertGreater(h, PICTURE[1])
        # The first pattern grows about the centre.
        self.assertAlmostEqual(x + w / 2, HOME[0] + PICTURE[0] / 2, delta=1)
        self.assertAlmostEqual(y + h / 2, HOME[1] + PICTURE[1] / 2, delta=1)
        self.assertTrue(seen["running"])

    def test_background_creeps_over_the_whole_screen(self):
        samples = self.results["colour"]["samples"]
        # Beside the picture the screen holds one colour at any moment: no part
        # keeps an older one.
        for colours in samples:
            self.assertEqual(len(colours), 1, colours)
        seen = [colours.pop() for colours in samples]
        self.assertNotEqual(seen[-1], (0, 0, 0))
        self.assertGreater(len(set(seen)), 1, "the colour never changed")
        # Nor for a moment: each step reaches the whole background at once.
        quick = self.results["colour"]["quick"]
        mixed = [colours for colours in quick if len(colours) > 1]
        self.assertEqual(mixed, [], f"{len(mixed)} of {len(quick)} quick samples")
        self.assertGreater(len(set().union(*quick)), 1, "the colour never changed while sampled quickly")

    def test_moving_centres_then_moves_at_natural_size(self):
        seen = self.results["moving"]
        self.assertEqual(seen["home"], HOME)
        self.assertIsNotNone(seen["later"], "the picture never changed")
        x, y, w, h = seen["later"]
        self.assertEqual((w, h), PICTURE)
        # Drawn from the growing frame's top-left corner: up and to the left.
        self.assertLess(x, HOME[0])
        self.assertLess(y, HOME[1])

    def test_picture_named_by_bytes_not_utf8_is_shown(self):
        self.assertEqual(self.results["name not UTF-8"]["home"], HOME)

    def test_key_click_wheel_and_movement_end_with_the_pointer_back(self):
        for name in ("key", "click", "wheel up", "wheel down", "three pixels"):
            with self.subTest(name):
                seen = self.results[name]
                self.assertTrue(seen["blank before"])
                self.assertTrue(seen["recorded"], "the first move ended the saver")
                self.assertEqual(seen["code"], 0)
                self.assertFalse(seen["blank after"])
                self.assertEqual(seen["output"], b"")

    def test_one_pixel_does_not_end(self):
        seen = self.results["one pixel"]
        self.assertTrue(seen["recorded"])
        self.assertIsNone(seen["code"])
        self.assertTrue(seen["blank after"])
        self.assertEqual(seen["code after key"], 0)

    def test_nudges_while_the_saver_window_replaces_the_splash_do_not_end(self):
        seen = self.results["nudges at the hand-over"]
        self.assertTrue(seen["running"], "a one-pixel move at the hand-over ended the saver")
        self.assertEqual(seen["picture"], HOME)
        self.assertEqual(seen["code after key"], 0)


if __name__ == "__main__":
    unittest.main()
