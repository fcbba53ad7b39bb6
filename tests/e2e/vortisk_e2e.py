"""Shared pieces of the end-to-end tests: a private X server, the real binary,
screenshots and the pointer as the X server sees them."""

import atexit
import fcntl
import os
import pwd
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


def stop(process, timeout=10):
    """Asks a process of the test's to end, as a session's end does, and kills it if it does not."""
    process.terminate()
    try:
        process.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def wait_until(condition, timeout, step=0.05):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(step)
    return condition()


# What the saver shows, as the tests see it.

WIDTH, HEIGHT = 1024, 768  # the tests' usual screen
SPLASH = (73, 101, 448, 282)  # 1095, 1515, 6720, 4230 twips at 15 twips a pixel
SPLASH_SECONDS = 7.2
DIALOG_TITLE = "Screen Saver Vortisk Ver 1.2"  # the settings dialog's caption
# A saver window is due this long after the start at the latest, on a busy machine too.
SPLASH_AND_MARGIN = SPLASH_SECONDS + 20
GREEN = b"\x00\xff\x00"  # blue, green, red as a bitmap stores a pixel
PICTURE = (64, 48)  # the tests' green picture
# The flower's petals and leaves; the creeping background stays far below this
# green for as long as a test runs (its green rises by 1 every three cycles).
GREEN_ABOVE = 150
BRIGHT = bytes(255 if value > GREEN_ABOVE else 0 for value in range(256))


def one_colour_bitmap(path, width, height):
    """A 24-bit bitmap of pure green."""
    row = GREEN * width + b"\x00" * ((-3 * width) % 4)
    data = row * height
    header = b"BM" + (54 + len(data)).to_bytes(4, "little") + bytes(4) + (54).to_bytes(4, "little")
    info = b"".join(v.to_bytes(4, "little") for v in (40, width, height)) + (1).to_bytes(2, "little") \
        + (24).to_bytes(2, "little") + bytes(4) + len(data).to_bytes(4, "little") + bytes(16)
    with open(path, "wb") as out:
        out.write(header + info + data)


def picture_box(server):
    """The bounding box (x, y, width, height) of the green pixels, or None."""
    geometry = server.root.get_geometry()
    width, height = geometry.width, geometry.height
    raw = server.root.get_image(0, 0, width, height, X.ZPixmap, 0xFFFFFFFF).data
    stride = width * 4
    left, right, top, bottom = width, -1, None, None
    for y in range(height):
        row = raw[y * stride:(y + 1) * stride]
        blue, green, red = row[0::4], row[1::4], row[2::4]
        first, last = green.find(b"\xff"), green.rfind(b"\xff")
        if first < 0 or blue[first] or red[first] or blue[last] or red[last]:
            continue
        left, right = min(left, first), max(right, last)
        top = y if top is None else top
        bottom = y
    if top is None:
        return None
    return (left, top, right - left + 1, bottom - top + 1)


def full_screen_home(screen=(WIDTH, HEIGHT)):
    """Where the built-in flower's bright green lies at home on a whole screen
    of this size: the picture's own pixels, centred as the saver centres it."""
    picture = os.path.join(os.environ["VORTISK_SOURCE"], "resources", "flower.bmp")
    size = subprocess.run(["identify", "-format", "%w %h", picture], capture_output=True, check=True, text=True)
    width, height = map(int, size.stdout.split())
    raw = subprocess.run(["convert", picture, "-depth", "8", "rgb:-"], capture_output=True, check=True).stdout
    rows = [raw[y * width * 3 + 1:(y + 1) * width * 3:3].translate(BRIGHT) for y in range(height)]
    lit = [y for y, row in enumerate(rows) if b"\xff" in row]
    left = min(row.find(b"\xff") for row in rows if b"\xff" in row)
    right = max(row.rfind(b"\xff") for row in rows)
    # Centred at a half pixel, rounded up as the saver's twips are.
    x, y = int((screen[0] - width) / 2 + 0.5), int((screen[1] - height) / 2 + 0.5)
    return (x + left, y + lit[0], right - left + 1, lit[-1] - lit[0] + 1)


def bright_green_box(pixels, width, height, channels=4):
    """The bounding box (x, y, width, height) of the flower's bright green in rows of pixels of
    so many bytes each, green the second (X's BGRX, or RGB), or None."""
    stride = width * channels
    left, right, top, bottom = width, -1, None, None
    for row in range(height):
        green = pixels[row * stride + 1:(row + 1) * stride:channels].translate(BRIGHT)
        first = green.find(b"\xff")
        if first < 0:
            continue
        left, right = min(left, first), max(right, green.rfind(b"\xff"))
        top = row if top is None else top
        bottom = row
    return None if top is None else (left, top, right - left + 1, bottom - top + 1)


def flower_box(server, x=0, y=0, width=None, height=None):
    """The bounding box (x, y, width, height) of the flower's bright green, or None
    (on the whole screen, or on a part of it)."""
    geometry = server.root.get_geometry()
    width = width or geometry.width - x
    height = height or geometry.height - y
    raw = server.root.get_image(x, y, width, height, X.ZPixmap, 0xFFFFFFFF).data
    box = bright_green_box(raw, width, height)
    return box and (x + box[0], y + box[1], box[2], box[3])


def flower_shown(server):
    """A saver window covers the whole screen and the built-in flower's yellow is on it."""
    geometry = server.root.get_geometry()
    width, height = geometry.width, geometry.height
    if (0, 0, width, height) not in server.top_windows():
        return False
    raw = server.root.get_image(0, 0, width, height, X.ZPixmap, 0xFFFFFFFF).data
    for i in range(0, len(raw), 4 * 5):
        blue, green, red = raw[i], raw[i + 1], raw[i + 2]
        if red > 230 and 190 < green < 230 and blue < 40:
            return True
    return False


def colours_in(server, box):
    x, y, w, h = box
    x, y = max(x, 0), max(y, 0)
    geometry = server.root.get_geometry()
    w, h = min(w, geometry.width - x), min(h, geometry.height - y)
    return {pixel for row in server.pixels(x, y, w, h) for pixel in row}


# The desktop around a saver run.

class Desktop:
    """A server, maybe a window manager, other programs, and one saver run."""

    def __init__(self, window_manager, framebuffer=False):
        self.server = XServer(WIDTH, HEIGHT, framebuffer=framebuffer)
        self.wm = WindowManager(self.server) if window_manager else None
        self.others = []
        self.run = None
        self.config = tempfile.mkdtemp(prefix="vortisk-e2e-")
        picture = os.path.join(self.config, "green.bmp")
        one_colour_bitmap(picture, *PICTURE)
        # Slow steps: the picture stays near the middle while a case looks around it.
        with open(os.path.join(self.config, "vortisk.ini"), "w") as ini:
            ini.write("[Screensaver.vortisk]\nfile=%s\nspeed=30000\n" % picture)

    def start_other(self, *command):
        """Another program of the desktop, its output readable as it comes."""
        process = subprocess.Popen(["stdbuf", "-oL", *command], env={**os.environ, "DISPLAY": self.server.name},
                                   stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        flags = fcntl.fcntl(process.stdout, fcntl.F_GETFL)
        fcntl.fcntl(process.stdout, fcntl.F_SETFL, flags | os.O_NONBLOCK)
        self.others.append(process)
        return process

    def start_saver(self):
        self.run = Run(self.server, ["/s"], config_home=self.config)
        self.run.own_dirs.append(self.config)

    def wait_for_splash(self):
        return wait_until(lambda: SPLASH in self.server.top_windows(), 10)

    def wait_for_picture(self):
        return wait_until(lambda: picture_box(self.server) is not None, SPLASH_AND_MARGIN, step=0.05)

    def close(self):
        result = self.run.close() if self.run else (b"", b"")
        for process in self.others:
            process.kill()
            process.wait()
            process.stdout.close()
        if self.wm:
            self.wm.close()
        self.server.close()
        return result


def read_new(process):
    try:
        return process.stdout.read() or b""
    except (BlockingIOError, TypeError):
        return b""


def client_window(server, name):
    """The on-screen rectangle of the top-level window whose WM_NAME is name, or None."""
    def search(window):
        try:
            if window.get_wm_name() == name and window.get_attributes().map_state == X.IsViewable:
                g = window.get_geometry()
                at = window.translate_coords(server.root, 0, 0)
                return (-at.x, -at.y, g.width, g.height)
            children = window.query_tree().children
        except Exception:  # closed while we looked
            return None
        for child in children:
            found = search(child)
            if found:
                return found
        return None
    return search(server.root)


def wait_for_window(server, name, timeout=10):
    """The window's rectangle once it is on the screen, or None."""
    found = []

    def shown():
        box = client_window(server, name)
        if box:
            found.append(box)
        return bool(found)
    wait_until(shown, timeout)
    return found[0] if found else None


# The tests' unprivileged account, for what refuses to run as root.

ACCOUNT = "vortisk-e2e"
# The variables that name programs of the build a test may run as the account.
ACCOUNT_PROGRAMS = ("VORTISK", "VORTISK_HACK", "VORTISK_FAKE_KEYBOARD", "VORTISK_VIRTUAL_POINTER",
                    "VORTISK_OVERLAY_SURFACE")
_account_copies = None  # the folder of the account's copies, once made
_build_given = False


def account_drop():
    """The command prefix that runs a program as the tests' unprivileged account, made if it
    is not there yet, and the account's entry; nothing to prefix when we are not root.
    The account is also given what it runs of the build (give_account_the_build)."""
    if os.getuid() != 0:
        return [], None
    try:
        entry = pwd.getpwnam(ACCOUNT)
    except KeyError:
        # Another test program may make it at the same moment: then its entry is there.
        subprocess.run(["useradd", "--system", "--no-create-home", "--shell", "/usr/sbin/nologin", ACCOUNT],
                       stderr=subprocess.DEVNULL)
        entry = pwd.getpwnam(ACCOUNT)
    give_account_the_build()
    return ["setpriv", f"--reuid={entry.pw_uid}", f"--regid={entry.pw_gid}", "--clear-groups", "--"], entry


def give_account_the_build():
    """Copies the programs that ACCOUNT_PROGRAMS name, and the sanitizers' suppressions, for
    the account (account_copy) and points the environment at the copies: whatever the tests
    then start, as the account or not, is the copy. Once per test program."""
    global _build_given
    if _build_given:
        return
    _build_given = True
    for name in ACCOUNT_PROGRAMS:
        if os.environ.get(name):
            os.environ[name] = account_copy(os.environ[name])
    for name, value in list(os.environ.items()):
        if name.endswith("SAN_OPTIONS"):
            os.environ[name] = re.sub(r"(^|:)suppressions=([^:]+)",
                                      lambda option: f"{option[1]}suppressions={account_copy(option[2])}", value)


def account_copy(path):
    """A copy of a file or folder of the build or the checkout that the tests' account may
    read and run, in a folder of this test program's own that every account may enter (gone
    when the program ends): the checkout may lie where only its owner reaches (root's home is
    0700). Copies keep their names: give each a name of its own."""
    global _account_copies
    if not _account_copies:
        _account_copies = tempfile.mkdtemp(prefix="vortisk-e2e-build-")
        os.chmod(_account_copies, 0o755)
        atexit.register(shutil.rmtree, _account_copies, True)
    copied = os.path.join(_account_copies, os.path.basename(os.path.normpath(path)))
    if os.path.isdir(path):
        shutil.copytree(path, copied, symlinks=True)
    else:
        shutil.copy(path, copied)
    # Whatever the umask: every account reads the copies and runs what ran before.
    subprocess.run(["chmod", "-R", "a+rX", copied], check=True)
    return copied


# The screen-saver hosts, which run the installed hack.

_installed = None  # the folder the build is installed in for a test program


def install_build():
    """Installs the build as a user would, into a folder of the test program's own:
    the hosts find the hack and its files where an install puts them. With
    VORTISK_INSTALLED (the package's tests: /usr) the program is already installed there."""
    global _installed
    if os.environ.get("VORTISK_INSTALLED"):
        _installed = os.environ["VORTISK_INSTALLED"]
        return _installed
    _installed = tempfile.mkdtemp(prefix="vortisk-e2e-install-")
    os.chmod(_installed, 0o755)
    subprocess.run([os.environ["VORTISK_CMAKE"], "--install", os.environ["VORTISK_BUILD"], "--prefix", _installed],
                   check=True, stdout=subprocess.DEVNULL)
    return _installed


def remove_installed_build():
    if not os.environ.get("VORTISK_INSTALLED"):
        shutil.rmtree(_installed, ignore_errors=True)


def installed_prefix():
    return _installed


def installed_hack():
    return os.path.join(_installed, "libexec", "xscreensaver", "vortisk-hack")


# A system bus of a test's own (format with its socket's path): anyone may own, send,
# receive and listen to anything on it.
PRIVATE_SYSTEM_BUS = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path={socket}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow send_type="method_call"/>
    <allow send_type="signal"/>
    <allow send_requested_reply="true" send_type="method_return"/>
    <allow send_requested_reply="true" send_type="error"/>
    <allow receive_type="method_call"/>
    <allow receive_type="method_return"/>
    <allow receive_type="error"/>
    <allow receive_type="signal"/>
  </policy>
</busconfig>
"""


def process_status(pid):
    """The fields of /proc/PID/stat after the program's name, the process's state first."""
    with open(f"/proc/{pid}/stat") as stat:
        # The name, in parentheses, may hold spaces: the fields follow the last one.
        return stat.read().rsplit(")", 1)[1].split()


def descends_from(pid, ancestor):
    """True when the process is a child of that one, or a child's child and so on."""
    while pid > 1:
        try:
            pid = int(process_status(pid)[1])
        except (OSError, IndexError, ValueError):
            return False
        if pid == ancestor:
            return True
    return False


def processes_running(executable, under=None):
    """Ids of the processes whose program is this file; with under, only those that
    process started: an installed program may run for others on the machine too."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/cmdline", "rb") as cmdline:
                program = cmdline.read().split(b"\0")[0].decode(errors="replace")
        except OSError:
            continue
        if program == executable and (under is None or descends_from(int(entry), under)):
            found.append(int(entry))
    return found


class Account:
    """The unprivileged user the host runs as: xscreensaver refuses to start
    hacks as root, so under root the test runs it as an account of its own."""

    def __init__(self):
        self.home = tempfile.mkdtemp(prefix="vortisk-e2e-home-")
        self.drop, entry = account_drop()
        if entry:
            self.uid, self.gid = entry.pw_uid, entry.pw_gid

    def own(self):
        """Hands the home folder and everything in it to the account."""
        if not self.drop:
            return
        for folder, dirs, files in os.walk(self.home):
            os.chown(folder, self.uid, self.gid)
            for name in files:
                os.chown(os.path.join(folder, name), self.uid, self.gid)

    def environment(self, server):
        return {"PATH": "/usr/bin:/bin", "HOME": self.home, "DISPLAY": server.name,
                "XDG_CONFIG_HOME": os.path.join(self.home, ".config"), "XDG_RUNTIME_DIR": self.home,
                "LANG": "C.UTF-8", "DBUS_SESSION_BUS_ADDRESS": "disabled:"}

    def close(self):
        shutil.rmtree(self.home, ignore_errors=True)


class XScreenSaver:
    """Debian's xscreensaver daemon on the server, run by the account, with a
    settings file of its own that lists the installed hack as its only program."""

    def __init__(self, server, hack_arguments):
        self.server = server
        self.account = Account()
        with open(os.path.join(self.account.home, ".xscreensaver"), "w") as settings:
            settings.write(
                "timeout: 1:00:00\ncycle: 0:00:00\nlock: False\nsplash: False\nfade: False\nunfade: False\n"
                "dpmsEnabled: False\ngrabDesktopImages: False\nmode: one\nselected: 0\n"
                f'programs: "Vortisk" {installed_hack()} --root {hack_arguments} \\n\\\n\n')
        self.account.own()
        self.env = self.account.environment(server)
        self.log = tempfile.TemporaryFile()
        self.daemon = subprocess.Popen(self.account.drop + ["xscreensaver", "-no-splash", "-verbose"],
                                       env=self.env, stdout=self.log, stderr=subprocess.STDOUT)

    def hacks(self):
        """The hacks this daemon runs."""
        return processes_running(installed_hack(), under=self.daemon.pid)

    def command(self, *args):
        return subprocess.run(self.account.drop + ["xscreensaver-command", *args], env=self.env,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=30)

    def blank(self):
        """Asks the running daemon to blank; the hacks it started."""
        seen = {"daemon up": wait_until(lambda: self.command("-version").returncode == 0, 30, step=0.2)}
        seen["activate"] = self.command("-activate").returncode
        seen["started"] = wait_until(self.hacks, 30, step=0.1)
        return seen

    def unblank(self):
        seen = {"deactivate": self.command("-deactivate").returncode}
        seen["ended"] = wait_until(lambda: not self.hacks(), 30, step=0.1)
        return seen

    def close(self):
        stop(self.daemon)
        self.log.seek(0)
        text = self.log.read().decode(errors="replace")
        self.log.close()
        self.account.close()
        return text
