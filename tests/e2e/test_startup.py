"""The start-up run as a user sees it: the splash, the black screen, the pointer,
and the command lines that open nothing."""

import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from vortisk_e2e import DIALOG_TITLE, Run, SPLASH, XServer, process_status, wait_until  # noqa: E402

FULL = (0, 0, 1024, 768)
# Inside the dialog's panels, and the speed panel's colour there once Select S&peed is pressed.
PANEL_CORNER = (75 + 360 // 15 + 5, 103 + 1200 // 15 + 5)
SPEED_PANEL = (64, 64, 64)
HACK_WINDOW = (256, 192, 512, 384)  # its own window: half the screen, centred
# What the shell's redirections close, as desktops and idle watchers start programs
# (xautolock closes standard output and error).
CLOSED_STREAMS = {"all three": "<&- >&- 2>&-", "output and error": ">&- 2>&-"}
XAUTOLOCK_WINDOW = (-1, -1, 1, 1)  # the 1 by 1 window xautolock keeps for itself


def started_at(pid):
    """When a process started, in the kernel's clock ticks since boot."""
    return int(process_status(pid)[19])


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
            # The dialog opens natively on Wayland: here no compositor answers.
            ({"WAYLAND_DISPLAY": "wayland-0"}, ["/c"], b"wayland-0"),
        )
        self.assert_one_line_and_status_1(cases)
        # A command line that opens nothing needs no display.
        run = Run(self.server, ["/S"], display_env={})
        self.assertEqual(run.wait(5), 0)
        self.assertEqual(run.close(), (b"", b""))

    def test_without_the_toolkits_platform_one_clear_line_and_status_1(self):
        # The toolkit of a copy whose qt.conf names an empty plugin folder has no platform at all,
        # as where Qt's Wayland platform is not installed.
        folder = tempfile.mkdtemp(prefix="vortisk-e2e-plugins-")
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        os.mkdir(os.path.join(folder, "plugins"))
        program = os.path.join(folder, "vortisk")
        shutil.copy(os.environ["VORTISK"], program)
        with open(os.path.join(folder, "qt.conf"), "w") as conf:
            conf.write("[Paths]\nPlugins=plugins\n")
        # A socket that answers as a compositor's does, for the dialog told to use Wayland.
        compositor = socket.socket(socket.AF_UNIX)
        self.addCleanup(compositor.close)
        compositor.bind(os.path.join(folder, "wayland-test"))
        compositor.listen(4)
        wayland = {"DISPLAY": self.server.name, "WAYLAND_DISPLAY": os.path.join(folder, "wayland-test"),
                   "QT_QPA_PLATFORM": "wayland"}
        cases = (
            ({"DISPLAY": self.server.name}, ["/s"], b'platform "xcb"'),
            ({"DISPLAY": self.server.name}, ["/c"], b'platform "xcb"'),
            (wayland, ["/c"], b"qt6-wayland"),
        )
        self.assert_one_line_and_status_1(cases, program)
        # Where the platform is there but finds no screen of its own.
        self.assert_one_line_and_status_1(
            (({"DISPLAY": self.server.name, "QT_QPA_PLATFORM": "linuxfb:fb=/nonexistent"}, ["/c"], b'"linuxfb"'),))

    def assert_one_line_and_status_1(self, cases, program=None):
        for display_env, args, named in cases:
            with self.subTest(env=display_env, args=args):
                run = Run(self.server, args, display_env=display_env, program=program)
                code = run.wait(10)
                out, err = run.close()
                self.assertEqual(code, 1)
                self.assertEqual(out, b"")
                self.assertEqual(err.count(b"\n"), 1, err)
                self.assertIn(named, err)
                self.assertTrue(err.startswith(b"vortisk: "), err)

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

    def test_one_copy_per_display(self):
        other_server = XServer()
        first = Run(self.server, ["/c"])
        other = None
        try:
            self.assertTrue(wait_until(lambda: len(self.server.top_windows()) == 1, 10))
            # The same user's copy on another display runs beside it ...
            other = Run(other_server, ["/c"], runtime_dir=first.runtime_dir)
            self.assertTrue(wait_until(lambda: len(other_server.top_windows()) == 1, 10), other_server.top_windows())
            self.assertTrue(other.running())
            # ... and is the one copy there.
            for server in (self.server, other_server):
                with self.subTest(display=server.name):
                    second = Run(server, ["/s"], runtime_dir=first.runtime_dir)
                    self.assertEqual(second.wait(10), 0)
                    second.close()
            self.assertTrue(first.running() and other.running())
        finally:
            first.close()
            if other:
                other.close()
            other_server.close()

    def test_one_copy_where_no_lock_file_can_be_made(self):
        # Neither the runtime folder nor the temp folder can hold a file, root or not.
        blocker = tempfile.NamedTemporaryFile(prefix="vortisk-e2e-not-a-folder-")
        self.addCleanup(blocker.close)
        places = {"TMPDIR": blocker.name}
        first = Run(self.server, ["/c"], runtime_dir=blocker.name, environment=places)
        try:
            self.assertTrue(wait_until(lambda: len(self.server.top_windows()) == 1, 10))
            for args in (["/s"], ["/c"]):
                with self.subTest(args=args):
                    second = Run(self.server, args, runtime_dir=blocker.name, environment=places)
                    self.assertEqual(second.wait(10), 0)
                    # Saying why, in one line.
                    self.assertEqual(second.close(), (b"", b"vortisk: another copy runs on this display: not starting\n"))
                    self.assertTrue(first.running())
                    self.assertEqual(len(self.server.top_windows()), 1)
        finally:
            out, err = first.close()
        said = [line for line in err.splitlines() if line.startswith(b"vortisk:")]
        self.assertEqual(len(said), 1, err)
        self.assertIn(blocker.name.encode(), said[0])
        self.assertIn(b"abstract socket", said[0])

    def test_no_start_waits_on_a_session_bus(self):
        # Without a bus in the environment libdbus would start one through dbus-launch,
        # which it also looks for on PATH: the test's own stands in there, slow as
        # autolaunch is without a usable HOME, and notes each call.
        folder = tempfile.mkdtemp(prefix="vortisk-e2e-bin-")
        self.addCleanup(shutil.rmtree, folder, True)
        calls = os.path.join(folder, "calls")
        launcher = os.path.join(folder, "dbus-launch")
        with open(launcher, "w") as script:
            script.write(f'#!/bin/sh\necho "$*" >> "{calls}"\nsleep 3\nexit 1\n')
        os.chmod(launcher, 0o755)
        for home in (None, "/nonexistent"):
            for args, window in ((["/s"], SPLASH), (["/c"], None)):
                with self.subTest(home=home, args=args):
                    if os.path.exists(calls):
                        os.remove(calls)
                    run = Run(self.server, args, environment={
                        "DBUS_SESSION_BUS_ADDRESS": None, "HOME": home,
                        "PATH": folder + os.pathsep + os.environ["PATH"]})
                    try:
                        self.assertTrue(wait_until(lambda: (window in self.server.top_windows()) if window
                                                   else len(self.server.top_windows()) == 1, 15))
                        self.assertFalse(os.path.exists(calls), "dbus-launch was started")
                        self.assertEqual(self.buses_launched(since=started_at(run.process.pid)), [])
                    finally:
                        run.close()
                    self.assertTrue(wait_until(lambda: self.server.top_windows() == [], 10))

    def buses_launched(self, since):
        """Processes of a bus launched for this test's display since the program started (where
        Debian's dbus-launch is installed): a bus another test left on a display of that number
        before is none of the program's."""
        found = []
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                with open(f"/proc/{pid}/comm") as comm:
                    name = comm.read().strip()
                if name not in ("dbus-launch", "dbus-daemon") or started_at(pid) < since:
                    continue
                with open(f"/proc/{pid}/environ", "rb") as environ:
                    if b"DISPLAY=" + self.server.name.encode() in environ.read().split(b"\0"):
                        found.append(int(pid))
            except OSError:
                continue
        return found


class ClosedStreamsTest(unittest.TestCase):
    """Started as desktops start programs: standard streams closed, and the toolkit
    warning on standard error at once (no XDG_RUNTIME_DIR)."""

    def setUp(self):
        self.server = XServer()
        self.tmp = tempfile.mkdtemp(prefix="vortisk-e2e-tmp-")

    def tearDown(self):
        self.server.close()
        shutil.rmtree(self.tmp, ignore_errors=True)

    def environment(self):
        return {"XDG_RUNTIME_DIR": None, "TMPDIR": self.tmp}

    def start(self, args, closing, program=None):
        return Run(self.server, ["-c", f'exec "$0" "$@" {closing}', program or os.environ["VORTISK"], *args],
                   program="/bin/sh", environment=self.environment())

    def test_saver_runs_until_a_key(self):
        for name, closing in CLOSED_STREAMS.items():
            with self.subTest(closed=name):
                run = self.start(["/s"], closing)
                try:
                    self.assertTrue(wait_until(lambda: SPLASH in self.server.top_windows(), 10),
                                    self.server.top_windows())
                    self.assertTrue(wait_until(lambda: self.server.top_windows() == [FULL], 15),
                                    self.server.top_windows())
                    self.assertTrue(run.running())
                    self.server.xdotool("key", "a")
                    self.assertEqual(run.wait(10), 0)
                finally:
                    run.close()
                self.assertTrue(wait_until(lambda: self.server.top_windows() == [], 10))

    def test_dialog_stays_until_the_user_closes_it(self):
        for name, closing in CLOSED_STREAMS.items():
            with self.subTest(closed=name):
                run = self.start(["/c"], closing)
                try:
                    self.assertTrue(wait_until(lambda: len(self.server.top_windows()) == 1, 10))
                    # It answers the user's keys, so it has run its event loop past any stray byte.
                    self.assertTrue(wait_until(self.dialog_has_keyboard, 10), "the dialog has no keyboard")
                    self.server.xdotool("key", "alt+p")
                    self.assertTrue(wait_until(lambda: self.server.pixel(*PANEL_CORNER) == SPEED_PANEL, 10))
                    self.assertTrue(run.running())
                    self.server.xdotool("key", "alt+x")
                    self.assertEqual(run.wait(10), 0)
                finally:
                    run.close()
                self.assertTrue(wait_until(lambda: self.server.top_windows() == [], 10))

    def dialog_has_keyboard(self):
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{DIALOG_TITLE}$"],
                               env={**os.environ, "DISPLAY": self.server.name}, capture_output=True, text=True)
        windows = [int(window) for window in found.stdout.split()]
        return bool(windows) and self.server.input_focus() in windows

    def test_hack_in_its_own_window_runs_until_told_to_end(self):
        x, y, width, height = HACK_WINDOW
        for name, closing in CLOSED_STREAMS.items():
            with self.subTest(closed=name):
                run = self.start([], closing, program=os.environ["VORTISK_HACK"])
                try:
                    # Its picture drawn: the event loop ran past any stray byte.
                    def picture_drawn():
                        return any(pixel != (0, 0, 0) for row in self.server.pixels(x, y, width, height)
                                   for pixel in row[::4])
                    self.assertTrue(wait_until(lambda: HACK_WINDOW in self.server.top_windows(), 10),
                                    self.server.top_windows())
                    self.assertTrue(wait_until(picture_drawn, 10))
                    self.assertTrue(run.running())
                    run.process.send_signal(signal.SIGTERM)
                    self.assertEqual(run.wait(10), 0)
                finally:
                    run.close()
                self.assertTrue(wait_until(lambda: self.server.top_windows() == [], 10))

    @unittest.skipUnless(shutil.which("xautolock"), "no xautolock on this release (Debian 13 has none)")
    def test_xautolock_locknow_starts_the_saver(self):
        # The README's recipe, as the user's session runs it; xautolock runs as root too.
        env = {**os.environ, "DISPLAY": self.server.name, "TMPDIR": self.tmp, "XDG_CONFIG_HOME": self.tmp}
        env.pop("XDG_RUNTIME_DIR", None)
        env.pop("QT_QPA_PLATFORM", None)
        locker = subprocess.Popen(["xautolock", "-time", "10", "-locker", f'"{os.environ["VORTISK"]}" /s'],
                                  env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL)

        def ours():
            return [window for window in self.server.top_windows() if window != XAUTOLOCK_WINDOW]

        def lock_now():
            # Until xautolock listens, -locknow goes unheard: the user would ask again.
            subprocess.run(["xautolock", "-locknow"], env=env, capture_output=True)
            return wait_until(lambda: SPLASH in ours(), 3)

        try:
            self.assertTrue(wait_until(lock_now, 30, step=0), ours())
            started = time.monotonic()
            self.assertTrue(wait_until(lambda: ours() == [FULL], 15), ours())
            self.assertGreater(time.monotonic() - started, 5)
            self.server.xdotool("key", "a")
            self.assertTrue(wait_until(lambda: ours() == [], 10), ours())
            self.assertIsNone(locker.poll())
        finally:
            locker.terminate()
            locker.wait(10)


if __name__ == "__main__":
    unittest.main()
