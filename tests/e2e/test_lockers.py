"""A screen locker always wins over the saver. A locker started while the saver runs
(i3lock -n, xsecurelock) takes the keyboard and stays up, and the saver ends as at a
key; a saver started while a locker holds the keyboard covers nothing, says so in one
line and ends; logind's Lock of our session and PrepareForSleep(true), from a logind
of the test's own on a private system bus, end the saver at once and bring the pointer
back, while another session's Lock leaves it running, and a system bus that takes the
connection but never answers holds neither the start nor the end; a saver whose window another
program unmaps, taking its grabs with it, ends instead of covering without them."""

import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import unittest
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.dirname(__file__))
from Xlib import X, error  # noqa: E402
from vortisk_e2e import HEIGHT, PRIVATE_SYSTEM_BUS, SPLASH, WIDTH, Desktop, Run, wait_until  # noqa: E402

LOGIND = os.path.join(os.path.dirname(__file__), "fake_logind.py")
LOCKERS = {"i3lock": ["i3lock", "-n", "-c", "000080"], "xsecurelock": ["xsecurelock"]}
# i3lock gives up after about 3 s of failed grabs, xsecurelock after 1 s: a locker still up
# after this took the keyboard.
LOCKER_GIVES_UP = 4


def keyboard_grabbed_by_another(server):
    """Whether another client holds the keyboard: the test's own grab is refused."""
    status = server.root.grab_keyboard(True, X.GrabModeAsync, X.GrabModeAsync, X.CurrentTime)
    server.display.ungrab_keyboard(X.CurrentTime)
    server.display.sync()
    return status == X.AlreadyGrabbed


def full_screen_window(server):
    for child in server.root.query_tree().children:
        try:
            g = child.get_geometry()
            if child.get_attributes().map_state == X.IsViewable and (g.x, g.y, g.width, g.height) == (0, 0, WIDTH,
                                                                                                      HEIGHT):
                return child.id
        except (error.BadWindow, error.BadDrawable):
            continue
    return None


class SystemBus:
    """A private system bus with a logind of the test's own on it."""

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="vortisk-e2e-bus-")
        socket = os.path.join(self.folder, "system_bus_socket")
        config = os.path.join(self.folder, "system.conf")
        with open(config, "w") as out:
            out.write(PRIVATE_SYSTEM_BUS.format(socket=socket))
        self.address = f"unix:path={socket}"
        self.daemon = subprocess.Popen(["dbus-daemon", "--config-file", config, "--nofork"],
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_until(lambda: os.path.exists(socket), 10)
        self.logind = subprocess.Popen([sys.executable, LOGIND, self.address], stdin=subprocess.PIPE,
                                       stdout=subprocess.PIPE, text=True)
        self.said = [self.logind.stdout.readline().strip()]

    def send(self, command):
        self.logind.stdin.write(command + "\n")
        self.logind.stdin.flush()
        while True:
            line = self.logind.stdout.readline().strip()
            self.said.append(line)
            if not line or line.startswith("sent"):
                return

    def close(self):
        self.logind.stdin.close()
        self.logind.wait(timeout=10)
        self.logind.stdout.close()
        self.daemon.terminate()
        self.daemon.wait(timeout=10)
        shutil.rmtree(self.folder, ignore_errors=True)


def locker_during_run_case(locker):
    desktop = Desktop(window_manager=False)
    try:
        desktop.start_saver()
        if not desktop.wait_for_picture():
            return {"picture": False}
        process = desktop.start_other(*LOCKERS[locker])
        started = time.monotonic()
        code = desktop.run.wait(LOCKER_GIVES_UP)
        seen = {"picture": True, "code": code, "seconds": time.monotonic() - started}
        time.sleep(max(LOCKER_GIVES_UP - (time.monotonic() - started), 0))
        seen["locker up"] = process.poll() is None
        seen["locker has the keyboard"] = keyboard_grabbed_by_another(desktop.server)
        out, err = desktop.close()
        seen["output"] = err.decode(errors="replace")
        return seen
    except Exception:
        desktop.close()
        raise


def locker_first_case():
    desktop = Desktop(window_manager=False)
    try:
        process = desktop.start_other(*LOCKERS["i3lock"])
        locked = wait_until(lambda: keyboard_grabbed_by_another(desktop.server), 10)
        desktop.start_saver()
        splash_seen = False
        deadline = time.monotonic() + 10
        while desktop.run.running() and time.monotonic() < deadline:
            splash_seen = splash_seen or SPLASH in desktop.server.top_windows()
            time.sleep(0.02)
        code = desktop.run.wait(1)
        seen = {"locked": locked, "code": code, "splash seen": splash_seen, "locker up": process.poll() is None}
        out, err = desktop.close()
        seen["output"] = err.decode(errors="replace")
        return seen
    except Exception:
        desktop.close()
        raise


def logind_case(command, session_id="e2e"):
    desktop = Desktop(window_manager=False)
    bus = SystemBus()
    try:
        desktop.server.give_root_a_pointer()
        desktop.run = Run(desktop.server, ["/s"], config_home=desktop.config,
                          environment={"DBUS_SYSTEM_BUS_ADDRESS": bus.address, "XDG_SESSION_ID": session_id})
        desktop.run.own_dirs.append(desktop.config)
        if not desktop.wait_for_picture():
            return {"picture": False}
        bus.send(command)
        started = time.monotonic()
        code = desktop.run.wait(3)
        seen = {"picture": True, "code": code, "seconds": time.monotonic() - started, "asked": bus.said}
        seen["pointer shown"] = code is not None and not desktop.server.pointer_is_blank()
        if code is None:
            desktop.server.xdotool("key", "a")
            seen["code after a key"] = desktop.run.wait(5)
        desktop.close()
        return seen
    except Exception:
        desktop.close()
        raise
    finally:
        bus.close()


def stuck_bus_case():
    folder = tempfile.mkdtemp(prefix="vortisk-e2e-bus-")
    listener = socket.socket(socket.AF_UNIX)
    listener.bind(os.path.join(folder, "system_bus_socket"))
    listener.listen(8)
    desktop = Desktop(window_manager=False)
    try:
        started = time.monotonic()
        desktop.run = Run(desktop.server, ["/s"], config_home=desktop.config,
                          environment={"DBUS_SYSTEM_BUS_ADDRESS": f"unix:path={folder}/system_bus_socket"})
        desktop.run.own_dirs.append(desktop.config)
        seen = {"splash": desktop.wait_for_splash(), "seconds": time.monotonic() - started}
        seen["picture"] = desktop.wait_for_picture()
        desktop.server.xdotool("key", "a")
        seen["code"] = desktop.run.wait(5)
        desktop.close()
        return seen
    except Exception:
        desktop.close()
        raise
    finally:
        listener.close()
        shutil.rmtree(folder, ignore_errors=True)


def unmapped_case():
    desktop = Desktop(window_manager=False)
    try:
        desktop.start_saver()
        if not desktop.wait_for_picture():
            return {"picture": False}
        window = full_screen_window(desktop.server)
        # Any client may unmap any window; the server drops the grabs on it.
        desktop.server.xdotool("windowunmap", str(window))
        code = desktop.run.wait(3)
        seen = {"picture": True, "window": window, "code": code,
                "keyboard held": keyboard_grabbed_by_another(desktop.server)}
        desktop.close()
        return seen
    except Exception:
        desktop.close()
        raise


class LockersTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cases = {
            "i3lock": (locker_during_run_case, "i3lock"),
            "xsecurelock": (locker_during_run_case, "xsecurelock"),
            "locker first": (locker_first_case,),
            "lock": (logind_case, "lock"),
            "lock, session by pid": (logind_case, "lock", None),
            "sleep": (logind_case, "sleep"),
            "another session locked": (logind_case, "lock-other"),
            "unmapped": (unmapped_case,),
            "stuck bus": (stuck_bus_case,),
        }
        with ThreadPoolExecutor(4) as pool:
            futures = {name: pool.submit(*case) for name, case in cases.items()}
            cls.seen = {name: future.result() for name, future in futures.items()}

    def test_a_locker_started_during_the_run_takes_the_screen(self):
        for locker in LOCKERS:
            with self.subTest(locker):
                seen = self.seen[locker]
                self.assertTrue(seen["picture"])
                self.assertEqual(seen["code"], 0, seen)
                self.assertTrue(seen["locker up"], seen)
                self.assertTrue(seen["locker has the keyboard"], seen)

    def test_a_saver_started_while_a_locker_holds_the_keyboard_covers_nothing(self):
        seen = self.seen["locker first"]
        self.assertTrue(seen["locked"], seen)
        self.assertEqual(seen["code"], 1, seen)
        self.assertFalse(seen["splash seen"], seen)
        self.assertTrue(seen["locker up"], seen)
        lines = seen["output"].splitlines()
        self.assertEqual(len(lines), 1, seen)
        self.assertIn("keyboard", lines[0])

    def test_logind_lock_and_sleep_end_the_saver_at_once(self):
        for name in ("lock", "lock, session by pid", "sleep"):
            with self.subTest(name):
                seen = self.seen[name]
                self.assertTrue(seen["picture"])
                self.assertEqual(seen["code"], 0, seen)
                self.assertLess(seen["seconds"], 1.5, seen)
                self.assertTrue(seen["pointer shown"], seen)
        self.assertTrue(any(line.startswith("asked GetSessionByPID") for line in self.seen["lock, session by pid"]
                            ["asked"]), self.seen["lock, session by pid"])

    def test_another_sessions_lock_leaves_the_saver_running(self):
        seen = self.seen["another session locked"]
        self.assertTrue(seen["picture"])
        self.assertIsNone(seen["code"], seen)
        self.assertEqual(seen["code after a key"], 0, seen)

    def test_a_system_bus_that_never_answers_holds_nothing(self):
        seen = self.seen["stuck bus"]
        self.assertTrue(seen["splash"], seen)
        self.assertLess(seen["seconds"], 3, seen)
        self.assertTrue(seen["picture"], seen)
        self.assertEqual(seen["code"], 0, seen)

    def test_a_saver_that_loses_its_grab_ends(self):
        seen = self.seen["unmapped"]
        self.assertTrue(seen["picture"])
        self.assertIsNotNone(seen["window"])
        self.assertEqual(seen["code"], 0, seen)
        self.assertFalse(seen["keyboard held"], seen)


if __name__ == "__main__":
    unittest.main()
