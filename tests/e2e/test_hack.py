"""vortisk-hack in its real hosts: Debian's xscreensaver daemon starts it on its
own window when it blanks the screen and ends it when it unblanks; a host's
small preview window shows the full-screen run in miniature and is followed
when it changes; and the installed files are where xscreensaver-settings,
mate-screensaver and xfce4-screensaver look for them."""

import os
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.dirname(__file__))
from Xlib import X  # noqa: E402
from vortisk_e2e import (HEIGHT, Run, WIDTH, XScreenSaver, XServer, flower_box, full_screen_home,  # noqa: E402
                         install_build, installed_hack, remove_installed_build, wait_until)

HOST_WHITE = (255, 255, 255)


def setUpModule():
    install_build()


def tearDownModule():
    remove_installed_build()



def colour_value(rgb):
    """A pixel as the program's colour number: red in the low byte."""
    red, green, blue = rgb
    return red | green << 8 | blue << 16


def centre(box):
    return (box[0] + box[2] / 2, box[1] + box[3] / 2)


class XScreenSaverTest(unittest.TestCase):
    """The hack as xscreensaver runs it on the one screen."""

    SPEED, EXTENT = 120, "1.2"  # a cycle of 6 ticks: 0.72 s

    @classmethod
    def setUpClass(cls):
        cls.server = XServer(WIDTH, HEIGHT)
        cls.host = XScreenSaver(cls.server, f"--mode expanding --speed {cls.SPEED} --extent {cls.EXTENT}")
        cls.seen = cls.watch()

    @classmethod
    def watch(cls):
        """Blanks, watches the screen for a few cycles, unblanks."""
        seen = {"boxes": [], "corners": [], **cls.host.blank()}
        seen["hacks"] = cls.host.hacks()
        deadline = time.monotonic() + 12 * cls.SPEED * 6 / 1000
        while time.monotonic() < deadline:
            seen["boxes"].append(flower_box(cls.server))
            seen["corners"].append(colour_value(cls.server.pixel(2, 2)))
        seen.update(cls.host.unblank())
        return seen

    @classmethod
    def tearDownClass(cls):
        cls.daemon_log = cls.host.close()
        cls.server.close()

    def setUp(self):
        self.assertTrue(self.seen["daemon up"], "xscreensaver did not start")
        self.assertEqual(self.seen["activate"], 0)
        self.assertTrue(self.seen["started"], "xscreensaver started no vortisk-hack")

    def test_one_hack_for_the_one_screen(self):
        self.assertEqual(len(self.seen["hacks"]), 1)

    def test_flower_zooms_on_black(self):
        boxes = [box for box in self.seen["boxes"] if box]
        self.assertGreater(len(boxes), 10, "the flower was hardly seen")
        # On black while the first cycle runs, and at home in the middle of the
        # screen at each cycle's turn, exactly where a full-screen saver puts it.
        self.assertTrue(any(box and corner == 0 for box, corner in zip(self.seen["boxes"], self.seen["corners"])))
        home = full_screen_home()
        self.assertTrue(any(all(abs(a - b) <= 1 for a, b in zip(box, home)) for box in boxes),
                        f"never at home {home}")
        heights = [box[3] for box in boxes]
        self.assertGreater(max(heights), min(heights) * 1.15, "the flower did not zoom")
        self.assertLess(max(heights), min(heights) * 1.5, "the flower grew past the extent")

    def test_colour_creeps(self):
        corners = self.seen["corners"]
        # Every cycle after the first adds 1, 220, 220, 1, 220, 220 ...
        creep, value = [0], 0
        for step in range(30):
            value += (1, 220, 220)[step % 3]
            creep.append(value)
        self.assertTrue(set(corners) <= set(creep), sorted(set(corners) - set(creep)))
        self.assertEqual(corners, sorted(corners), "the colour went back")
        self.assertGreaterEqual(len(set(corners)), 4, "the colour hardly crept")

    def test_unblanking_ends_the_hack(self):
        self.assertEqual(self.seen["deactivate"], 0)
        self.assertTrue(self.seen["ended"], "the hack outlived the blanking")


class PreviewTest(unittest.TestCase):
    """A host's preview: a small window of the host's own, handed over as
    XSCREENSAVER_WINDOW or --window-id, as xscreensaver-settings does."""

    def setUp(self):
        self.server = XServer(WIDTH, HEIGHT)
        self.runs = []
        screen = self.server.display.screen()
        self.grey = (0x80, 0x80, 0x80)
        self.server.root.change_attributes(background_pixel=0x808080)
        self.server.root.clear_area(0, 0, WIDTH, HEIGHT)
        self.host = self.server.root.create_window(
            100, 150, 320, 240, 0, screen.root_depth, X.InputOutput, X.CopyFromParent,
            background_pixel=screen.white_pixel, override_redirect=True)
        self.host.map()
        self.server.display.sync()

    def tearDown(self):
        for run in self.runs:
            run.close()
        self.server.close()

    def start(self, args, host_window=None):
        environment = {"DBUS_SESSION_BUS_ADDRESS": "disabled:"}
        if host_window is not None:
            environment["XSCREENSAVER_WINDOW"] = host_window
        run = Run(self.server, args, program=installed_hack(), environment=environment)
        self.runs.append(run)
        return run

    def host_area(self):
        g = self.host.get_geometry()
        return (g.x, g.y, g.width, g.height)

    def covered(self):
        """True when no pixel of the host's own white is left in its window."""
        x, y, w, h = self.host_area()
        return all(HOST_WHITE not in row for row in self.server.pixels(x, y, w, h))

    def assert_miniature(self, home):
        """The full-screen scene shrunk to fit the host's window, centred in it."""
        x, y, w, h = self.host_area()
        scale = min(w / WIDTH, h / HEIGHT)
        margin_x, margin_y = (w - WIDTH * scale) / 2, (h - HEIGHT * scale) / 2
        expected = (x + margin_x + home[0] * scale, y + margin_y + home[1] * scale, home[2] * scale, home[3] * scale)

        def fits():
            box = flower_box(self.server, x, y, w, h)
            return box is not None and all(abs(a - b) <= 2 for a, b in zip(box, expected))

        self.assertTrue(wait_until(fits, 20), f"miniature {flower_box(self.server, x, y, w, h)} in {(x, y, w, h)},"
                                              f" expected {expected}")
        box = flower_box(self.server, x, y, w, h)
        self.assertTrue(wait_until(self.covered, 10), "the host's window still shows its own white")
        # Nothing is drawn outside the host's window.
        self.assertEqual(flower_box(self.server), box)
        self.assertEqual(self.server.pixel(x - 1, y - 1), self.grey)
        self.assertEqual(self.server.pixel(x + w, y + h), self.grey)

    def test_root_is_the_full_screen_scene_below_the_windows(self):
        hack = self.start(["-root", "-speed", "30000", "-mode", "expanding"])
        home = full_screen_home()
        # The white window stays in front of the scene, as in front of the desktop.
        self.assertTrue(wait_until(lambda: self.server.pixel(2, 2) == (0, 0, 0), 20), "no scene on the root")
        self.assertFalse(self.covered())
        self.host.unmap()
        self.server.display.sync()
        seen = lambda: flower_box(self.server)  # noqa: E731
        self.assertTrue(wait_until(lambda: seen() and all(abs(a - b) <= 1 for a, b in zip(seen(), home)), 20),
                        f"{seen()} is not at home {home}")
        hack.process.terminate()
        self.assertEqual(hack.wait(10), 0)

    def test_miniature_is_centred_fits_and_follows_the_window(self):
        home = full_screen_home()
        for how in ("XSCREENSAVER_WINDOW", "--window-id"):
            with self.subTest(how):
                self.host.configure(width=320, height=240)
                self.server.display.sync()
                still = ["-speed", "30000", "-mode", "expanding"]
                if how == "--window-id":
                    hack = self.start(["--window-id", hex(self.host.id), *still])
                else:
                    hack = self.start(["--root", *still], host_window="0x%X" % self.host.id)
                self.assert_miniature(home)
                # The host makes its preview wider and lower: the scene follows it.
                self.host.configure(width=480, height=200)
                self.server.display.sync()
                self.assert_miniature(home)
                hack.process.send_signal(signal.SIGTERM)
                self.assertEqual(hack.wait(10), 0)
                self.assertEqual(hack.close(), (b"", b""))

    def test_preview_animates_and_ends_with_its_window(self):
        hack = self.start(["--root", "-mode", "expanding", "-speed", "40", "-extent", "1.5"],
                          host_window=str(self.host.id))
        x, y, w, h = self.host_area()
        self.assertTrue(wait_until(lambda: flower_box(self.server, x, y, w, h) is not None, 20))
        heights = set()

        def zoomed():
            box = flower_box(self.server, x, y, w, h)
            if box:
                heights.add(box[3])
            return len(heights) > 3

        wait_until(zoomed, 10)
        self.assertGreater(len(heights), 3, "the miniature did not zoom")
        # The host closes its preview: the hack has nothing left to draw in.
        self.host.destroy()
        self.server.display.sync()
        self.assertEqual(hack.wait(10), 0)
        self.assertEqual(hack.close(), (b"", b""))

    def test_sigint_and_sigterm_end_at_once(self):
        for sig in (signal.SIGINT, signal.SIGTERM):
            with self.subTest(sig.name):
                hack = self.start(["--root"], host_window=hex(self.host.id))
                x, y, w, h = self.host_area()
                self.assertTrue(wait_until(self.covered, 20))
                hack.process.send_signal(sig)
                self.assertEqual(hack.wait(5), 0)

    def test_a_window_larger_than_the_screen_costs_a_screen(self):
        # X allows windows up to 32767 pixels a side; only a screen's worth can be seen.
        self.host.configure(x=0, y=0, width=32767, height=32767)
        self.server.display.sync()
        hack = self.start(["--window-id", hex(self.host.id), "-speed", "30000"])
        self.assertTrue(wait_until(lambda: hack.process.poll() is None and self.server.pixel(2, 2) == (0, 0, 0), 20),
                        "the scene is not drawn in the corner that is seen")
        drawn = [child.get_geometry() for child in self.host.query_tree().children]
        self.assertTrue(drawn, "the hack drew in no window of its own inside the host's")
        for g in drawn:
            self.assertLessEqual(g.width, WIDTH)
            self.assertLessEqual(g.height, HEIGHT)
        with open(f"/proc/{hack.process.pid}/status") as status:
            peak_kb = next(int(line.split()[1]) for line in status if line.startswith("VmHWM:"))
        # A window's worth of pixels would be 4 GiB; a screen's is 3 MiB.
        self.assertLess(peak_kb, 512 * 1024, f"peak {peak_kb} kB")
        hack.process.terminate()
        self.assertEqual(hack.wait(10), 0)

    def test_a_window_that_does_not_exist(self):
        hack = self.start(["--window-id", "0x7fffff0"])
        self.assertEqual(hack.wait(20), 1)
        self.assertIn(b"no window 0x7fffff0", hack.close()[1])


class CommandLineTest(unittest.TestCase):
    def run_hack(self, *args):
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "XSCREENSAVER_WINDOW")}
        return subprocess.run([installed_hack(), *args], env=env, capture_output=True, timeout=30)

    def test_version_help_and_bad_options(self):
        version = self.run_hack("--version")
        self.assertEqual((version.returncode, version.stdout, version.stderr), (0, b"vortisk-hack 1.02\n", b""))
        for ask in ("--help", "-help"):
            usage = self.run_hack(ask)
            self.assertEqual(usage.returncode, 0)
            self.assertTrue(usage.stdout.startswith(b"Usage: vortisk-hack"))
        for bad in (["-bogus"], ["-speed"], ["-mode", "sideways"], ["-extent", "big"]):
            with self.subTest(bad=bad):
                refused = self.run_hack(*bad)
                self.assertEqual(refused.returncode, 1)
                self.assertEqual(refused.stdout, b"")
                self.assertIn(b"Usage: vortisk-hack", refused.stderr)

    def test_without_a_display_one_line_in_its_own_name(self):
        alone = self.run_hack("-window")
        self.assertEqual(alone.returncode, 1)
        self.assertEqual(alone.stdout, b"")
        self.assertEqual(alone.stderr, b"vortisk-hack: cannot open a display: DISPLAY is not set\n")


class HostFilesTest(unittest.TestCase):
    """Installed as a Debian package would be (prefix /usr, staged in DESTDIR)."""

    @classmethod
    def setUpClass(cls):
        cls.stage = tempfile.mkdtemp(prefix="vortisk-e2e-stage-")
        subprocess.run([os.environ["VORTISK_CMAKE"], "--install", os.environ["VORTISK_BUILD"], "--prefix", "/usr"],
                       env={**os.environ, "DESTDIR": cls.stage}, check=True, stdout=subprocess.DEVNULL)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.stage, ignore_errors=True)

    def staged(self, path):
        return os.path.join(self.stage, path.lstrip("/"))

    def entry(self):
        path = self.staged("/usr/share/applications/screensavers/vortisk-hack.desktop")
        keys = {}
        with open(path, encoding="utf-8") as entry:
            for line in entry:
                if "=" in line and not line.startswith("#"):
                    key, value = line.rstrip("\n").split("=", 1)
                    keys[key] = value
        return path, keys

    def test_screen_saver_entry_for_mate_and_xfce(self):
        # mate-screensaver and xfce4-screensaver list the entries of category
        # Screensaver under applications/, and run a theme only when its
        # program lies in one of their hack folders (/usr/libexec/xscreensaver
        # among them).
        path, keys = self.entry()
        checked = subprocess.run(["desktop-file-validate", path], capture_output=True, text=True)
        self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)
        self.assertNotIn("error", checked.stdout + checked.stderr)
        self.assertEqual(keys["Type"], "Application")
        self.assertEqual(keys["Name"], "Vortisk")
        self.assertIn("Screensaver", keys["Categories"].split(";"))
        self.assertTrue({"MATE", "XFCE"} <= set(keys["OnlyShowIn"].split(";")))
        program, *arguments = shlex.split(keys["Exec"])
        self.assertEqual(program, "/usr/libexec/xscreensaver/vortisk-hack")
        self.assertEqual(keys["TryExec"], program)
        self.assertTrue(os.access(self.staged(program), os.X_OK))
        accepted = subprocess.run([self.staged(program), *arguments, "--version"], capture_output=True)
        self.assertEqual(accepted.returncode, 0, accepted.stderr)

    def test_xscreensaver_settings_for_every_option(self):
        path = self.staged("/usr/share/xscreensaver/config/vortisk-hack.xml")
        root = ElementTree.parse(path).getroot()
        self.assertEqual((root.tag, root.get("name"), root.get("_label")), ("screensaver", "vortisk-hack", "Vortisk"))
        self.assertTrue(os.access(self.staged("/usr/libexec/xscreensaver/vortisk-hack"), os.X_OK))
        base = shlex.split(root.find("command").get("arg"))
        numbers = root.findall("number")
        self.assertEqual([(n.get("id"), n.get("type")) for n in numbers], [("speed", "slider"), ("extent", "slider")])
        files = root.findall("file")
        self.assertEqual([f.get("id") for f in files], ["file"])
        menus = root.findall("select")
        self.assertEqual([m.get("id") for m in menus], ["mode"])
        # Every value the dialog can give must be taken by the hack.
        lines = []
        for number in numbers:
            for value in (number.get("low"), number.get("high"), number.get("default")):
                lines.append(number.get("arg").replace("%", value))
        lines.append(files[0].get("arg").replace("%", "'/home/a user/My Pictures/sun.bmp'"))
        options = menus[0].findall("option")
        self.assertEqual(len(options), 3)
        lines += [option.get("arg-set") for option in options if option.get("arg-set")]
        for line in lines:
            with self.subTest(line):
                accepted = subprocess.run([self.staged("/usr/libexec/xscreensaver/vortisk-hack"), *base,
                                           *shlex.split(line), "--version"], capture_output=True)
                self.assertEqual(accepted.returncode, 0, accepted.stderr)


if __name__ == "__main__":
    unittest.main()
