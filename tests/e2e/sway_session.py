"""A headless sway of two outputs with a bar, run as an unprivileged account (sway refuses
root), as a user's sway session: screenshots with grim, keys with wtype, a pointer of the
tests' own, windows opened and focused with swaymsg as the user's key bindings would.
WaylandSession is what any compositor of the tests' shares: the account, its folder, its
programs."""

import os
import re
import shlex
import shutil
import subprocess
import tempfile

from vortisk_e2e import PICTURE, account_drop, one_colour_bitmap, stop, wait_until

# (name, width, height, x, y[, scale]): the first is the primary output.
OUTPUTS = (("HEADLESS-1", 800, 600, 0, 0), ("HEADLESS-2", 640, 480, 800, 0))
LAYOUT = (max(x + w for _, w, _, x, _ in OUTPUTS), max(y + h for _, _, h, _, y in OUTPUTS))
BAR_HEIGHT = 20


class WaylandSession:
    """A compositor of the session's user in a folder of its own, which is also the user's
    home and runtime folder; the compositor's output goes to a log of its own."""

    def __init__(self, prefix):
        self.drop, self.entry = account_drop()
        self.home = tempfile.mkdtemp(prefix=prefix)
        os.chmod(self.home, 0o700)
        self.socket = "wayland-vortisk"
        self.env = {"PATH": "/usr/bin:/bin", "HOME": self.home, "XDG_RUNTIME_DIR": self.home, "LANG": "C.UTF-8",
                    "WAYLAND_DISPLAY": self.socket}
        # A sanitized build's programs keep the options its tests carry.
        self.env.update({name: value for name, value in os.environ.items() if name.endswith("SAN_OPTIONS")})
        self.log = tempfile.TemporaryFile()
        self.process = None
        self.keyboard = None

    def own(self):
        """Hands the folder and everything in it to the session's user."""
        if not self.entry:
            return
        for folder, _, files in os.walk(self.home):
            os.chown(folder, self.entry.pw_uid, self.entry.pw_gid)
            for name in files:
                os.chown(os.path.join(folder, name), self.entry.pw_uid, self.entry.pw_gid)

    def launch(self, *command, env=None, pass_fds=()):
        """Starts the compositor as the session's user, with no display of its own to join."""
        self.process = subprocess.Popen(self.drop + ["env", "-u", "WAYLAND_DISPLAY", *command],
                                        env={**self.env, "WAYLAND_DISPLAY": "", **(env or {})}, stdout=self.log,
                                        stderr=subprocess.STDOUT, pass_fds=pass_fds)

    def start_heard(self, heard, *args, env=None):
        """A program of the session's user whose side of the protocol is written to the file
        heard as it goes (WAYLAND_DEBUG)."""
        command = " ".join(shlex.quote(arg) for arg in args)
        return self.start("sh", "-c", f"exec {command} 2> {shlex.quote(heard)}",
                          env={**(env or {}), "WAYLAND_DEBUG": "client"})

    @staticmethod
    def active_with_keyboard(heard):
        """Whether the program of start_heard has the keyboard and has answered the configure
        it heard last: the toolkit takes its window as active only then, and a shortcut typed
        before is lost."""
        try:
            with open(heard, errors="replace") as log:
                said = log.read()
        except FileNotFoundError:
            return False
        # libwayland 1.23 names objects wl_keyboard#12, earlier ones wl_keyboard@12.
        # An answer to a configure answers those before it too.
        told = [int(n) for n in re.findall(r"(?<!-> )xdg_surface[@#]\d+\.configure\((\d+)\)", said)]
        answered = [int(n) for n in re.findall(r"-> xdg_surface[@#]\d+\.ack_configure\((\d+)\)", said)]
        return re.search(r"wl_keyboard[@#]\d+\.enter\(", said) is not None \
            and bool(told) and bool(answered) and max(answered) >= max(told)

    def compositor_log(self):
        self.log.seek(0)
        return self.log.read().decode(errors="replace")[-3000:]

    def command(self, *args, timeout=30):
        return subprocess.run(self.drop + list(args), env=self.env, capture_output=True, timeout=timeout)

    def start(self, *args, env=None, output=True):
        """A program of the session's user, as a launcher starts it; its output kept, or not
        when programs it starts may outlive it."""
        kept = subprocess.PIPE if output else subprocess.DEVNULL
        return subprocess.Popen(self.drop + list(args), env={**self.env, **(env or {})}, stdout=kept, stderr=kept)

    def writable_path(self, name):
        """A path the session's user may write and the test may read."""
        return os.path.join(self.home, name)

    def settings(self, folder, *lines, picture=False):
        """A settings folder of the session's user (a name in its home, or a path) whose
        vortisk.ini holds these lines, after a green picture's of its own where one is asked."""
        folder = os.path.join(self.home, folder)
        os.makedirs(folder, exist_ok=True)
        files = [os.path.join(folder, "vortisk.ini")]
        if picture:
            files.append(os.path.join(folder, "green.bmp"))
            one_colour_bitmap(files[1], *PICTURE)
            lines = (f"file={files[1]}", *lines)
        with open(files[0], "w") as ini:
            ini.write("".join(line + "\n" for line in ("[Screensaver.vortisk]", *lines)))
        for path in (folder, *files):
            self.give(path)
        return folder

    def give(self, path):
        """Hands a file the test made to the session's user."""
        if self.entry:
            os.chown(path, self.entry.pw_uid, self.entry.pw_gid)

    def close(self):
        if self.keyboard:
            stop(self.keyboard)
        if self.process:
            stop(self.process)
        self.log.close()
        shutil.rmtree(self.home, ignore_errors=True)


class SwaySession(WaylandSession):
    def __init__(self, outputs=OUTPUTS):
        super().__init__("vortisk-e2e-sway-")
        with open(os.path.join(self.home, "config"), "w") as config:
            for name, w, h, x, y, *scale in outputs:
                config.write(f"output {name} resolution {w}x{h} position {x} {y}\n")
                if scale:
                    config.write(f"output {name} scale {scale[0]}\n")
            # A desktop of one colour that is not black, as sway 1.7 draws one and 1.10 does not.
            config.write("output * bg #405060 solid_color\n")
            # A session of Wayland programs alone: what would need X does not open.
            config.write("xwayland disable\n")
            config.write("bar {\n  position top\n  height %d\n  status_command while :; do echo bar; sleep 10; done\n}\n"
                         % BAR_HEIGHT)
        self.own()
        self.launch("WLR_BACKENDS=headless", "WLR_LIBINPUT_NO_DEVICES=1", "WLR_RENDERER=pixman",
                    f"WLR_HEADLESS_OUTPUTS={len(outputs)}", "sway", "-c", os.path.join(self.home, "config"))
        # sway names its own socket wayland-N: the test's name is a link to it.
        if not wait_until(self._linked, 30, step=0.1) or not wait_until(self._bar_shown, 30, step=0.2):
            self.close()
            raise RuntimeError("sway did not start: " + self.compositor_log())
        # A user's seat has its keyboard from the start: without one, a program only asks for
        # the keyboard once wtype's comes, and the first keys race that.
        self.keyboard = self.start("wtype", "-s", "2000000", output=False)
        if not wait_until(self._has_keyboard, 10, step=0.1):
            self.close()
            raise RuntimeError("sway took no keyboard: " + self.compositor_log())

    def _has_keyboard(self):
        inputs = self.swaymsg("-t", "get_inputs").stdout
        return b'"type": "keyboard"' in inputs

    def _linked(self):
        if self.process.poll() is not None:
            return False
        names = [n for n in os.listdir(self.home) if n.startswith("wayland-") and not n.endswith(".lock")]
        ipc = [n for n in os.listdir(self.home) if n.startswith("sway-ipc")]
        if not names or not ipc:
            return False
        self.env["SWAYSOCK"] = os.path.join(self.home, ipc[0])
        self.env["WAYLAND_DISPLAY"] = names[0]
        self.socket = names[0]
        return True

    def _bar_shown(self):
        shot = self.screenshot()
        return shot.width > 0 and shot.pixel(300, BAR_HEIGHT // 2) == (0, 0, 0) \
            and shot.pixel(300, 300) != (0, 0, 0)

    def screenshot(self):
        """The whole layout."""
        return Shot(self.command("grim", "-t", "ppm", "-").stdout)

    def keys(self, *args):
        """Keys typed on a keyboard of their own, as wtype's arguments say."""
        return self.command("wtype", *args).returncode

    def pointer(self, *steps):
        return self.command(os.environ["VORTISK_VIRTUAL_POINTER"], str(LAYOUT[0]), str(LAYOUT[1]), *steps).returncode

    def swaymsg(self, *args):
        return self.command("swaymsg", *args)


class Shot:
    """A screenshot in grim's PPM: pixels as (r, g, b) from the layout's top-left corner."""

    def __init__(self, data):
        self.width = self.height = 0
        self.data = b""
        if not data.startswith(b"P6"):
            return
        fields, index = [], 2
        while len(fields) < 3:
            while data[index:index + 1].isspace():
                index += 1
            end = index
            while not data[end:end + 1].isspace():
                end += 1
            fields.append(int(data[index:end]))
            index = end
        self.width, self.height, _ = fields
        self.data = data[index + 1:]

    def pixel(self, x, y):
        at = (y * self.width + x) * 3
        return tuple(self.data[at:at + 3])

    def _rows(self, box):
        x, y, w, h = box
        for row in range(y, y + h):
            at = (row * self.width + x) * 3
            yield row, self.data[at:at + w * 3]

    def colours(self, box):
        found = set()
        for _, line in self._rows(box):
            found.update(zip(line[0::3], line[1::3], line[2::3]))
        return found

    def box_of(self, colour, box):
        """The bounding box of the pixels of that colour inside box, or None."""
        x0 = box[0]
        xs, ys = [], []
        for row, line in self._rows(box):
            pixels = list(zip(line[0::3], line[1::3], line[2::3]))
            hits = [i for i, p in enumerate(pixels) if p == colour]
            if hits:
                xs += [x0 + hits[0], x0 + hits[-1]]
                ys.append(row)
        if not xs:
            return None
        return (min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1)
