"""The tests' own X servers, Xvfb and the X.Org dummy server, take their displays
from the range that VORTISK_E2E_DISPLAYS sets, past any display already held
there, so a suite never takes a display that a user's own session holds or wants."""

import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from Xlib import display as xdisplay, error  # noqa: E402
from vortisk_e2e import DISPLAYS, XServer, display_numbers, wait_until  # noqa: E402
from xorg_dummy import XorgDummy  # noqa: E402

# Far above the suite's own range, whichever it is, so no other test is in the way: 400 for
# the default one.
FIRST = display_numbers().stop + 100


def connects(name):
    try:
        xdisplay.Display(name).close()
        return True
    except (error.DisplayError, error.ConnectionClosedError, OSError):
        return False


class UsersServer:
    """An X server started as a user starts one, on the lowest display from FIRST it can take."""

    def __init__(self):
        for number in range(FIRST, FIRST + 50):
            self.process = subprocess.Popen(["Xvfb", f":{number}", "-nolisten", "tcp"],
                                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            self.name = f":{number}"
            if wait_until(lambda: self.process.poll() is not None or connects(self.name), 30) \
                    and self.process.poll() is None:
                self.number = number
                return
        raise RuntimeError(f"no display from :{FIRST} on could be taken")

    def close(self):
        self.process.terminate()
        self.process.wait(timeout=10)


class DisplaysTest(unittest.TestCase):
    def setUp(self):
        self.saved = os.environ.get(DISPLAYS)
        self.users = UsersServer()

    def tearDown(self):
        self.users.close()
        if self.saved is None:
            os.environ.pop(DISPLAYS, None)
        else:
            os.environ[DISPLAYS] = self.saved

    def assert_lands_past_the_users_display(self, start):
        first = self.users.number
        os.environ[DISPLAYS] = f"{first}-{first + 9}"
        server = start()
        try:
            number = int(server.name[1:])
            self.assertIn(number, range(first + 1, first + 10), server.name)
            # The user's server is left as it was.
            self.assertIsNone(self.users.process.poll())
            self.assertTrue(connects(self.users.name))
        finally:
            server.close()

    def test_xvfb_takes_a_free_display_of_the_range(self):
        self.assert_lands_past_the_users_display(XServer)

    def test_xorg_dummy_takes_a_free_display_of_the_range(self):
        self.assert_lands_past_the_users_display(lambda: XorgDummy((("DUMMY0", 800, 600, 0, 0, True),)))

    def test_a_range_without_a_free_display_says_so(self):
        os.environ[DISPLAYS] = str(self.users.number)
        with self.assertRaisesRegex(RuntimeError, DISPLAYS):
            XServer().close()
        for text in ("abc", f"{FIRST + 9}-{FIRST}"):
            with self.subTest(text):
                os.environ[DISPLAYS] = text
                with self.assertRaisesRegex(ValueError, DISPLAYS):
                    XServer().close()


if __name__ == "__main__":
    unittest.main()
