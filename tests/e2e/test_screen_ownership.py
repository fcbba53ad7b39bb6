"""A saver run owns the screen while other programs live on the desktop: their
windows stay under it, their keyboard focus does not keep keys from ending it,
keys during the splash reach none of them, the pointer is hidden everywhere
until the end (even when the run is killed), and a button held down does not
keep movements from ending it. Each case runs on a server of its own, with the
openbox window manager or without any."""

import os
import signal
import sys
import time
import unittest
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.dirname(__file__))
from vortisk_e2e import Desktop, SPLASH, colours_in, read_new, wait_for_window, wait_until  # noqa: E402

BLACK, GREEN = (0, 0, 0), (0, 255, 0)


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
