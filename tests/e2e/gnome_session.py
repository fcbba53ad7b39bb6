"""A headless GNOME Shell of two monitors, run as the tests' unprivileged account as a user's
session runs it: a session bus of its own (dbus-run-session), a system bus of the test's own
(the shell gives up without one), the Vortisk extension installed into the account's home and
enabled with gnome-extensions. Keys, pointer moves and pictures of the screen come from
gnome_desktop.js, through Mutter's remote desktop and the shell's screenshot service."""

import os
import re
import shlex
import shutil
import signal
import subprocess
import tempfile
import time

from vortisk_e2e import PRIVATE_SYSTEM_BUS, install_build, remove_installed_build, stop, wait_until
from sway_session import Shot, WaylandSession

# (width, height), side by side from the left: the first is the primary monitor.
MONITORS = ((1280, 720), (1024, 768))
PRIMARY = (0, 0, *MONITORS[0])
OTHER = (MONITORS[0][0], 0, *MONITORS[1])
TOP_BAR = (0, 0, MONITORS[0][0], 20)
# Where the shell shows a notification's banner, below the top bar.
BANNER = (400, 40, 480, 60)
UUID = "vortisk@vortisk.org"
SCHEMA = "org.gnome.shell.extensions.vortisk"
# The kernel's key codes.
KEY_ESC = 1
KEY_A = 30
KEY_LEFTMETA = 125



class GnomeSession(WaylandSession):
    def __init__(self, idle_seconds=0):
        super().__init__("vortisk-e2e-gnome-")
        self.system_bus = None
        self.desktop = None
        try:
            self._prepare(idle_seconds)
            self._start()
        except BaseException:
            self.close()
            raise

    def _prepare(self, idle_seconds):
        for folder in (".config", ".local/share", ".cache", "bin"):
            os.makedirs(os.path.join(self.home, folder), exist_ok=True)
        # The extension as a user installs it from the package's files: into the home, its
        # settings' schema compiled beside it.
        prefix = install_build()
        try:
            self.extension = os.path.join(self.home, ".local/share/gnome-shell/extensions", UUID)
            shutil.copytree(os.path.join(prefix, "share/gnome-shell/extensions", UUID), self.extension)
            self.schemas = os.path.join(self.extension, "schemas")
            os.mkdir(self.schemas)
            shutil.copy(os.path.join(prefix, "share/glib-2.0/schemas", SCHEMA + ".gschema.xml"), self.schemas)
        finally:
            remove_installed_build()
        subprocess.run(["glib-compile-schemas", self.schemas], check=True)
        # The shell's note that it cannot lock without GDM, as once seen: no banner of its own
        # comes and goes during the tests.
        open(os.path.join(self.home, ".local/share/gnome-shell/lock-warning-shown"), "w").close()
        # The extension starts `vortisk` from the session's path, as a packaged one is found.
        program = os.path.join(self.home, "bin", "vortisk")
        with open(program, "w") as script:
            script.write("#!/bin/sh\nexec %s \"$@\"\n" % shlex.quote(os.path.abspath(os.environ["VORTISK"])))
        os.chmod(program, 0o755)
        for helper in ("gnome_desktop.js", "session_manager.py"):
            shutil.copyfile(os.path.join(os.path.dirname(__file__), helper), os.path.join(self.home, helper))
        with open(os.path.join(self.home, "system.conf"), "w") as config:
            config.write(PRIVATE_SYSTEM_BUS.format(socket=os.path.join(self.home, "system_bus")))
        self.env.update({
            "PATH": os.path.join(self.home, "bin") + ":/usr/bin:/bin",
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "XDG_DATA_HOME": os.path.join(self.home, ".local/share"),
            "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
            "XDG_CURRENT_DESKTOP": "GNOME",
            "XDG_SESSION_TYPE": "wayland",
            "DBUS_SYSTEM_BUS_ADDRESS": "unix:path=" + os.path.join(self.home, "system_bus"),
        })
        self.idle_seconds = idle_seconds
        version = subprocess.run(["gnome-shell", "--version"], capture_output=True, text=True).stdout
        self.shell_version = int(re.search(r"(\d+)", version)[1])
        self.own()

    def _start(self):
        self.system_bus = subprocess.Popen(self.drop + ["dbus-daemon", "--nofork", "--config-file",
                                                        os.path.join(self.home, "system.conf")],
                                           env=self.env, stdout=subprocess.DEVNULL, stderr=self.log)
        if not wait_until(lambda: os.path.exists(os.path.join(self.home, "system_bus")), 10):
            raise RuntimeError("the system bus did not start")
        address = os.path.join(self.home, "session_bus")
        monitors = [arg for w, h in MONITORS for arg in ("--virtual-monitor", f"{w}x{h}")]
        # The idle time is the user's setting, made before the shell reads it; the session
        # manager's inhibitors are there before the shell, as gnome-session starts it.
        script = (f'echo "$DBUS_SESSION_BUS_ADDRESS" > {address}.tmp && mv {address}.tmp {address} && '
                  f'gsettings --schemadir {self.schemas} set {SCHEMA} idle-delay {self.idle_seconds} && '
                  f'{{ /usr/bin/python3 {self.home}/session_manager.py & }} && '
                  'gdbus wait --session --timeout 10 org.gnome.SessionManager && '
                  'exec gnome-shell --headless --wayland --no-x11 ' + " ".join(monitors))
        self.launch("dbus-run-session", "--", "sh", "-c", script)
        if not wait_until(lambda: os.path.exists(address) or self.process.poll() is not None, 30):
            raise RuntimeError("no session bus: " + self.compositor_log())
        with open(address) as text:
            self.env["DBUS_SESSION_BUS_ADDRESS"] = text.read().strip()
        # PipeWire and its session manager, as a user's session runs them: the shell's screen
        # casts go through them.
        self.pipewire = self.start("pipewire", output=False)
        if not wait_until(lambda: os.path.exists(os.path.join(self.home, "pipewire-0")), 10):
            raise RuntimeError("PipeWire did not start")
        self.start("wireplumber", output=False)
        self.env["WAYLAND_DISPLAY"] = "wayland-0"
        if not wait_until(self._shell_answers, 60, step=0.2):
            raise RuntimeError("gnome-shell did not start: " + self.compositor_log())
        self.desktop = subprocess.Popen(self.drop + ["gjs", os.path.join(self.home, "gnome_desktop.js")],
                                        env=self.env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=self.log, text=True)
        # The shell starts in its overview, which a user leaves with Escape; GNOME 48 does not
        # say it shows it while its start animation runs. Left once the desktop stands still.
        shots = []

        def left():
            self.key(KEY_ESC)
            time.sleep(0.5)
            shots.append(self.screenshot().data if self.overview() is False else None)
            return len(shots) >= 3 and shots[-1] is not None and shots[-1] == shots[-2] == shots[-3]
        if not wait_until(left, 30, step=0):
            raise RuntimeError("the overview stays: " + self.compositor_log())

    def _shell_answers(self):
        if self.process.poll() is not None:
            return False
        return self.overview() is not None and os.path.exists(os.path.join(self.home, "wayland-0"))

    def gdbus(self, *args, timeout=10):
        return self.command("gdbus", "call", "--session", *args, timeout=timeout)

    def overview(self):
        """Whether the shell shows its overview; None when it does not answer."""
        answer = self.gdbus("--dest", "org.gnome.Shell", "--object-path", "/org/gnome/Shell", "--method",
                            "org.freedesktop.DBus.Properties.Get", "org.gnome.Shell", "OverviewActive")
        if answer.returncode != 0:
            return None
        return b"true" in answer.stdout

    def extensions(self, *args):
        return self.command("gnome-extensions", *args)

    def idle_time(self):
        """How long the session has been idle, in seconds, as the shell counts it."""
        answer = self.gdbus("--dest", "org.gnome.Mutter.IdleMonitor", "--object-path",
                            "/org/gnome/Mutter/IdleMonitor/Core", "--method",
                            "org.gnome.Mutter.IdleMonitor.GetIdletime")
        found = re.search(rb"uint64 (\d+)", answer.stdout)
        return int(found[1]) / 1000 if answer.returncode == 0 and found else 0

    def inhibit(self):
        """The session's idle inhibited, as a video player inhibits it while it plays."""
        return self._ask("inhibit")

    def uninhibit(self):
        return self._ask("uninhibit")

    def plug(self, width, height):
        """A monitor of that size added to the right of the others, as a remote screen adds one."""
        return self._ask("plug", width, height)

    def unplug(self):
        return self._ask("unplug")

    def set_idle(self, seconds):
        return self.command("gsettings", "--schemadir", self.schemas, "set", SCHEMA, "idle-delay", str(seconds))

    def _ask(self, *request):
        self.desktop.stdin.write(" ".join(str(word) for word in request) + "\n")
        self.desktop.stdin.flush()
        answer = self.desktop.stdout.readline().strip()
        if answer != "ok":
            raise RuntimeError(f"{request[0]}: {answer or 'the helper ended'}")
        return True

    def key(self, code):
        return self._ask("key", code)

    def move(self, dx, dy):
        return self._ask("move", dx, dy)

    def screenshot(self):
        """The whole layout, as the shell shows it."""
        path = self.writable_path("shot.png")
        self._ask("shot", path)
        ppm = subprocess.run(["convert", path, "ppm:-"], capture_output=True, check=True).stdout
        return Shot(ppm)

    def notify(self, summary):
        """A notification of the critical kind, which the shell shows over full-screen windows
        and keeps until it is closed; its id, or None."""
        answer = self.gdbus("--dest", "org.freedesktop.Notifications", "--object-path",
                            "/org/freedesktop/Notifications", "--method", "org.freedesktop.Notifications.Notify",
                            "test", "0", "", summary, "a notification of the test", "[]",
                            "{'urgency': <byte 2>}", "0")
        found = re.search(rb"uint32 (\d+)", answer.stdout)
        return int(found[1]) if answer.returncode == 0 and found else None

    def close_notification(self, number):
        """Closed as the program that sent it closes it."""
        self.gdbus("--dest", "org.freedesktop.Notifications", "--object-path", "/org/freedesktop/Notifications",
                   "--method", "org.freedesktop.Notifications.CloseNotification", str(number))

    def processes(self):
        """The ids of this session's processes: those that run in its runtime folder."""
        found = []
        for entry in os.listdir("/proc"):
            try:
                if entry.isdigit():
                    with open(f"/proc/{entry}/environ", "rb") as environ:
                        if b"XDG_RUNTIME_DIR=" + self.home.encode() in environ.read().split(b"\0"):
                            found.append(int(entry))
            except OSError:
                continue  # ended while we looked
        return found

    def close(self):
        if self.desktop:
            self.desktop.stdin.close()
            stop(self.desktop)
        # dbus-run-session leaves the shell and its bus behind when it is stopped.
        for pid in self.processes():
            try:
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass
        if self.process:
            self.process.wait()
            self.process = None
        if self.system_bus:
            stop(self.system_bus)
        super().close()
