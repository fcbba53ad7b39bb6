"""The saver on a scaled output of a headless sway shows the pixels the X room shows at the same
scale (QT_SCALE_FACTOR on an Xvfb of the output's size): the splash and then the built-in
flower at home, drawn at the output's own pixels rather than enlarged by the compositor, and
the same 30 twips of movement, 7.5 to a pixel of the output at scale 2."""

import os
import subprocess
import sys
import tempfile
import unittest
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.dirname(__file__))
from vortisk_e2e import SPLASH, Run, XServer, bright_green_box, wait_until  # noqa: E402
from sway_session import SwaySession  # noqa: E402

# name: (scale, the output's pixels, the least sway that tells a surface a scale between whole ones)
CASES = {
    "whole scale": (2, (1280, 960), None),
    "between whole scales": (1.5, (1200, 900), (1, 9)),
}
STILL = "[Screensaver.vortisk]\nspeed=0\n"


def sway_version():
    said = subprocess.run(["sway", "--version"], capture_output=True, text=True).stdout.split()
    return tuple(int(n) for n in said[2].split(".")[:2]) if len(said) > 2 else (0, 0)


def splash_box(scale):
    """The splash's pixels on the output: its twips at 15 to a pixel of the toolkit's."""
    return tuple(round(n * scale) for n in SPLASH)


def crop(rgb, width, box):
    x, y, w, h = box
    return b"".join(rgb[(row * width + x) * 3:(row * width + x + w) * 3] for row in range(y, y + h))


def steady(picture, timeout):
    """The picture once two in a row agree: a window just mapped may show what was there
    until it is painted whole."""
    shown = [picture()]

    def same():
        now = picture()
        agree, shown[0] = now == shown[0], now
        return agree
    wait_until(same, timeout)
    return shown[0]


def differences(a, b):
    """How many pixels differ, and by how much at most in one channel."""
    if a == b:
        return 0, 0
    count, largest = abs(len(a) - len(b)) // 3, 0
    for at in range(0, min(len(a), len(b)), 3):
        if a[at:at + 3] != b[at:at + 3]:
            count += 1
            largest = max(largest, *(abs(x - y) for x, y in zip(a[at:at + 3], b[at:at + 3])))
    return count, largest


def x_room_pictures(scale, size):
    """The X room's splash and then its screen at that scale, once the flower is at home: RGB rows."""
    server = XServer(*size)
    config = tempfile.mkdtemp(prefix="vortisk-e2e-")
    with open(os.path.join(config, "vortisk.ini"), "w") as ini:
        ini.write(STILL)
    run = Run(server, ["/s"], config_home=config, environment={"QT_SCALE_FACTOR": str(scale)})
    run.own_dirs.append(config)
    try:
        def picture():
            raw = server.root.get_image(0, 0, size[0], size[1], 2, 0xFFFFFFFF).data
            rgb = bytearray(size[0] * size[1] * 3)
            rgb[0::3], rgb[1::3], rgb[2::3] = raw[2::4], raw[1::4], raw[0::4]
            return bytes(rgb)
        box = splash_box(scale)
        if not wait_until(lambda: list(server.top_windows()) == [box], 10):
            raise AssertionError(f"no splash in the X room at {box}: {server.top_windows()}")
        splash = steady(lambda: crop(picture(), size[0], box), 2)

        def at_home():
            # The splash gone and the saver window covering the screen.
            shot = picture()
            return server.top_windows() == [(0, 0, *size)] and bright_green_box(shot, *size, channels=3) is not None \
                and shot[:3] == b"\0\0\0"
        if not wait_until(at_home, 30):
            raise AssertionError("the X room's flower is not at home")
        return splash, steady(picture, 5)
    finally:
        run.close()
        server.close()


class SwayScaledTest(unittest.TestCase):
    def test_the_picture_has_the_x_rooms_pixels(self):
        version = sway_version()
        rows = {name: case for name, case in CASES.items() if not case[2] or version >= case[2]}
        with ThreadPoolExecutor(len(rows)) as pool:
            expected = {name: pool.submit(x_room_pictures, scale, size) for name, (scale, size, _) in rows.items()}
            expected = {name: future.result() for name, future in expected.items()}
        for name, (scale, size, least) in CASES.items():
            with self.subTest(name):
                if name not in rows:
                    self.skipTest(f"sway {version[0]}.{version[1]} tells no surface a scale between whole ones "
                                  f"(wp_fractional_scale_v1 came with sway {least[0]}.{least[1]})")
                self.check(scale, size, expected[name])

    def check(self, scale, size, expected):
        width, height = size
        splash, home = expected
        sway = SwaySession(outputs=(("HEADLESS-1", width, height, 0, 0, scale),))
        self.addCleanup(sway.close)
        config = sway.settings("config-scaled", "speed=0")
        # Moves in sway's own pixels, from a whole one of them.
        space = (round(width / scale), round(height / scale))

        def pointer(*steps):
            return sway.command(os.environ["VORTISK_VIRTUAL_POINTER"], *map(str, space), *steps).returncode
        self.assertEqual(pointer("100,100"), 0)
        run = sway.start(os.environ["VORTISK"], "/s", env={"XDG_CONFIG_HOME": config})
        self.addCleanup(lambda: run.poll() is None and run.kill())

        def shot():
            data = sway.command("grim", "-o", "HEADLESS-1", "-s", str(scale), "-t", "ppm", "-").stdout
            header = f"P6\n{width} {height}\n255\n".encode()
            return data[len(header):] if data.startswith(header) else b""

        box = splash_box(scale)
        background = shot()[:3]
        # The splash's text and banner as the toolkit draws them at that scale.
        self.assertTrue(wait_until(lambda: crop(shot(), width, box)[:3] not in (b"", background), 15), "no splash")
        wait_until(lambda: crop(shot(), width, box) == splash, 3)
        count, largest = differences(crop(shot(), width, box), splash)
        self.assertEqual((count, largest), (0, 0), f"the splash: {count} pixels differ, by up to {largest}")

        seen = []

        def flower(rgb):
            return bright_green_box(rgb, width, height, channels=3)

        def at_home():
            seen[:] = [shot()]
            return len(seen[0]) == width * height * 3 and seen[0][:3] == b"\0\0\0" and flower(seen[0]) == flower(home)
        self.assertTrue(wait_until(at_home, 30), "the flower is not at home: %r against %r"
                        % (seen and flower(seen[0]), flower(home)))
        wait_until(lambda: shot() == home, 5)
        count, largest = differences(shot(), home)
        self.assertEqual((count, largest), (0, 0), f"the flower: {count} pixels differ, by up to {largest}")

        # 30 twips are 4 of the output's pixels at scale 2 (3 at 1.5), as on X: 2 of sway's
        # pixels are no movement, 3 are.
        self.assertEqual(pointer("+2,0", "+0,2", "+-2,-2"), 0)
        self.assertFalse(wait_until(lambda: run.poll() is not None, 1), "ended by a move of 30 twips")
        self.assertEqual(pointer("+3,0"), 0)
        self.assertEqual(run.wait(10), 0)


if __name__ == "__main__":
    unittest.main()
