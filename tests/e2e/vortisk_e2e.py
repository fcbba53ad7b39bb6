"""Shared pieces of the end-to-end tests: a private X server, the real binary,
screenshots and the pointer as the X server sees them."""

import os
import re
import shutil
import signal
import struct
import subprocess
import tempfile
import time

from Xlib import X, display as xdisplay, error
from Xlib.ext import xfixes  # noqa: F401  (registers the extension methods)

DISPLAYS = "VORTISK_E2E_DISPLAYS"
# Above the numbers that desktops, VNC, ssh's forwarding (from :10) and xvfb-run (:99)
# take, so the tests never hold a display a user's session may want; wide enough for
# several suites side by side.
DEFAULT_DISPLAYS = "100-299"
# What an X server says when another one listens on its display.
DISPLAY_TAKEN = re.compile(r"already (running|active)")


def display_numbers():
    """The display numbers the tests' X servers take, lowest first: VORTISK_E2E_DISPLAYS,
    a range such as 100-199 or a single number."""
    text = os.environ.get(DISPLAYS) or DEFAULT_DISPLAYS
    match = re.fullmatch(r"\s*(\d+)\s*(?:-\s*(\d+)\s*)?", text)
    if not match or int(match[2] or match[1]) < int(match[1]):
        raise ValueError(f"{DISPLAYS}={text!r}: give display numbers as FIRST-LAST, e.g. 100-199")
    return range(int(match[1]), int(match[2] or match[1]) + 1)


class XServer:
    """An Xvfb of its own, so tests can run side by side."""

    def __init__(self, width=1024, height=768, framebuffer=False):
        # With a framebuffer file the screen can be read as shown, pointer included.
        self.fbdir = tempfile.mkdtemp(prefix="vortisk-fb-") if framebuffer else None
        extra = ["-fbdir", self.fbdir] if self.fbdir else []
        self._start(["Xvfb", "-screen", "0", f"{width}x{height}x24", "-nolisten", "tcp", "-dpi", "96", *extra],
                    "Xvfb")

    def _start(self, command, what):
        """Starts the server on the lowest free display of the tests' range and connects."""
        numbers = display_numbers()
        for number in numbers:
            read_fd, write_fd = os.pipe()
            with tempfile.TemporaryFile() as errors:
                self.process = subprocess.Popen([*command, f":{number}", "-displayfd", str(write_fd)],
                                                pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=errors)
                os.close(write_fd)
                ready = self._read_ready(read_fd)
                if ready:
                    break
                self.process.wait()
                errors.seek(0)
                said = errors.read().decode(errors="replace")
            if not DISPLAY_TAKEN.search(said):
                raise RuntimeError(f"{what} did not start on :{number}:\n{said}")
        else:
            raise RuntimeError(f"{what}: every display of {DISPLAYS}={numbers.start}-{numbers.stop - 1} is taken")
        self.name = ":" + ready
        self.display = xdisplay.Display(self.name)
        self.root = self.display.screen().root
        # XFixes answers only clients that said which version they speak.
        self.display.xfixes_query_version()

    @staticmethod
    def _read_ready(read_fd):
        """The display number the server writes once it is ready; empty when it ended first."""
        number = b""
        with os.fdopen(read_fd, "rb") as pipe:
            while not number.endswith(b"\n"):
                chunk = pipe.read(1)
                if not chunk:
                    return ""
                number += chunk
        return number.decode().strip()

    def close(self):
        self.display.close()
        self.process.terminate()
        self.process.wait(timeout=10)
        if self.fbdir:
            shutil.rmtree(self.fbdir, ignore_errors=True)

    def pixels(self, x=0, y=0, width=None, height=None):
        """The screen's pixels as rows of (r, g, b)."""
        geometry = self.root.get_geometry()
        width = width or geometry.width - x
        height = height or geometry.height - y
        raw = self.root.get_image(x, y, width, height, X.ZPixmap, 0xFFFFFFFF).data
        rows = []
        for row in range(height):
            line = raw[row * width * 4:(row + 1) * width * 4]
            rows.append([(line[i + 2], line[i + 1], line[i]) for i in range(0, len(line), 4)])
        return rows

    def pixel(self, x, y):
        return self.pixels(x, y, 1, 1)[0][0]

    def screenshot(self, path):
        subprocess.run(["import", "-display", self.name, "-window", "root", path], check=False)

    def pointer_is_blank(self):
        """True when the cursor the server shows has no visible pixel."""
        image = self.display.xfixes_get_cursor_image(self.root)
        return all((argb >> 24) == 0 for argb in image.cursor_image)

    def give_root_a_pointer(self):
        """A visible arrow over the desktop, as a desktop session sets one (the
        server's own root pointer is blank)."""
        font = self.display.open_font("cursor")
        arrow = font.create_glyph_cursor(font, 68, 69, (0, 0, 0), (65535, 65535, 65535))
        self.root.change_attributes(cursor=arrow)
        self.display.sync()

    def pointer_drawn(self):
        """True when the pointer is drawn on the screen where it stands: the
        framebuffer around it differs from what the server reads back, which
        leaves the pointer out. Needs framebuffer=True."""
        pointer = self.root.query_pointer()
        geometry = self.root.get_geometry()
        x0, y0 = max(pointer.root_x - 32, 0), max(pointer.root_y - 32, 0)
        x1, y1 = min(pointer.root_x + 32, geometry.width), min(pointer.root_y + 32, geometry.height)
        shown = self.root.get_image(x0, y0, x1 - x0, y1 - y0, X.ZPixmap, 0xFFFFFFFF).data
        with open(os.path.join(self.fbdir, "Xvfb_screen0"), "rb") as dump:
            data = dump.read()
        fields = struct.unpack(">25I", data[:100])
        header, bytes_per_line, colours = fields[0], fields[12], fields[19]
        start = header + 12 * colours
        drawn = b"".join(data[start + y * bytes_per_line + x0 * 4:start + y * bytes_per_line + x1 * 4]
                         for y in range(y0, y1))
        return drawn != shown

    def top_windows(self):
        """Mapped top-level windows as (x, y, width, height)."""
        result = []
        for child in self.root.query_tree().children:
            try:
                if child.get_attributes().map_state != X.IsViewable:
                    continue
                g = child.get_geometry()
            except (error.BadWindow, error.BadDrawable):
                continue  # closed while we looked
            result.append((g.x, g.y, g.width, g.height))
        return result

    def xdotool(self, *args):
        subprocess.run(["xdotool", *args], env={**os.environ, "DISPLAY": self.name}, check=True)

    def window_property(self, window, name):
        """A window's property as a list of values (atom names for atoms), None when it has none."""
        if isinstance(window, int):
            window = self.display.create_resource_object("window", window)
        try:
            prop = window.get_full_property(self.display.intern_atom(name), X.AnyPropertyType)
        except (error.BadWindow, error.BadDrawable):
            return None
        if prop is None:
            return None
        if prop.property_type == self.display.intern_atom("ATOM"):
            return [self.display.get_atom_name(atom) for atom in prop.value]
        return list(prop.value)

    def input_focus(self):
        """The id of the window that has the keyboard (0 for none, 1 for the window under the pointer)."""
        focus = self.display.get_input_focus().focus
        return focus if isinstance(focus, int) else focus.id


class WindowManager:
    """A real window manager on a test's own X server, openbox unless another is
    named, each with the configuration Debian ships and a home of its own, as a
    new user has it."""

    CONFIG = "/etc/xdg/openbox/rc.xml"
    # xfwm4 and marco read their settings through the session's message bus: each gets one of its own.
    COMMANDS = {
        "openbox": ["openbox", "--sm-disable", "--config-file", CONFIG],
        "xfwm4": ["dbus-run-session", "--", "xfwm4", "--sm-client-disable"],
        "marco": ["dbus-run-session", "--", "marco", "--sm-disable"],
        "fluxbox": ["fluxbox"],
        "icewm": ["icewm"],
    }

    def __init__(self, server, name="openbox"):
        self.home = tempfile.mkdtemp(prefix="vortisk-wm-")
        env = {**os.environ, "DISPLAY": server.name, "HOME": self.home, "NO_AT_BRIDGE": "1"}
        for variable in ("XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "DBUS_SESSION_BUS_ADDRESS"):
            env.pop(variable, None)
        # A group of its own, so that closing ends the bus and what it started as well.
        self.process = subprocess.Popen(self.COMMANDS[name], env=env, cwd=self.home, start_new_session=True,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if not wait_until(lambda: server.window_property(server.root, "_NET_SUPPORTING_WM_CHECK"), 20) \
                or not self._manages_new_windows(server):
            self.close()
            raise RuntimeError(name + " did not start")

    @staticmethod
    def _manages_new_windows(server):
        """Waits until a new window gets a frame: the manager announces itself before it
        handles windows, and one mapped in between may stay unmapped."""
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            probe = server.root.create_window(0, 0, 10, 10, 0, X.CopyFromParent)
            probe.map()
            server.display.sync()
            framed = wait_until(lambda: probe.query_tree().parent != server.root, 2)
            probe.destroy()
            server.display.sync()
            if framed:
                return True
        return False

    def title_font(self):
        """The family, size in points and weight openbox draws the active window's title in."""
        import xml.etree.ElementTree as ElementTree
        ns = {"ob": "http://openbox.org/3.4/rc"}
        font = ElementTree.parse(self.CONFIG).getroot().find("ob:theme/ob:font[@place='ActiveWindow']", ns)
        return (font.findtext("ob:name", "sans", ns), float(font.findtext("ob:size", "8", ns)),
                font.findtext("ob:weight", "normal", ns))

    def title_colours(self):
        """The colours openbox's theme paints the title bar in, (r, g, b): active, then inactive."""
        import xml.etree.ElementTree as ElementTree
        ns = {"ob": "http://openbox.org/3.4/rc"}
        theme = ElementTree.parse(self.CONFIG).getroot().findtext("ob:theme/ob:name", "Clearlooks", ns)
        values = {}
        with open(f"/usr/share/themes/{theme}/openbox-3/themerc") as themerc:
            for line in themerc:
                key, _, value = line.partition(":")
                values[key.strip()] = value.strip()

        def colour(state):
            text = values.get(f"window.{state}.title.bg.color") or values["*.title.bg.color"]
            return tuple(int(text[i:i + 2], 16) for i in (1, 3, 5))

        return colour("active"), colour("inactive")

    def close(self):
        try:
            os.killpg(self.process.pid, signal.SIGTERM)
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait()
        except ProcessLookupError:
            self.process.wait()
        shutil.rmtree(self.home, ignore_errors=True)


class Run:
    """One start of the real program with its own settings and lock folders."""

    def __init__(self, server, args, config_home=None, runtime_dir=None, cwd=None, display_env=None, program=None,
                 environment=None):
        """display_env, when given, replaces the display variables (a None value leaves one unset);
        program is another binary than VORTISK, environment more variables for it (None unsets one)."""
        self.own_dirs = []
        self.config_home = config_home or self._tempdir()
        self.runtime_dir = runtime_dir or self._tempdir()
        env = {**os.environ, "DISPLAY": server.name, "XDG_CONFIG_HOME": self.config_home,
               "XDG_RUNTIME_DIR": self.runtime_dir}
        env.pop("QT_QPA_PLATFORM", None)
        if display_env is not None:
            for name in ("DISPLAY", "WAYLAND_DISPLAY"):
                env.pop(name, None)
            env.update({name: value for name, value in display_env.items() if value is not None})
        env.pop("XSCREENSAVER_WINDOW", None)
        env.update(environment or {})
        env = {name: value for name, value in env.items() if value is not None}
        self.process = subprocess.Popen([program or os.environ["VORTISK"], *args], env=env, cwd=cwd,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE)

    def _tempdir(self):
        path = tempfile.mkdtemp(prefix="vortisk-e2e-")
        os.chmod(path, 0o700)
        self.own_dirs.append(path)
        return path

    def wait(self, timeout):
        try:
            self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            return None
        return self.process.returncode

    def running(self):
        return self.process.poll() is None

    def close(self):
        if self.running():
            self.process.kill()
            self.process.wait()
        out, err = self.process.communicate()
        for path in self.own_dirs:
            shutil.rmtree(path, ignore_errors=True)
        return out, err


def wait_until(condition, timeout, step=0.05):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(step)
    return condition()

