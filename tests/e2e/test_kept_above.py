"""The saver's windows, the splash too, stand above every other window, also one
that the user keeps above the others or shows full screen, under the window
managers users have; and they take no keyboard focus, so after the run the user
types on into the window that had it. Each case runs on a server of its own
with one window manager and the tests' own small client."""

import fcntl
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.dirname(__file__))
from vortisk_e2e import (HEIGHT, PICTURE, Run, SPLASH, SPLASH_AND_MARGIN, WIDTH, WindowManager,  # noqa: E402
                         XServer, colours_in, one_colour_bitmap, picture_box, wait_until)

# Inside the credit box's border (1320, 1200, 3975, 735 twips on the splash), shown from 1.2 s on.
CREDIT = (SPLASH[0] + 88 + 4, SPLASH[1] + 80 + 4, 265 - 8, 49 - 8)
PALE_YELLOW = (255, 255, 192)
MAGENTA = (255, 0, 255)
BLACK, GREEN = (0, 0, 0), (0, 255, 0)
TYPIST = os.path.join(os.path.dirname(__file__), "typist.py")


class Desktop:
    """A server, a window manager, the typist client, and one saver run."""

    def __init__(self, window_manager):
        self.server = XServer(WIDTH, HEIGHT)
        self.wm = None
        self.typist = None
        self.run = None
        self.config = tempfile.mkdtemp(prefix="vortisk-e2e-")
        self.heard = []
        self._partial = ""
        try:
            self.wm = WindowManager(self.server, window_manager)
        except Exception:
            self.close()
            raise
        picture = os.path.join(self.config, "green.bmp")
        one_colour_bitmap(picture, *PICTURE)
        with open(os.path.join(self.config, "vortisk.ini"), "w") as ini:
            ini.write("[Screensaver.vortisk]\nfile=%s\nspeed=30000\n" % picture)

    def start_typist(self, x, y, width, height):
        """The client's window id once the window manager shows it, or None."""
        self.typist = subprocess.Popen(
            [sys.executable, TYPIST, "typist", "0x%02x%02x%02x" % MAGENTA,
             *(str(value) for value in (x, y, width, height))],
            env={**os.environ, "DISPLAY": self.server.name}, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        flags = fcntl.fcntl(self.typist.stdout, fcntl.F_GETFL)
        fcntl.fcntl(self.typist.stdout, fcntl.F_SETFL, flags | os.O_NONBLOCK)
        if not wait_until(lambda: self._read() and self.heard[0].startswith("window "), 20):
            return None
        window = int(self.heard.pop(0).split()[1], 16)
        # The user can ask things for it once the window manager lists it.
        if not wait_until(lambda: window in (self.server.window_property(self.server.root, "_NET_CLIENT_LIST") or []),
                          20):
            return None
        return window

    def _read(self):
        try:
            data = self.typist.stdout.read()
        except BlockingIOError:
            data = None
        if data:
            self._partial += data.decode()
            *lines, self._partial = self._partial.split("\n")
            self.heard.extend(lines)
        return bool(self.heard)

    def keys_heard(self):
        """The keys the client received since the last call."""
        self._read()
        keys = [line.split(" ", 1)[1] for line in self.heard if line.startswith("key ")]
        self.heard = []
        return keys

    def wait_for_keys(self, wanted, timeout=10):
        keys = []

        def heard_all():
            keys.extend(self.keys_heard())
            return len(keys) >= len(wanted)
        wait_until(heard_all, timeout)
        return keys

    def user_setting(self, state):
        """What the user asks of the window manager for the client's window."""
        subprocess.run(["wmctrl", "-r", "typist", "-b", "add," + state],
                       env={**os.environ, "DISPLAY": self.server.name}, check=True)

    def has_state(self, window, state):
        return "_NET_WM_STATE_" + state.upper() in (self.server.window_property(window, "_NET_WM_STATE") or [])

    def start_saver(self):
        self.run = Run(self.server, ["/s"], config_home=self.config)

    def wait_for_picture(self):
        return wait_until(lambda: picture_box(self.server) is not None, SPLASH_AND_MARGIN, step=0.05)

    def close(self):
        result = self.run.close() if self.run else (b"", b"")
        if self.typist:
            self.typist.kill()
            self.typist.wait()
            self.typist.stdout.close()
        if self.wm:
            self.wm.close()
        self.server.close()
        shutil.rmtree(self.config, ignore_errors=True)
        return result


def splash_seen(server):
    return PALE_YELLOW in colours_in(server, CREDIT) and MAGENTA not in colours_in(server, SPLASH)


def covered_case(window_manager, state):
    """The client, as large as the screen allows, set above or full screen; then a saver run."""
    desktop = Desktop(window_manager)
    server = desktop.server
    try:
        result = {"client": desktop.start_typist(0, 0, WIDTH, HEIGHT)}
        if result["client"] is None:
            return result
        desktop.user_setting(state)
        result["state"] = wait_until(lambda: desktop.has_state(result["client"], state), 10)
        # The client fills the splash's place before the run.
        result["covered before"] = wait_until(lambda: colours_in(server, SPLASH) == {MAGENTA}, 10)
        desktop.start_saver()
        started = time.monotonic()
        result["splash seen"] = wait_until(lambda: splash_seen(server), 7)
        result["seen after"] = round(time.monotonic() - started, 2)
        # Still in sight a while later: the window manager had its chance to restack.
        if result["splash seen"]:
            time.sleep(1)
            result["splash still seen"] = splash_seen(server)
        result["picture"] = desktop.wait_for_picture()
        if result["picture"]:
            result["saver colours"] = colours_in(server, (0, 0, WIDTH, HEIGHT))
        server.xdotool("key", "a")
        result["code"] = desktop.run.wait(5)
        result["output"] = desktop.close()
        return result
    except Exception:
        desktop.close()
        raise


def focus_case(window_manager):
    """The user types in a window kept above the others; the saver comes and goes."""
    desktop = Desktop(window_manager)
    server = desktop.server
    try:
        # Away from the splash's place, so that the splash shows beside it whatever its stacking.
        client = desktop.start_typist(600, 450, 300, 200)
        result = {"client": client}
        if client is None:
            return result
        # The window manager gives the new window the focus.
        result["focus before"] = wait_until(lambda: server.input_focus() == client, 10)
        desktop.user_setting("above")
        result["state"] = wait_until(lambda: desktop.has_state(client, "above"), 10)
        server.xdotool("key", "x")
        result["heard before"] = desktop.wait_for_keys(["x"])
        desktop.start_saver()
        focus_during = []
        if wait_until(lambda: splash_seen(server), 10):
            focus_during.append(server.input_focus() == client)
        result["picture"] = desktop.wait_for_picture()
        focus_during.append(server.input_focus() == client)
        result["focus during splash and saver"] = focus_during
        server.xdotool("key", "a")
        result["code"] = desktop.run.wait(5)
        result["focus after"] = wait_until(lambda: server.input_focus() == client, 5)
        server.xdotool("type", "hello")
        result["heard after"] = desktop.wait_for_keys(list("hello"))
        result["output"] = desktop.close()
        return result
    except Exception:
        desktop.close()
        raise


MANAGERS = ("openbox", "xfwm4", "marco", "fluxbox", "icewm")
FOCUS_MANAGERS = ("openbox", "xfwm4", "marco")
CASES = {
    **{f"{state}, {wm}": (covered_case, wm, state) for wm in MANAGERS for state in ("above", "fullscreen")},
    **{f"focus, {wm}": (focus_case, wm) for wm in FOCUS_MANAGERS},
}


class KeptAboveTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # Each case waits out its own splash: a few side by side, each with its own server.
        with ThreadPoolExecutor(4) as pool:
            futures = {name: pool.submit(case, *args) for name, (case, *args) in CASES.items()}
            cls.results = {name: future.result() for name, future in futures.items()}

    def test_the_splash_and_the_saver_stand_above_a_window_kept_above_or_full_screen(self):
        for name, (case, *_) in CASES.items():
            if case is not covered_case:
                continue
            with self.subTest(name):
                seen = self.results[name]
                self.assertIsNotNone(seen["client"], "the client's window never appeared")
                self.assertTrue(seen["state"], "the window manager did not take the user's setting")
                self.assertTrue(seen["covered before"], "the client did not cover the splash's place")
                self.assertTrue(seen["splash seen"], "the splash never showed over the client")
                self.assertTrue(seen["splash still seen"], "the client came back over the splash")
                self.assertTrue(seen["picture"])
                self.assertLessEqual(seen["saver colours"], {BLACK, GREEN})
                self.assertEqual(seen["code"], 0)
                self.assertEqual(seen["output"], (b"", b""))

    def test_the_focus_stays_where_the_user_had_it(self):
        for name, (case, *_) in CASES.items():
            if case is not focus_case:
                continue
            with self.subTest(name):
                seen = self.results[name]
                self.assertIsNotNone(seen["client"], "the client's window never appeared")
                self.assertTrue(seen["focus before"], "the window manager did not focus the new window")
                self.assertTrue(seen["state"], "the window manager did not take the user's setting")
                self.assertEqual(seen["heard before"], ["x"])
                self.assertTrue(seen["picture"])
                self.assertEqual(seen["focus during splash and saver"], [True, True],
                                 "a window of the saver took the focus")
                self.assertEqual(seen["code"], 0)
                self.assertTrue(seen["focus after"], "the focus did not come back")
                self.assertEqual(seen["heard after"], list("hello"))
                self.assertEqual(seen["output"], (b"", b""))


if __name__ == "__main__":
    unittest.main()
