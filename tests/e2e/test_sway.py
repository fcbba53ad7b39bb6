"""The saver on sway: overlay layer surfaces over both outputs and the bar, the keyboard held
even when another window takes the focus, and nothing left when it ends. The desktop is a
headless sway of the session's own user; everything is done as that user would do it."""

import json
import os
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from vortisk_e2e import stop, wait_until  # noqa: E402
from test_saver import PICTURE  # noqa: E402
from sway_session import BAR_HEIGHT, OUTPUTS, Shot, SwaySession  # noqa: E402

GREEN = (0, 255, 0)
BLACK = (0, 0, 0)
RED = (255, 0, 0)  # weston-eventdemo's square
PRIMARY = (0, 0, OUTPUTS[0][1], OUTPUTS[0][2])
OTHER = (OUTPUTS[1][3], OUTPUTS[1][4], OUTPUTS[1][1], OUTPUTS[1][2])
HOME = ((PRIMARY[2] - PICTURE[0]) // 2, (PRIMARY[3] - PICTURE[1]) // 2, *PICTURE)
# The splash as designed, at 15 twips a pixel: 1095, 1515, 6720, 4230 twips.
SPLASH = (73, 101, 448, 282)
EVENT_DEMO = "org.freedesktop.weston.eventdemo"
# Inside the dialog's panels, from its top-left corner, and their colours once pressed.
DIALOG_PANEL_CORNER = (360 // 15 + 5, 1200 // 15 + 5)
SPEED_PANEL = (64, 64, 64)
EXTENT_PANEL = (128, 128, 255)


class SwayTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.sway = SwaySession()

    @classmethod
    def tearDownClass(cls):
        cls.sway.close()

    def setUp(self):
        self.config = tempfile.mkdtemp(prefix="config-", dir=self.sway.home)
        self.sway.give(self.config)

    def tearDown(self):
        self.sway.swaymsg(f'[app_id="{EVENT_DEMO}"] kill')
        wait_until(lambda: EVENT_DEMO not in self.tree(), 10)

    def settings(self, *lines):
        self.sway.settings(self.config, *lines, picture=True)

    def saver(self, env=None):
        run = self.sway.start(os.environ["VORTISK"], "/s", env={"XDG_CONFIG_HOME": self.config, **(env or {})})

        def stop():
            if run.poll() is None:
                run.kill()
            run.communicate()
        self.addCleanup(stop)
        return run

    def tree(self):
        return self.sway.swaymsg("-t", "get_tree").stdout.decode()

    def open_event_demo(self, log):
        """A window that writes down every key it gets, opened as a key binding opens it."""
        path = self.sway.writable_path(log)
        self.sway.swaymsg("exec", f"stdbuf -oL weston-eventdemo --log-key > {path}")
        self.assertTrue(wait_until(lambda: EVENT_DEMO in self.tree(), 30), "no window")
        return path

    def covered(self, shot, picture=True):
        """Both outputs show the saver alone: one colour each side, the picture on the primary."""
        other = shot.colours(OTHER)
        primary = shot.colours(PRIMARY)
        background = shot.pixel(PRIMARY[0] + 2, PRIMARY[1] + 2)
        expected = {background, GREEN} if picture else {background}
        return other == {background} and primary == expected

    def test_splash_covers_then_pointer_moves(self):
        self.settings("speed=0")
        # The user's pointer rests on the primary output: sway gives its workspace the focus, and
        # the window opens there (sway 1.10 starts with the focus on the other one).
        self.assertEqual(self.sway.pointer("100,100"), 0)
        keys = self.open_event_demo("keys-a")
        self.assertTrue(wait_until(lambda: RED in self.sway.screenshot().colours(PRIMARY), 30), "window not drawn")
        before = self.sway.screenshot()
        # Neither an X display that does not answer nor the toolkit platform chosen changes where it runs.
        run = self.saver(env={"DISPLAY": ":4242", "QT_QPA_PLATFORM": "wayland"})
        x, y, w, h = SPLASH
        self.assertTrue(wait_until(lambda: self.sway.screenshot().pixel(x + 3, y + 3) != before.pixel(x + 3, y + 3),
                                   15), "no splash")
        shot = self.sway.screenshot()
        face = shot.pixel(x + 3, y + 3)
        self.assertEqual(shot.box_of(face, (x - 10, y - 10, w + 20, h + 20)), SPLASH)
        self.assertNotIn(RED, shot.colours(SPLASH), "the window shows through the splash")
        # The splash holds the keyboard and has no keys of its own: the run goes on.
        self.assertEqual(self.sway.keys("k"), 0)
        self.assertIsNone(run.poll(), "a key ended the splash")

        self.assertTrue(wait_until(lambda: self.covered(self.sway.screenshot()), 30), "outputs not covered")
        shot = self.sway.screenshot()
        self.assertEqual(shot.pixel(2, 2), BLACK)
        self.assertEqual(shot.box_of(GREEN, PRIMARY), HOME)
        self.assertEqual(shot.colours((0, 0, PRIMARY[2], BAR_HEIGHT)), {BLACK}, "the bar shows")

        # Moves of a pixel at a time are no movement.
        self.assertEqual(self.sway.pointer("100,100", "+1,0", "+0,1", "+1,1", "+-1,0"), 0)
        time.sleep(1)
        self.assertIsNone(run.poll(), "ended by 1-pixel moves")
        self.assertEqual(self.sway.pointer("+3,0"), 0)
        self.assertEqual(run.wait(10), 0)

        def restored():
            now = self.sway.screenshot()
            return RED in now.colours(PRIMARY) and now.colours(OTHER) == before.colours(OTHER) \
                and now.colours((0, 0, PRIMARY[2], BAR_HEIGHT)) == before.colours((0, 0, PRIMARY[2], BAR_HEIGHT))
        self.assertTrue(wait_until(restored, 10), "the saver left something on the screen")
        with open(keys) as log:
            self.assertNotIn("pressed", log.read())

    def test_keyboard_held_against_a_focused_window(self):
        self.settings("type=Expand&ing")
        run = self.saver()
        self.assertTrue(wait_until(lambda: self.covered(self.sway.screenshot()), 30), "outputs not covered")

        def stepping():
            box = self.sway.screenshot().box_of(GREEN, PRIMARY)
            return box and box[2] > PICTURE[0]
        self.assertTrue(wait_until(stepping, 20), "the picture does not grow")

        def crept():
            shot = self.sway.screenshot()
            return self.covered(shot) and shot.pixel(2, 2) != BLACK
        self.assertTrue(wait_until(crept, 30), "the colour does not creep on both outputs")

        keys = self.open_event_demo("keys-b")
        self.sway.swaymsg(f'[app_id="{EVENT_DEMO}"] focus')
        # Each output shows one frame of the creeping colour at a time: seen whole at some moment.
        self.assertTrue(wait_until(lambda: self.covered(self.sway.screenshot()), 10), "the window shows")
        deadline = time.monotonic() + 2
        while time.monotonic() < deadline:
            shot = self.sway.screenshot()
            self.assertNotIn(RED, shot.colours(PRIMARY) | shot.colours(OTHER), "the window shows")
        self.assertIsNone(run.poll())
        self.assertEqual(self.sway.keys("x"), 0)
        self.assertEqual(run.wait(10), 0)
        with open(keys) as log:
            self.assertNotIn("pressed", log.read(), "the window got the key")
        # The window gets the keys once the saver is gone.
        self.assertEqual(self.sway.keys("y"), 0)

        def logged():
            with open(keys) as log:
                return "pressed" in log.read()
        self.assertTrue(wait_until(logged, 10), "the window gets no keys at all")

    def test_the_dialog_opens_natively_and_takes_its_access_keys(self):
        # Neither DISPLAY nor QT_QPA_PLATFORM set: this sway has no XWayland.
        heard = os.path.join(self.config, "dialog-protocol")
        run = self.sway.start_heard(heard, os.environ["VORTISK"], "/c", env={"XDG_CONFIG_HOME": self.config})
        self.addCleanup(lambda: run.poll() is None and run.kill())

        def content():
            for node in json.loads(self.tree()).get("nodes", []):
                # Shown, and given the keyboard by sway.
                found = find_node(node, lambda n: n.get("pid") == run.pid and n.get("visible") and n.get("focused"))
                if found:
                    return found["rect"]["x"] + found["window_rect"]["x"], \
                        found["rect"]["y"] + found["window_rect"]["y"]
            return None
        self.assertTrue(wait_until(lambda: content() and self.sway.active_with_keyboard(heard) or run.poll() is not None,
                                   20) and run.poll() is None, "no dialog: %r" % (run.poll(),))

        def corner():
            # Where the panel's corner is now: sway may still be placing the dialog.
            x, y = content() or (0, 0)
            return x + DIALOG_PANEL_CORNER[0], y + DIALOG_PANEL_CORNER[1]

        def shows(colour):
            return wait_until(lambda: self.sway.screenshot().pixel(*corner()) == colour, 10)
        keys = self.sway.keys
        for key, panel in (("p", SPEED_PANEL), ("s", EXTENT_PANEL)):
            self.assertEqual(keys("-M", "alt", key, "-m", "alt"), 0)
            focused = find_node(json.loads(self.tree()), lambda n: n.get("focused"))
            self.assertTrue(shows(panel), f"alt+{key}: {self.sway.screenshot().pixel(*corner())} at {corner()}, "
                            f"the keyboard on {focused and (focused.get('name'), focused.get('pid'))}")
        # The pressed button has the focus: one Tab reaches the extent box.
        self.assertEqual(keys("-k", "Tab", "-M", "ctrl", "a", "-m", "ctrl", "2.5"), 0)
        self.assertEqual(keys("-M", "alt", "o", "-m", "alt"), 0)
        self.assertEqual(run.wait(10), 0)
        with open(os.path.join(self.config, "vortisk.ini")) as ini:
            self.assertIn("Extent= 2.5\n", ini.read())


def find_node(node, wanted):
    if wanted(node):
        return node
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        found = find_node(child, wanted)
        if found:
            return found
    return None


class SwayOutputsTest(unittest.TestCase):
    """An output that comes during a run (sway 1.7 can add a headless one, not take it away),
    a click on an output beside the primary one, and an output sway scales."""

    def test_an_output_that_comes_is_covered(self):
        # The primary output is the one at the origin, whatever order sway names them in: here
        # the second.
        sway = SwaySession(outputs=(("HEADLESS-2", *OUTPUTS[0][1:]), ("HEADLESS-1", *OUTPUTS[1][1:])))
        self.addCleanup(sway.close)
        # A still picture on black: whatever is not black is not covered.
        config = sway.settings("config-outputs", "speed=0")
        # The pointer rests on the other output, where the user clicks at the end.
        self.assertEqual(sway.pointer(f"{OTHER[0] + 200},{OTHER[1] + 200}"), 0)
        run = sway.start(os.environ["VORTISK"], "/s", env={"XDG_CONFIG_HOME": config})
        self.addCleanup(lambda: run.poll() is None and run.kill())
        black = (0, 0, 0)
        self.assertTrue(wait_until(lambda: sway.screenshot().colours(OTHER) == {black}, 30), "not covered")
        # A new output lies right of the others.
        self.assertEqual(sway.swaymsg("create_output").returncode, 0)

        def all_covered():
            shot = sway.screenshot()
            third = (OUTPUTS[1][3] + OUTPUTS[1][1], 0, 100, 100)
            return shot.width > OTHER[0] + OTHER[2] and shot.colours(OTHER) == {black} \
                and shot.colours(third) == {black}
        self.assertTrue(wait_until(all_covered, 20), "the new output is not covered")
        self.assertIsNone(run.poll())
        # A click on another output ends the run as one on the saver window.
        self.assertEqual(sway.pointer("click"), 0)
        self.assertEqual(run.wait(10), 0)

    def test_a_scaled_output_is_covered_at_its_size(self):
        # At scale 2 sway places an output of 1600 by 1200 pixels as 800 by 600: the saver window
        # is laid out for that, and each of its pixels shows as two by two.
        sway = SwaySession(outputs=(("HEADLESS-1", 1600, 1200, 0, 0, 2),))
        self.addCleanup(sway.close)
        config = sway.settings("config-scaled", "speed=0", picture=True)
        run = sway.start(os.environ["VORTISK"], "/s", env={"XDG_CONFIG_HOME": config})
        self.addCleanup(lambda: run.poll() is None and run.kill())
        home = tuple(2 * n for n in ((800 - PICTURE[0]) // 2, (600 - PICTURE[1]) // 2, *PICTURE))

        def covered():
            shot = sway.screenshot()
            return shot.width == 1600 and shot.box_of(GREEN, (0, 0, 1600, 1200)) == home \
                and shot.colours((0, 0, 1600, 1200)) == {BLACK, GREEN}
        self.assertTrue(wait_until(covered, 30), "the picture is not at home on the scaled output")
        self.assertEqual(sway.keys("k"), 0)
        self.assertEqual(run.wait(10), 0)


class NestedSway:
    """A sway of two outputs inside the headless one, each output a window there: closing the
    window takes the output away, as unplugging a monitor does."""

    def __init__(self, outer, outer_width):
        self.outer = outer
        self.outer_width = outer_width
        self.layout = None
        self.runtime = outer.writable_path("nested")
        os.mkdir(self.runtime, 0o700)
        with open(os.path.join(self.runtime, "config"), "w") as config:
            config.write("output * bg #405060 solid_color\nxwayland disable\n")
        outer.give(self.runtime)
        outer.give(os.path.join(self.runtime, "config"))
        self.env = {"XDG_RUNTIME_DIR": self.runtime, "WAYLAND_DISPLAY": ""}
        self.log = os.path.join(self.runtime, "log")
        self.process = outer.start("sh", "-c", 'exec "$@" > "$0" 2>&1', self.log, "env", "WLR_BACKENDS=wayland",
                                   "WLR_WL_OUTPUTS=2", "WLR_RENDERER=pixman", "WLR_LIBINPUT_NO_DEVICES=1",
                                   f"WAYLAND_DISPLAY={os.path.join(outer.home, outer.socket)}",
                                   f"XDG_RUNTIME_DIR={self.runtime}", "sway", "-c",
                                   os.path.join(self.runtime, "config"), output=False)
        if not wait_until(self._started, 30, step=0.2):
            self.close()
            with open(self.log, errors="replace") as log:
                raise RuntimeError(f"the nested sway did not start (layout {self.layout}): " + log.read()[-3000:])

    def _started(self):
        names = [n for n in os.listdir(self.runtime) if n.startswith("wayland-") and not n.endswith(".lock")]
        if not names:
            return False
        self.env["WAYLAND_DISPLAY"] = names[0]
        # Both outputs side by side, once the headless sway has tiled their windows in its own
        # output (they open larger).
        shot = self.screenshot()
        self.layout = (shot.width, shot.height)
        return shot.height < shot.width <= self.outer_width

    def screenshot(self):
        return Shot(self.outer.command("env", *(f"{k}={v}" for k, v in self.env.items()), "grim", "-t", "ppm",
                                       "-").stdout)

    def start(self, *args, env=None):
        return self.outer.start(*args, env={**self.env, **(env or {})})

    def keys(self, text):
        return self.outer.command("env", *(f"{k}={v}" for k, v in self.env.items()), "wtype", "-s", "600",
                                  text).returncode

    def close(self):
        stop(self.process)


class SwayPrimaryGoneTest(unittest.TestCase):
    """The primary output taken away during a run: by closing a nested sway's window where that
    sway runs (1.7), by unplugging a headless output where sway can (1.8 and later: 1.10's
    nested sway loses its own connection on Debian 13's headless one)."""

    def test_the_picture_follows_the_new_primary(self):
        version = subprocess.run(["sway", "--version"], capture_output=True, text=True).stdout.split()[2]
        nested_only = tuple(int(n) for n in version.split(".")[:2]) < (1, 8)
        outer = SwaySession(outputs=(("HEADLESS-1", 1280, 600, 0, 0),) if nested_only else
                            (("HEADLESS-1", 640, 500, 0, 0), ("HEADLESS-2", 560, 420, 640, 0)))
        self.addCleanup(outer.close)
        session = outer
        if nested_only:
            session = NestedSway(outer, 1280)
            self.addCleanup(session.close)
        # Each cycle a short one: the picture comes home often.
        config = outer.settings("config-primary", "speed=20", "extent=1", picture=True)
        run = session.start(os.environ["VORTISK"], "/s", env={"XDG_CONFIG_HOME": config})
        self.addCleanup(lambda: run.poll() is None and run.kill())
        seen = []

        def at_home(width):
            """The picture about its home on the output at the layout's left, of that width,
            nothing of it elsewhere: each short cycle takes it a few steps from there."""
            shot = session.screenshot()
            box = shot.box_of(GREEN, (0, 0, shot.width, shot.height))
            home = ((width or shot.width) - PICTURE[0]) // 2, (shot.height - PICTURE[1]) // 2
            seen[:] = [box, home, shot.width, run.poll()]
            return box is not None and all(abs(a - b) <= 6 for a, b in zip(box, (*home, *PICTURE)))

        # The first output, at the origin: half the nested layout, or the first headless one.
        first = (lambda: session.screenshot().width // 2) if nested_only else (lambda: 640)
        self.assertTrue(wait_until(lambda: at_home(first()), 30), "the picture is not on the primary: %r" % seen)
        both = seen[2]
        seen.clear()
        if nested_only:
            gone = outer.swaymsg('[title="wlroots - WL-1"]', "kill")
        else:
            gone = outer.swaymsg("output", "HEADLESS-1", "unplug")
        self.assertEqual(gone.returncode, 0, gone)
        self.assertTrue(wait_until(lambda: session.screenshot().width not in (0, both), 20), "the output stays")
        # The other output, alone now, is the primary, at the origin or not.
        self.assertTrue(wait_until(lambda: at_home(None), 20), "the picture is not at home on the new primary: %r" % seen)
        self.assertIsNone(run.poll())
        self.assertEqual(session.keys("k"), 0)
        self.assertEqual(run.wait(10), 0)


if __name__ == "__main__":
    unittest.main()
