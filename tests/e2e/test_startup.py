"""The start-up run as a user sees it: the splash, the black screen, the pointer,
and the command lines that open nothing."""

import os
import signal
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from vortisk_e2e import Run, XServer, wait_until  # noqa: E402

SPLASH = (73, 101, 448, 282)  # 1095, 1515, 6720, 4230 twips at 15 twips a pixel


class StartupTest(unittest.TestCase):
    def setUp(self):
        self.server = XServer()

    def tearDown(self):
        self.server.close()

    def test_saver_run_shows_splash_then_black_screen(self):
        run = Run(self.server, ["/s"])
        try:
            started = time.monotonic()
            self.assertTrue(wait_until(lambda: SPLASH in self.server.top_windows(), 5),
                            self.server.top_windows())
            x, y, w, h = SPLASH
            # The pointer is hidden over the program's windows.
            self.server.xdotool("mousemove", str(x + w // 2), str(y + h // 2))
            self.assertTrue(wait_until(self.server.pointer_is_blank, 2))
            # The splash's face is grey, the desktop around it black.
            self.assertTrue(wait_until(lambda: self.server.pixel(x + 10, y + 10) != (0, 0, 0), 3))
            self.assertEqual(self.server.pixel(x - 5, y - 5), (0, 0, 0))
            # Input during the splash does nothing.
            self.server.xdotool("mousemove", str(x + 20), str(y + 20))
            self.server.xdotool("key", "a")
            time.sleep(0.3)
            self.assertTrue(run.running())
            # After 7.2 s one window covers the screen, black, and the splash is gone.
            full = (0, 0, 1024, 768)
            def splash_replaced():
                windows = self.server.top_windows()
                return full in windows and SPLASH not in windows
            self.assertTrue(wait_until(splash_replaced, 12))
            self.assertGreater(time.monotonic() - started, 6.5)
            self.assertTrue(wait_until(lambda: self.server.pixel(x + 10, y + 10) == (0, 0, 0), 2))
            self.assertTrue(self.server.pointer_is_blank())
            self.assertTrue(run.running())
            # A termination request ends the run as any other way out does.
            run.process.send_signal(signal.SIGTERM)
            self.assertEqual(run.wait(5), 0)
        finally:
            out, err = run.close()
        self.assertEqual(out, b"")

    def test_unknown_switches_open_nothing(self):
        for args in (["/S"], ["/p", "123"], ["/c:123"], ["-s"], ["/a"], ["/X"]):
            with self.subTest(args=args):
                run = Run(self.server, args)
                code = run.wait(5)
                out, err = run.close()
                self.assertEqual(code, 0)
                self.assertEqual((out, err), (b"", b""))
                self.assertEqual(self.server.top_windows(), [])

    def test_without_a_display_one_clear_line_and_status_1(self):
        missing = ":%d" % (int(self.server.name[1:]) + 500)
        cases = (
            ({}, ["/s"], b"DISPLAY is not set"),
            ({}, ["/c"], b"DISPLAY is not set"),
            ({"DISPLAY": missing}, ["/s"], missing.encode()),
            ({"DISPLAY": missing}, ["/c"], missing.encode()),
            # The saver could not hold a Wayland session's keys: it says so rather than ask for X.
            ({"WAYLAND_DISPLAY": "wayland-0"}, ["/s"], b"Wayland session"),
            ({"WAYLAND_DISPLAY": "wayland-0"}, ["/c"], b"DISPLAY is not set"),
        )
        for display_env, args, named in cases:
            with self.subTest(env=display_env, args=args):
                run = Run(self.server, args, display_env=display_env)
                code = run.wait(10)
                out, err = run.close()
                self.assertEqual(code, 1)
                self.assertEqual(out, b"")
                self.assertEqual(err.count(b"\n"), 1, err)
                self.assertIn(named, err)
                self.assertTrue(err.startswith(b"vortisk: "), err)
        # A command line that opens nothing needs no display.
        run = Run(self.server, ["/S"], display_env={})
        self.assertEqual(run.wait(5), 0)
        self.assertEqual(run.close(), (b"", b""))

    def test_the_dialog_of_a_wayland_session_opens_through_its_x_display(self):
        run = Run(self.server, ["/c"], display_env={"DISPLAY": self.server.name, "WAYLAND_DISPLAY": "wayland-0"})
        try:
            self.assertTrue(wait_until(lambda: len(self.server.top_windows()) == 1, 10), self.server.top_windows())
            self.assertTrue(run.running())
        finally:
            out, err = run.close()
        self.assertEqual(out, b"")

    def test_second_copy_exits_and_leaves_first_alone(self):
        first = Run(self.server, ["/c"])
        try:
            self.assertTrue(wait_until(lambda: len(self.server.top_windows()) == 1, 5))
            for args in (["/s"], ["/c"], []):
                with self.subTest(args=args):
                    second = Run(self.server, args, runtime_dir=first.runtime_dir)
                    self.assertEqual(second.wait(5), 0)
                    second.close()
                    self.assertTrue(first.running())
                    self.assertEqual(len(self.server.top_windows()), 1)
        finally:
            first.close()


if __name__ == "__main__":
    unittest.main()
