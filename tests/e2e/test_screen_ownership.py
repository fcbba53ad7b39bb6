"""A saver run owns the screen while other programs live on the desktop: their
windows stay under it, their keyboard focus does not keep keys from ending it,
keys during the splash reach none of them, the pointer is hidden everywhere
until the end (even when the run is killed), and a button held down does not
keep movements from ending it. Each case runs on a server of its own, with the
openbox window manager or without any."""

import fcntl
import os
import signal
import subprocess
import sys
import tempfile
import time
import unittest
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.dirname(__file__))
from Xlib import X  # noqa: E402
from vortisk_e2e import Run, WindowManager, XServer, wait_until  # noqa: E402
from test_saver import PICTURE, one_colour_bitmap, picture_box  # noqa: E402

WIDTH, HEIGHT = 1024, 768
SPLASH = (73, 101, 448, 282)
SPLASH_AND_MARGIN = 7.2 + 8
BLACK, GREEN = (0, 0, 0), (0, 255, 0)


class Desktop:
    """A server, maybe a window manager, other programs, and one saver run."""

    def __init__(self, window_manager, framebuffer=False):
        self.server = XServer(WIDTH, HEIGHT, framebuffer=framebuffer)
        self.wm = WindowManager(self.server) if window_manager else None
        self.others = []
        self.run = None
        self.config = tempfile.mkdtemp(prefix="vortisk-e2e-")
        picture = os.path.join(self.config, "green.bmp")
        one_colour_bitmap(picture, *PICTURE)
        # Slow steps: the picture stays near the middle while a case looks around it.
        with open(os.path.join(self.config, "vortisk.ini"), "w") as ini:
            ini.write("[Screensaver.vortisk]\nfile=%s\nspeed=30000\n" % picture)

    def start_other(self, *command):
        """Another program of the desktop, its output readable as it comes."""
        process = subprocess.Popen(["stdbuf", "-oL", *command], env={**os.environ, "DISPLAY": self.server.name},
                                   stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        flags = fcntl.fcntl(process.stdout, fcntl.F_GETFL)
        fcntl.fcntl(process.stdout, fcntl.F_SETFL, flags | os.O_NONBLOCK)
        self.others.append(process)
        return process

    def start_saver(self):
        self.run = Run(self.server, ["/s"], config_home=self.config)
        self.run.own_dirs.append(self.config)

    def wait_for_splash(self):
        return wait_until(lambda: SPLASH in self.server.top_windows(), 10)

    def wait_for_picture(self):
        return wait_until(lambda: picture_box(self.server) is not None, SPLASH_AND_MARGIN, step=0.05)

    def close(self):
        result = self.run.close() if self.run else (b"", b"")
        for process in self.others:
            process.kill()
            process.wait()
            process.stdout.close()
        if self.wm:
            self.wm.close()
        self.server.close()
        return result


def read_new(process):
    try:
        return process.stdout.read() or b""
    except (BlockingIOError, TypeError):
        return b""


def client_window(server, name):
    """The on-screen rectangle of the top-level window whose WM_NAME is name, or None."""
    def search(window):
        try:
            if window.get_wm_name() == name and window.get_attributes().map_state == X.IsViewable:
                g = window.get_geometry()
                at = window.translate_coords(server.root, 0, 0)
                return (-at.x, -at.y, g.width, g.height)
            children = window.query_tree().children
        except Exception:  # closed while we looked
            return None
        for child in children:
            found = search(child)
            if found:
                return found
        return None
    return search(server.root)


def wait_for_window(server, name, timeout=10):
    """The window's rectangle once it is on the screen, or None."""
    found = []

    def shown():
        box = client_window(server, name)
        if box:
            found.append(box)
        return bool(found)
    wait_until(shown, timeout)
    return found[0] if found else None


def our_task_list_entries(server):
    """The program's windows in the window manager's client list, as
    (window type, state) pairs."""
    entries = []
    for window in server.window_property(server.root, "_NET_CLIENT_LIST") or []:
        resource = server.display.create_resource_object("window", window)
        try:
            wm_class = resource.get_wm_class()
        except Exception:  # closed while we looked
            continue
        if wm_class and "vortisk" in wm_class[0].lower():
            entries.append((server.window_property(window, "_NET_WM_WINDOW_TYPE") or [],
                            server.window_property(window, "_NET_WM_STATE") or []))
    return entries


def colours_in(server, box):
    x, y, w, h = box
    x, y = max(x, 0), max(y, 0)
    w, h = min(w, WIDTH - x), min(h, HEIGHT - y)
    return {pixel for row in server.pixels(x, y, w, h) for pixel in row}


def other_window_case(window_manager):
    desktop = Desktop(window_manager)
    try:
        desktop.start_saver()
        if not desktop.wait_for_picture():
            return {"picture": False}
        desktop.start_other("xmessage", "-name", "other", "-title", "other", "A message from another program")
        box = wait_for_window(desktop.server, "other")
        if box:
            time.sleep(1)  # time for the other program to draw, were it on top
        seen = colours_in(desktop.server, box) if box else None
        desktop.server.xdotool("key", "a")
        code = desktop.run.wait(5)
        shown_after = None
        if box and wait_until(lambda: colours_in(desktop.server, box) - {BLACK, GREEN}, 5):
            shown_after = colours_in(desktop.server, box)
        out, err = desktop.close()
        return {"picture": True, "box": box, "seen": seen, "code": code, "shown after": shown_after,
                "output": (out, err)}
    except Exception:
        desktop.close()
        raise


def splash_key_case(window_manager):
    desktop = Desktop(window_manager)
    try:
        xev = desktop.start_other("xev", "-event", "keyboard", "-name", "listener")
        heard = b""

        def hears_a_key():
            nonlocal heard
            heard += read_new(xev)
            return b"KeyPress" in heard
        # The window manager gives the new window the focus; without one the focus
        # follows the pointer, which the user leaves over that window.
        x, y, _, _ = wait_for_window(desktop.server, "listener")
        desktop.server.xdotool("mousemove", str(x + 10), str(y + 10))
        heard_before = False
        for _ in range(10):
            desktop.server.xdotool("key", "b")
            if wait_until(hears_a_key, 1):
                heard_before = True
                break
        time.sleep(0.5)
        read_new(xev)
        desktop.start_saver()
        splash = desktop.wait_for_splash()
        splash_entries = our_task_list_entries(desktop.server)
        desktop.server.xdotool("key", "a")
        desktop.server.xdotool("key", "Return")
        time.sleep(1)
        result = {"heard before": heard_before, "splash": splash, "running": desktop.run.running(),
                  "heard during": read_new(xev), "splash entries": splash_entries}
        result["picture"] = desktop.wait_for_picture()
        result["saver entries"] = our_task_list_entries(desktop.server)
        desktop.server.xdotool("key", "a")
        result["code"] = desktop.run.wait(5)
        result["heard at the end"] = read_new(xev)
        result["stderr"] = desktop.close()[1]
        return result
    except Exception:
        desktop.close()
        raise


def pointer_case(ending):
    desktop = Desktop(window_manager=True, framebuffer=True)
    server = desktop.server
    try:
        server.give_root_a_pointer()
        server.xdotool("mousemove", "900", "700")
        result = {"drawn before": wait_until(server.pointer_drawn, 5)}
        desktop.start_saver()
        result["splash"] = desktop.wait_for_splash()
        time.sleep(0.5)
        # Over the desktop, over the splash, and at a far corner.
        drawn = []
        for x, y in ((900, 700), (SPLASH[0] + 40, SPLASH[1] + 40), (5, 760)):
            server.xdotool("mousemove", str(x), str(y))
            time.sleep(0.1)
            drawn.append(server.pointer_drawn())
        result["drawn during splash"] = drawn
        if ending == "kill":
            desktop.run.process.send_signal(signal.SIGKILL)
            result["code"] = desktop.run.wait(5)
        else:
            result["picture"] = desktop.wait_for_picture()
            server.xdotool("mousemove", "900", "700")
            time.sleep(0.3)
            result["drawn during saver"] = server.pointer_drawn()
            server.xdotool("key", "a")
            result["code"] = desktop.run.wait(5)
        result["drawn after"] = wait_until(server.pointer_drawn, 5)
        desktop.close()
        return result
    except Exception:
        desktop.close()
        raise


def held_button_case(window_manager):
    desktop = Desktop(window_manager)
    server = desktop.server
    try:
        server.xdotool("mousemove", "900", "700")
        desktop.start_saver()
        splash = desktop.wait_for_splash()
        # The user leans on the mouse as the splash shows and keeps the button down.
        server.xdotool("mousedown", "1")
        picture = desktop.wait_for_picture()
        time.sleep(0.3)
        server.xdotool("mousemove", "300", "300")  # the first move only records
        time.sleep(0.5)
        recorded = desktop.run.running()
        server.xdotool("mousemove", "303", "300")
        code = desktop.run.wait(5)
        server.xdotool("mouseup", "1")
        desktop.close()
        return {"splash": splash, "picture": picture, "recorded": recorded, "code": code}
    except Exception:
        desktop.close()
        raise


CASES = {
    "other window, openbox": lambda: other_window_case(True),
    "other window, no window manager": lambda: other_window_case(False),
    "key during splash, openbox": lambda: splash_key_case(True),
    "key during splash, no window manager": lambda: splash_key_case(False),
    "pointer, ended by a key": lambda: pointer_case("key"),
    "pointer, killed": lambda: pointer_case("kill"),
    "held button, openbox": lambda: held_button_case(True),
    "held button, no window manager": lambda: held_button_case(False),
}


class ScreenOwnershipTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # Each case waits out its own splash: run them side by side, a few at a time
        # (each has a server, most a window manager as well).
        with ThreadPoolExecutor(4) as pool:
            futures = {name: pool.submit(case) for name, case in CASES.items()}
            cls.results = {name: future.result() for name, future in futures.items()}

    def test_another_programs_window_stays_under_the_saver(self):
        for name in ("other window, openbox", "other window, no window manager"):
            with self.subTest(name):
                seen = self.results[name]
                self.assertTrue(seen["picture"])
                self.assertIsNotNone(seen["box"], "the other program's window never appeared")
                # Only the saver's black and its picture where the other window lies.
                self.assertLessEqual(seen["seen"], {BLACK, GREEN}, seen["box"])
                self.assertEqual(seen["code"], 0, "a key did not end the saver")
                self.assertIsNotNone(seen["shown after"], "the other window was not there after the end")
                self.assertEqual(seen["output"], (b"", b""))

    def test_a_key_during_the_splash_ends_nothing_and_reaches_no_one(self):
        for name in ("key during splash, openbox", "key during splash, no window manager"):
            with self.subTest(name):
                seen = self.results[name]
                self.assertTrue(seen["heard before"], "the listening program never had the keyboard")
                self.assertTrue(seen["splash"])
                self.assertTrue(seen["running"])
                self.assertNotIn(b"KeyPress", seen["heard during"], seen["stderr"])
                self.assertTrue(seen["picture"])
                self.assertEqual(seen["code"], 0)
                self.assertNotIn(b"KeyPress", seen["heard at the end"])
        # The window manager lists none of the saver's windows, the splash included.
        seen = self.results["key during splash, openbox"]
        self.assertEqual(seen["splash entries"], [])
        self.assertEqual(seen["saver entries"], [])

    def test_the_pointer_is_hidden_everywhere_until_the_end(self):
        for name in ("pointer, ended by a key", "pointer, killed"):
            with self.subTest(name):
                seen = self.results[name]
                self.assertTrue(seen["drawn before"], "the desktop's pointer was never seen")
                self.assertTrue(seen["splash"])
                self.assertEqual(seen["drawn during splash"], [False, False, False])
                self.assertTrue(seen["drawn after"])
        self.assertTrue(self.results["pointer, ended by a key"]["picture"])
        self.assertFalse(self.results["pointer, ended by a key"]["drawn during saver"])
        self.assertEqual(self.results["pointer, ended by a key"]["code"], 0)
        self.assertEqual(self.results["pointer, killed"]["code"], -signal.SIGKILL)

    def test_a_held_button_does_not_stop_movements_ending_the_saver(self):
        for name in ("held button, openbox", "held button, no window manager"):
            with self.subTest(name):
                seen = self.results[name]
                self.assertTrue(seen["splash"])
                self.assertTrue(seen["picture"])
                self.assertTrue(seen["recorded"], "the first move ended the saver")
                self.assertEqual(seen["code"], 0)


if __name__ == "__main__":
    unittest.main()
