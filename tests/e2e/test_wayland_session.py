"""In a Wayland session the saver must never cover a screen whose keys go elsewhere:
XWayland cannot take the keyboard from the compositor's windows. A headless weston with
its XWayland stands for such a session; the settings dialog still opens there."""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from vortisk_e2e import DIALOG_TITLE, Run, XServer, stop, wait_until  # noqa: E402



def closed_at_end(test, run):
    """Closes the run when the test ends, unless the test read its output already."""
    test.addCleanup(lambda: run.process.stdout.closed or run.close())
    return run


class WestonSession:
    """A headless weston with XWayland, as a Wayland desktop starts its X programs."""

    def __init__(self):
        self.runtime_dir = tempfile.mkdtemp(prefix="vortisk-e2e-weston-")
        os.chmod(self.runtime_dir, 0o700)
        self.socket = "wayland-vortisk"
        self.log = os.path.join(self.runtime_dir, "weston.log")
        env = {**os.environ, "XDG_RUNTIME_DIR": self.runtime_dir}
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        self.process = subprocess.Popen(
            ["weston", "--backend=headless-backend.so", "--xwayland", f"--socket={self.socket}",
             "--width=800", "--height=600", "--idle-time=0", f"--log={self.log}"],
            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        number = None

        def listening():
            nonlocal number
            try:
                with open(self.log) as log:
                    found = re.search(r"xserver listening on display :(\d+)", log.read())
            except OSError:
                return False
            number = found and found.group(1)
            return bool(number)

        if not wait_until(listening, 30):
            self.close()
            raise RuntimeError("weston started no XWayland")
        self.name = ":" + number
        # XWayland starts at the first X client.
        if not wait_until(lambda: self._x("xdpyinfo").returncode == 0, 30, step=0.2):
            self.close()
            raise RuntimeError("XWayland did not answer")

    def _x(self, *command):
        return subprocess.run(command, env={**os.environ, "DISPLAY": self.name}, capture_output=True, text=True,
                              timeout=20)

    def environment(self, wayland=True):
        env = {"XDG_RUNTIME_DIR": self.runtime_dir}
        if wayland:
            env["WAYLAND_DISPLAY"] = self.socket
        return env

    def shows(self, title):
        """True when a window of this title is mapped on the X display."""
        return self._x("xdotool", "search", "--onlyvisible", "--name", f"^{re.escape(title)}$").returncode == 0

    def close(self):
        stop(self.process)
        shutil.rmtree(self.runtime_dir, ignore_errors=True)


class WaylandSessionTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = WestonSession()

    @classmethod
    def tearDownClass(cls):
        cls.session.close()

    def start(self, args, wayland=True, extra=None):
        return closed_at_end(self, Run(self.session, args,
                                       environment={**self.session.environment(wayland), **(extra or {})}))

    def test_saver_refuses_xwayland_with_one_line(self):
        for how, wayland, extra in (("as the session starts it", True, {}),
                                    ("without the session's variables", False, {}),
                                    ("whatever toolkit platform the user chose", True,
                                     {"QT_QPA_PLATFORM": "wayland"})):
            with self.subTest(how):
                run = self.start(["/s"], wayland=wayland, extra=extra)
                self.assertEqual(run.wait(20), 1)
                out, err = run.close()
                lines = err.decode().splitlines()
                self.assertEqual(len(lines), 1, err)
                self.assertTrue(lines[0].startswith("vortisk: "), lines)
                self.assertIn("Wayland", lines[0])
                self.assertIn("X11 session", lines[0])
                self.assertFalse(self.session.shows("Form1"))

    def test_dialog_opens_on_xwayland(self):
        run = self.start(["/c"])
        self.assertTrue(wait_until(lambda: self.session.shows(DIALOG_TITLE), 30), "no dialog on XWayland")
        self.assertIsNone(run.process.poll())


class NoCompositorTest(unittest.TestCase):
    def test_dialog_on_a_missing_wayland_display_says_so(self):
        server = XServer()
        self.addCleanup(server.close)
        runtime = tempfile.mkdtemp(prefix="vortisk-e2e-")
        self.addCleanup(shutil.rmtree, runtime, True)
        run = Run(server, ["/c"], runtime_dir=runtime,
                  environment={"QT_QPA_PLATFORM": "wayland", "WAYLAND_DISPLAY": "wayland-nobody"})
        closed_at_end(self, run)
        self.assertEqual(run.wait(20), 1)
        _, err = run.close()
        self.assertEqual(err.decode(), "vortisk: cannot connect to the Wayland display \"wayland-nobody\"\n")

    def test_saver_on_x_whatever_platform_was_chosen(self):
        # A real X server holds the screen as always, even with Wayland chosen for the toolkit.
        server = XServer()
        self.addCleanup(server.close)
        run = closed_at_end(self, Run(server, ["/s"], environment={"QT_QPA_PLATFORM": "wayland"}))
        self.assertTrue(wait_until(lambda: run.process.poll() is None and server.pointer_is_blank()
                                   and len(server.top_windows()) > 0, 20), "no splash on the X display")
        run.process.terminate()
        self.assertEqual(run.wait(10), 0)


if __name__ == "__main__":
    unittest.main()
