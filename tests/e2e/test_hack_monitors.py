"""vortisk-hack on a desktop of two real monitors (the X.Org dummy driver), as
Debian's xscreensaver runs it there: one hack per monitor, each on its own
window, each showing the full-screen scene of its own monitor."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from xorg_dummy import XorgDummy  # noqa: E402
from vortisk_e2e import (XScreenSaver, flower_box, full_screen_home, install_build,  # noqa: E402
                         remove_installed_build, wait_until)

# (output, width, height, x, y, primary)
MONITORS = (("DUMMY0", 800, 600, 0, 0, True), ("DUMMY1", 640, 480, 800, 0, False))


def setUpModule():
    install_build()


def tearDownModule():
    remove_installed_build()


class TwoMonitorsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = XorgDummy(MONITORS)
        cls.host = XScreenSaver(cls.server, "--mode expanding --speed 30000")
        cls.seen = cls.host.blank()
        cls.seen["hacks"] = cls.host.hacks()
        cls.seen["homes"] = []
        for _, width, height, x, y, _ in MONITORS:
            home = full_screen_home((width, height))
            expected = (x + home[0], y + home[1], home[2], home[3])

            def at_home(x=x, y=y, width=width, height=height, expected=expected):
                return flower_box(cls.server, x, y, width, height) == expected

            cls.seen["homes"].append((wait_until(at_home, 30), flower_box(cls.server, x, y, width, height),
                                      expected))
        cls.seen.update(cls.host.unblank())

    @classmethod
    def tearDownClass(cls):
        cls.host.close()
        cls.server.close()

    def test_one_hack_a_monitor(self):
        self.assertTrue(self.seen["daemon up"])
        self.assertEqual(self.seen["activate"], 0)
        self.assertEqual(len(self.seen["hacks"]), 2)

    def test_each_monitor_shows_its_own_full_screen_scene(self):
        for (found, box, expected), monitor in zip(self.seen["homes"], MONITORS):
            with self.subTest(monitor[0]):
                self.assertTrue(found, f"{box} is not {expected}")

    def test_unblanking_ends_both(self):
        self.assertEqual(self.seen["deactivate"], 0)
        self.assertTrue(self.seen["ended"])


if __name__ == "__main__":
    unittest.main()
