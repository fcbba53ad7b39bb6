"""Picture files made to hold the program: a small PNG whose compressed text
chunks would inflate to gigabytes, and a small JPEG whose thousands of
repeated scans take a decoder most of a minute. The splash still gives way
after its 7.2 s, and a key or a termination request ends the run at once,
while the picture loads or after."""

import os
import signal
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import zlib
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.dirname(__file__))
from vortisk_e2e import SPLASH, SPLASH_SECONDS, Run, XServer, flower_shown, wait_until  # noqa: E402

WIDTH, HEIGHT = 800, 600
# A loaded machine runs the splash's ticks late; the pictures take 20 s and more to read.
LATE = 8
# A person's "at once", with room for a loaded machine.
AT_ONCE = 2
SIDE = 16


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def inflating_png(path):
    """A red square of 16 pixels after 200 compressed texts of 7.9 MB each,
    half of them zTXt, half iTXt: 1.5 MB on disk."""
    text = zlib.compress(b"a" * 7_900_000, 9)
    texts = [chunk(b"zTXt", b"Comment\0\0" + text), chunk(b"iTXt", b"Comment\0\1\0\0\0" + text)] * 100
    pixels = b"".join(b"\0" + b"\xff\x00\x00" * SIDE for _ in range(SIDE))
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", SIDE, SIDE, 8, 2, 0, 0, 0))
                  + b"".join(texts) + chunk(b"IDAT", zlib.compress(pixels)) + chunk(b"IEND", b""))


def slow_jpeg(path):
    """A grey progressive JPEG of 5792 by 5792 pixels whose last scan comes 2000
    times (decoders warn and go on): 0.3 MB on disk."""
    base = path + ".base.jpg"
    subprocess.run(["convert", "-size", "5792x5792", "xc:gray50", "-interlace", "JPEG", "-quality", "90", base],
                   check=True)
    with open(base, "rb") as source:
        data = source.read()
    os.remove(base)
    # The last scan runs from its marker to the end-of-image marker.
    last = data.rindex(b"\xff\xda")
    with open(path, "wb") as out:
        out.write(data[:last] + data[last:-2] * 2000 + data[-2:])


def square_shown(server):
    """The saver window covers the screen with the red square in its middle."""
    if (0, 0, WIDTH, HEIGHT) not in server.top_windows():
        return False
    return server.pixel(WIDTH // 2, HEIGHT // 2) == (255, 0, 0)


# Each case: the picture, what the saver window shows once the splash has gone,
# and the way out: a key once it shows, or a termination request so many
# seconds after the splash appeared.
CASES = {
    "inflating PNG, key": (inflating_png, square_shown, "key"),
    "inflating PNG, SIGTERM as the saver window loads": (inflating_png, None, SPLASH_SECONDS + 0.5),
    "slow JPEG, key": (slow_jpeg, flower_shown, "key"),
    "slow JPEG, SIGTERM while the splash plays": (slow_jpeg, None, 3),
    "slow JPEG, SIGTERM as the saver window loads": (slow_jpeg, None, SPLASH_SECONDS + 0.5),
}


def ended(run, way_out):
    """Takes the way out, then how the run ended and whether it did at once."""
    asked = time.monotonic()
    way_out()
    code = run.wait(30)
    return {"code": code, "ended at once": time.monotonic() - asked < AT_ONCE}


def case(name):
    """Runs one case and returns what it saw."""
    make, shown, way_out = CASES[name]
    server = XServer(WIDTH, HEIGHT)
    config = tempfile.mkdtemp(prefix="vortisk-e2e-")
    picture = os.path.join(config, "picture")
    make(picture)
    # The timer's first step comes after 30 s: the picture stays where it starts.
    with open(os.path.join(config, "vortisk.ini"), "w") as ini:
        ini.write("[Screensaver.vortisk]\nfile=%s\nspeed=30000\n" % picture)
    server.xdotool("mousemove", "10", "10")
    run = Run(server, ["/s"], config_home=config)
    run.own_dirs.append(config)
    try:
        result = {"splash": wait_until(lambda: SPLASH in server.top_windows(), 15, step=0.02)}
        splash_at = time.monotonic()
        if way_out == "key":
            result["shown in time"] = wait_until(lambda: shown(server), SPLASH_SECONDS + LATE, step=0.05)
            result.update(ended(run, lambda: server.xdotool("key", "a")))
        else:
            time.sleep(max(0.0, splash_at + way_out - time.monotonic()))
            result.update(ended(run, lambda: run.process.send_signal(signal.SIGTERM)))
        return result
    finally:
        run.close()
        server.close()


def hack_case():
    """vortisk-hack in a window of its own, told to end while it reads the slow JPEG."""
    server = XServer(WIDTH, HEIGHT)
    config = tempfile.mkdtemp(prefix="vortisk-e2e-")
    picture = os.path.join(config, "picture")
    slow_jpeg(picture)
    run = Run(server, ["-window", "-file", picture, "-speed", "30000"], config_home=config,
              program=os.environ["VORTISK_HACK"])
    run.own_dirs.append(config)
    try:
        time.sleep(1.5)
        return {"reading": run.running(), **ended(run, lambda: run.process.send_signal(signal.SIGTERM))}
    finally:
        run.close()
        server.close()


class HostilePicturesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with ThreadPoolExecutor(len(CASES) + 1) as pool:
            hack = pool.submit(hack_case)
            cls.results = dict(zip(CASES, pool.map(case, CASES)))
            cls.hack = hack.result()

    def check(self, name, **seen):
        self.assertEqual(self.results[name], {"splash": True, "code": 0, "ended at once": True, **seen})

    def test_inflating_png_is_shown_after_the_splash_and_a_key_ends_the_run_at_once(self):
        self.check("inflating PNG, key", **{"shown in time": True})

    def test_hack_reading_a_slow_picture_ends_at_once_when_told(self):
        self.assertEqual(self.hack, {"reading": True, "code": 0, "ended at once": True})

    def test_inflating_png_holds_no_termination_request(self):
        self.check("inflating PNG, SIGTERM as the saver window loads")

    def test_slow_jpeg_leaves_the_flower_after_the_splash_and_a_key_ends_the_run_at_once(self):
        self.check("slow JPEG, key", **{"shown in time": True})

    def test_slow_jpeg_holds_no_termination_request_while_it_loads(self):
        self.check("slow JPEG, SIGTERM while the splash plays")

    def test_slow_jpeg_holds_no_termination_request_after_the_splash(self):
        self.check("slow JPEG, SIGTERM as the saver window loads")


if __name__ == "__main__":
    unittest.main()
