"""The saver on KWin, which gives the keyboard to a window that opens although the saver's
overlay stays above it: the saver ends at once then, and covers no screen whose keys go
elsewhere. The desktop is a headless KWin of the session's own user."""

import os
import re
import shlex
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from vortisk_e2e import SPLASH_SECONDS, display_numbers, stop as stop_process, wait_until  # noqa: E402
from sway_session import WaylandSession  # noqa: E402
from Xlib import X, display as xdisplay  # noqa: E402

# The saver's own timer, at an interval the splash's does not have.
SPEED_MS = 37
# The saver is up this long after the start, on a busy machine too; its end is checked to
# come after it.
SAVER_UP = SPLASH_SECONDS + 4
# The end is due at once: a key's end is as quick.
AT_ONCE = 3


class KWinSession(WaylandSession):
    """kwin_wayland on its virtual backend, one output; with xwayland, its XWayland on a display
    of the tests' range, whose sockets the test makes and hands over as a session's start does."""

    def __init__(self, width=800, height=600, xwayland=False):
        super().__init__("vortisk-e2e-kwin-")
        self.x_display = None
        self.x_sockets = []
        x_options = self._x_display() if xwayland else []
        # The package gives the program a file capability the tests' container may not grant,
        # and then it does not start at all; a copy without it runs the same. Its platform
        # plugin serves a program of that name alone.
        program = os.path.join(self.home, "kwin_wayland")
        shutil.copyfile(shutil.which("kwin_wayland"), program)
        os.chmod(program, 0o755)
        ready = os.path.join(self.home, "ready")
        self.own()
        # The tests' keys come through its fake input, which it otherwise keeps for its own
        # programs. It starts the session's programs once its outputs are there: the first says so.
        self.launch(program, "--virtual", "--width", str(width), "--height", str(height), "--socket", self.socket,
                    "--no-lockscreen", "--no-global-shortcuts", *x_options, f"touch {ready}",
                    env={"DBUS_SESSION_BUS_ADDRESS": "disabled:", "KWIN_WAYLAND_NO_PERMISSION_CHECKS": "1"},
                    pass_fds=[s.fileno() for s in self.x_sockets])
        for sock in self.x_sockets:
            sock.close()
        if not wait_until(lambda: os.path.exists(ready) or self.process.poll() is not None, 30, step=0.1) \
                or self.process.poll() is not None:
            log = self.compositor_log()
            self.close()
            raise RuntimeError("kwin_wayland did not start: " + log)

    def keys(self, *keys):
        return self.command(os.environ["VORTISK_FAKE_KEYBOARD"], *keys).returncode

    def _x_display(self):
        """The lowest free display of the tests' range, held by its lock file, its sockets
        listening, and a cookie for the test's clients."""
        if not os.path.isdir("/tmp/.X11-unix"):
            os.mkdir("/tmp/.X11-unix")
            os.chmod("/tmp/.X11-unix", 0o1777)
        for number in display_numbers():
            lock = f"/tmp/.X{number}-lock"
            try:
                fd = os.open(lock, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o444)
            except FileExistsError:
                continue
            os.write(fd, b"%10d\n" % os.getpid())
            os.close(fd)
            self.x_lock = lock
            path = f"/tmp/.X11-unix/X{number}"
            try:
                sockets = []
                for address in ("\0" + path, path):
                    sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                    sock.bind(address)
                    sock.listen(16)
                    sockets.append(sock)
            except OSError:
                for sock in sockets:
                    sock.close()
                os.unlink(lock)
                continue
            os.chmod(path, 0o777)
            self.x_socket_path = path
            self.x_sockets = sockets
            self.x_display = f":{number}"
            self.x_authority = os.path.join(self.home, "xauthority")
            subprocess.run(["xauth", "-f", self.x_authority, "add", self.x_display, ".", os.urandom(16).hex()],
                           check=True, capture_output=True)
            options = ["--xwayland", "--xwayland-display", self.x_display, "--xwayland-xauthority",
                       self.x_authority]
            for sock in sockets:
                options += ["--xwayland-fd", str(sock.fileno())]
            return options
        raise RuntimeError("every display of the tests' range is taken")

    def close(self):
        super().close()
        if self.x_display:
            for path in (self.x_socket_path, self.x_lock):
                try:
                    os.unlink(path)
                except OSError:
                    pass


def runs_in(session, program):
    """The ids of the processes of this session that run this program, however they were named
    when started (other tests may run it in sessions of their own)."""
    found = []
    for entry in os.listdir("/proc"):
        try:
            if not entry.isdigit() or os.readlink(f"/proc/{entry}/exe") != os.path.realpath(program):
                continue
            with open(f"/proc/{entry}/environ", "rb") as environ:
                if b"XDG_RUNTIME_DIR=" + session.home.encode() in environ.read().split(b"\0"):
                    found.append(int(entry))
        except OSError:
            continue  # ended while we looked
    return found


def readme_idle_line():
    """The idle watcher the README starts with a KDE Plasma session on Wayland: its autostart
    entry's command, split as the entry's rules split it, and its timeout."""
    readme = os.path.join(os.path.dirname(__file__), "..", "..", "README.md")
    with open(readme) as text:
        plasma = text.read().split("**KDE Plasma (Wayland)**", 1)[1].split("\n- **", 1)[0]
    command = shlex.split(re.search(r"^ +Exec=(.*)$", plasma, re.MULTILINE)[1])
    return command, command.index("timeout") + 1


def saver_ticks(err):
    """How often the saver's timer ticked in a run, from its tick report."""
    match = re.search(rb"ticks: interval %d ms, (\d+) ticks" % SPEED_MS, err)
    return int(match[1]) if match else 0


class KWinTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.kwin = KWinSession()

    @classmethod
    def tearDownClass(cls):
        cls.kwin.close()

    def setUp(self):
        folder = tempfile.mkdtemp(prefix="config-", dir=self.kwin.home)
        self.config = self.kwin.settings(folder, f"speed={SPEED_MS}")

    def saver(self):
        run = self.kwin.start(os.environ["VORTISK"], "/s",
                              env={"XDG_CONFIG_HOME": self.config, "VORTISK_TICK_REPORT": "1"})

        def stop():
            if run.poll() is None:
                run.kill()
            run.communicate()
        self.addCleanup(stop)
        return run

    def window(self, log):
        """An ordinary window that writes down every key it gets, started as a launcher starts it."""
        path = self.kwin.writable_path(log)
        window = self.kwin.start("sh", "-c", f"exec stdbuf -oL weston-eventdemo --log-key > {path}")

        def stop():
            if window.poll() is None:
                window.terminate()
            window.communicate()
        self.addCleanup(stop)
        return window, path

    def test_a_new_window_ends_the_saver(self):
        run = self.saver()
        time.sleep(SAVER_UP)
        self.assertIsNone(run.poll(), "the saver ended before the window came")
        window, keys = self.window("keys-a")
        opened = time.monotonic()
        self.assertTrue(wait_until(lambda: run.poll() is not None, AT_ONCE), "the saver goes on")
        self.assertEqual(run.returncode, 0)
        print(f"ended {time.monotonic() - opened:.3f} s after the window was started", file=sys.stderr)
        self.assertIsNone(window.poll(), "the window did not stay")
        self.assertGreater(saver_ticks(run.communicate()[1]), 0, "the saver did not show before the window came")
        # The keys go where the user now sees them go.
        self.assertEqual(self.kwin.keys("kw"), 0)

        def logged():
            with open(keys) as log:
                return log.read().count("pressed") == 2
        self.assertTrue(wait_until(logged, 10), "the window does not get the keys")

    def test_without_a_new_window_the_saver_goes_on(self):
        run = self.saver()
        time.sleep(SAVER_UP + AT_ONCE)
        self.assertIsNone(run.poll(), "the saver ended with no window")
        run.terminate()
        self.assertEqual(run.wait(10), 0)
        self.assertGreater(saver_ticks(run.communicate()[1]), 0, "the saver did not show")

    def test_another_programs_overlay_stays_beneath(self):
        # The pointer rests away from the picture: a picture that moves under it is a movement.
        self.assertEqual(self.kwin.keys("move=-380,-280"), 0)
        run = self.saver()
        time.sleep(SAVER_UP)
        heard = self.kwin.writable_path("overlay-heard")
        overlay = self.kwin.start("sh", "-c", f"exec {shlex.quote(os.environ['VORTISK_OVERLAY_SURFACE'])} > {heard}",
                                  output=False)
        self.addCleanup(lambda: overlay.poll() is None and overlay.kill())

        def said():
            with open(heard) as log:
                return [(what, float(at)) for what, at in (line.split() for line in log if line.strip())]
        self.assertTrue(wait_until(lambda: os.path.exists(heard) and said(), 10), "no overlay")
        # The pointer over it goes to whatever KWin stacks on top; moves of a pixel do not end the run.
        self.assertEqual(self.kwin.keys("move=1,0", "move=-1,0", "move=1,0", "move=-1,0"), 0)
        time.sleep(0.5)
        heard_of = said()
        self.assertNotIn("motion", [what for what, _ in heard_of], f"the overlay is above the saver: {heard_of}")
        # Above the saver only until the saver's next frame or two.
        above = [(at, next((later for what, later in heard_of if what == "left" and later >= at), None))
                 for what, at in heard_of if what == "pointer"]
        print("the overlay above the saver for", [f"{(end - start) * 1000:.0f} ms" if end else "ever"
                                                  for start, end in above], file=sys.stderr)
        for start, end in above:
            self.assertIsNotNone(end, f"the overlay stays above the saver: {heard_of}")
            self.assertLess(end - start, 0.1, f"the overlay stays above the saver: {heard_of}")
        self.assertIsNone(run.poll(), "the saver ended")
        run.terminate()
        self.assertEqual(run.wait(10), 0)

    def test_the_readmes_idle_line_starts_the_saver(self):
        # As the README has it, with a timeout a test can wait for, started as an autostart
        # entry starts it; vortisk installed on the path.
        command, timeout = readme_idle_line()
        command[timeout] = "2"
        installed = self.kwin.writable_path("bin")
        os.mkdir(installed)
        os.symlink(os.path.realpath(os.environ["VORTISK"]), os.path.join(installed, "vortisk"))
        idle = self.kwin.start(*command, env={"XDG_CONFIG_HOME": self.config,
                                              "PATH": installed + ":" + self.kwin.env["PATH"]}, output=False)

        def stop():
            stop_process(idle)
            # Once a run has ended, the next timeout starts the next.
            for run in runs_in(self.kwin, os.environ["VORTISK"]):
                os.kill(run, signal.SIGTERM)
        self.addCleanup(stop)
        # No input at all: the session is idle from the start.
        self.assertTrue(wait_until(lambda: runs_in(self.kwin, os.environ["VORTISK"]), 2 + AT_ONCE), "no saver")
        run = runs_in(self.kwin, os.environ["VORTISK"])[0]
        time.sleep(SAVER_UP)
        self.assertTrue(os.path.exists(f"/proc/{run}"), "the saver ended by itself")
        self.assertEqual(self.kwin.keys("x"), 0)
        self.assertTrue(wait_until(lambda: not os.path.exists(f"/proc/{run}"), AT_ONCE), "a key does not end it")
        self.assertIsNone(idle.poll(), "the idle watcher ended")


class KWinDialogTest(unittest.TestCase):
    """The settings dialog natively on KWin, as the user asks for it with QT_QPA_PLATFORM."""

    def test_the_dialog_takes_its_access_keys(self):
        kwin = KWinSession()
        self.addCleanup(kwin.close)
        config = kwin.writable_path("config-dialog")
        os.mkdir(config)
        kwin.give(config)
        # What the dialog's connection hears from KWin, written down as it comes.
        heard = kwin.writable_path("dialog-protocol")
        dialog = kwin.start_heard(heard, os.environ["VORTISK"], "/c",
                                  env={"XDG_CONFIG_HOME": config, "QT_QPA_PLATFORM": "wayland"})
        self.addCleanup(lambda: dialog.poll() is None and dialog.kill())
        self.assertTrue(wait_until(lambda: kwin.active_with_keyboard(heard) or dialog.poll() is not None,
                                   20), "the dialog never got the keyboard")
        self.assertIsNone(dialog.poll(), "the dialog did not open")
        # Select &Extent (a button pressed by its access key clicks a moment later), into its box,
        # a new extent, then &OK.
        self.assertEqual(kwin.keys("alt+s"), 0)
        time.sleep(0.5)
        self.assertEqual(kwin.keys("Tab", "ctrl+a", "2.5", "alt+o"), 0)
        self.assertEqual(dialog.wait(10), 0)
        with open(os.path.join(config, "vortisk.ini")) as ini:
            self.assertIn("Extent= 2.5\n", ini.read())


class KWinXWaylandTest(unittest.TestCase):
    """An X program's popup, an override-redirect window on KWin's XWayland, opened during a run."""

    def test_an_x_programs_popup_stays_beneath(self):
        kwin = KWinSession(xwayland=True)
        self.addCleanup(kwin.close)
        config = kwin.settings("config-x", f"speed={SPEED_MS}")
        kwin.give(kwin.x_authority)
        # The pointer rests away from the picture: a picture that moves under it is a movement.
        self.assertEqual(kwin.keys("move=-380,-280"), 0)
        # As a Plasma session starts it: its X display named too.
        run = kwin.start(os.environ["VORTISK"], "/s", env={"XDG_CONFIG_HOME": config, "DISPLAY": kwin.x_display,
                                                           "XAUTHORITY": kwin.x_authority})
        self.addCleanup(lambda: run.poll() is None and run.kill())
        time.sleep(SAVER_UP)
        self.assertIsNone(run.poll(), "the saver ended before the popup came")
        os.environ["XAUTHORITY"] = kwin.x_authority
        try:
            x = xdisplay.Display(kwin.x_display)
        finally:
            os.environ.pop("XAUTHORITY")
        self.addCleanup(x.close)
        screen = x.screen()
        popup = screen.root.create_window(0, 0, 800, 600, 0, screen.root_depth, X.InputOutput, X.CopyFromParent,
                                          override_redirect=True, background_pixel=screen.white_pixel,
                                          event_mask=X.EnterWindowMask | X.LeaveWindowMask | X.PointerMotionMask)
        popup.map()
        x.sync()
        time.sleep(0.5)
        # The pointer over it goes to whatever KWin stacks on top; moves of a pixel do not end the run.
        self.assertEqual(kwin.keys("move=1,0", "move=-1,0", "move=1,0", "move=-1,0"), 0)
        time.sleep(0.5)
        heard = []
        while x.pending_events():
            event = x.next_event()
            names = {X.EnterNotify: "pointer", X.LeaveNotify: "left", X.MotionNotify: "motion"}
            if event.type in names:
                heard.append((names[event.type], event.time / 1000))
        # XWayland tells the window the pointer came as it mapped on top, but not that it left
        # once the saver's surface went above it: what the moves reach says where it is.
        self.assertNotIn("motion", [what for what, _ in heard], f"the popup is above the saver: {heard}")
        self.assertIsNone(run.poll(), "the saver ended")
        run.terminate()
        self.assertEqual(run.wait(10), 0)


if __name__ == "__main__":
    unittest.main()
