"""An X.Org server of its own with the dummy video driver: real RandR outputs, so
the toolkit sees one screen per monitor (Xvfb gives it only one). It runs as an
unprivileged user, with its configuration and log in a temporary folder."""

import os
import pwd
import shutil
import subprocess
import tempfile

from vortisk_e2e import XServer

CONFIG = """\
Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoAddGPU" "false"
  Option "DontVTSwitch" "true"
EndSection
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 65536
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0 - 1000.0
  VertRefresh 5.0 - 200.0
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Virtual 2048 1024
  EndSubSection
EndSection
"""

# Monitor sizes and their mode lines (60 Hz).
MODES = {
    (800, 600): "40.00 800 840 968 1056 600 601 605 628 +hsync +vsync",
    (640, 480): "25.18 640 656 752 800 480 490 492 525 -hsync -vsync",
    (1024, 768): "65.00 1024 1048 1184 1344 768 771 777 806 -hsync -vsync",
}


class XorgDummy(XServer):
    """Monitors of the outputs DUMMY0, DUMMY1 ..., laid out by xrandr.

    monitors: ((output, width, height, x, y, primary), ...)."""

    def __init__(self, monitors, off=()):
        self.fbdir = None
        self.folder = tempfile.mkdtemp(prefix="vortisk-xorg-")
        os.makedirs(os.path.join(self.folder, "conf.d"))
        with open(os.path.join(self.folder, "xorg.conf"), "w") as conf:
            conf.write(CONFIG)
        command = [self._server_binary(), "-config", os.path.join(self.folder, "xorg.conf"),
                   "-configdir", os.path.join(self.folder, "conf.d"), "-noreset", "-nolisten", "tcp",
                   "-novtswitch", "-sharevts", "-logfile", os.path.join(self.folder, "Xorg.log")]
        if os.geteuid() == 0:
            # The server needs no privilege with the dummy driver: never run it as root.
            user = pwd.getpwnam("nobody")
            os.chown(self.folder, user.pw_uid, user.pw_gid)
            os.chmod(self.folder, 0o755)
            sockets = "/tmp/.X11-unix"
            os.makedirs(sockets, exist_ok=True)
            os.chmod(sockets, 0o1777)
            command = ["setpriv", f"--reuid={user.pw_uid}", f"--regid={user.pw_gid}", "--clear-groups", *command]
        try:
            self._start(command, "Xorg")
        except RuntimeError as failure:
            log = self.log()
            self._remove()
            raise RuntimeError(f"{failure}:\n{log}") from failure
        self.modes = set()
        self.arrange(monitors, off)

    @staticmethod
    def _server_binary():
        real = "/usr/lib/xorg/Xorg"
        return real if os.path.exists(real) else "Xorg"

    def xrandr(self, *args):
        subprocess.run(["xrandr", *args], env={**os.environ, "DISPLAY": self.name}, check=True,
                       stdout=subprocess.DEVNULL)

    def arrange(self, monitors, off=()):
        """Sets the monitors in one change, as a desktop's display settings do, and
        switches the outputs in off off; the outputs not named stay as they are."""
        outputs = []
        for output, width, height, x, y, primary in monitors:
            mode = f"vortisk{width}x{height}"
            if mode not in self.modes:
                self.xrandr("--newmode", mode, *MODES[(width, height)].split())
                self.modes.add(mode)
            if (output, mode) not in self.modes:
                self.xrandr("--addmode", output, mode)
                self.modes.add((output, mode))
            outputs += ["--output", output, "--mode", mode, "--pos", f"{x}x{y}"] + (["--primary"] if primary else [])
        for output in off:
            outputs += ["--output", output, "--off"]
        self.xrandr(*outputs)

    def log(self):
        try:
            with open(os.path.join(self.folder, "Xorg.log"), errors="replace") as log:
                return log.read()
        except OSError:
            return ""

    def _remove(self):
        shutil.rmtree(self.folder, ignore_errors=True)

    def close(self):
        self.display.close()
        self.process.terminate()
        self.process.wait(timeout=10)
        self._remove()
