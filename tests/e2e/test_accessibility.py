"""The settings dialog as a screen reader hears it: through AT-SPI, on a session bus of the
test's own with the accessibility bus its launcher starts, each control that takes the focus
by keyboard is heard with the name a sighted user reads beside it, inside its panel and the
dialog, each named by their captions."""

import json
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from vortisk_e2e import DIALOG_TITLE, Run, XServer, wait_until  # noqa: E402

RESOURCES = os.path.join(os.path.dirname(__file__), "..", "..", "resources")
LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
SPEED_PANEL = "Enter Speed : Greater the Number Slower the Speed"
EXTENT_PANEL = "Enter extent of the Picture movement, greater the number more the extent. "
# The roles of a list's entries: the focus lands on the current one, inside its list.
ENTRY_ROLES = {"list item", "table cell", "tree item"}


class AccessibilityBus:
    """A session bus of its own on the server's display, and on it the accessibility bus that
    the AT-SPI bus launcher starts, as a desktop session starts it when first asked."""

    def __init__(self, server):
        self.env = {**os.environ, "DISPLAY": server.name}
        for name in ("DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS", "NO_AT_BRIDGE"):
            self.env.pop(name, None)
        # A group of its own: the launcher and the buses it starts go with it.
        self.bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"], env=self.env,
                                    stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, start_new_session=True)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = self.bus.stdout.readline().decode().strip()
        launched = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                                   "org.a11y.Bus.GetAddress"], env=self.env, capture_output=True, timeout=30)
        if launched.returncode != 0 or not os.path.exists(LAUNCHER):
            self.close()
            raise RuntimeError("the AT-SPI bus did not start: " + launched.stderr.decode(errors="replace"))

    def close(self):
        try:
            os.killpg(self.bus.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        self.bus.wait(timeout=10)
        self.bus.stdout.close()


class ScreenReader:
    """Listens on the accessibility bus as a screen reader does (screen_reader.py)."""

    def __init__(self, bus):
        self.process = subprocess.Popen(["/usr/bin/python3", os.path.join(os.path.dirname(__file__),
                                                                          "screen_reader.py")],
                                        env=bus.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        if self.process.stdout.readline().strip() != b"listening":
            raise RuntimeError("the screen reader did not start: " + self.close())

    def next_focus(self, timeout=5):
        """The chain of (role, name) of the next object heard taking the focus, or None."""
        ready, _, _ = select.select([self.process.stdout], [], [], timeout)
        if not ready:
            return None
        line = self.process.stdout.readline()
        return [tuple(entry) for entry in json.loads(line)] if line else None

    def close(self):
        self.process.terminate()
        _, err = self.process.communicate(timeout=10)
        return err.decode(errors="replace")


def control_of(chain):
    """The control in a chain: the object itself, or the list whose entry has the focus."""
    return next(entry for entry in chain if entry[0] not in ENTRY_ROLES)


class ScreenReaderTest(unittest.TestCase):
    def setUp(self):
        self.server = XServer()
        self.addCleanup(self.server.close)
        self.bus = AccessibilityBus(self.server)
        self.addCleanup(self.bus.close)
        self.pictures = tempfile.mkdtemp(prefix="vortisk-e2e-pictures-")
        self.addCleanup(shutil.rmtree, self.pictures, True)
        shutil.copy(os.path.join(RESOURCES, "flower.bmp"), os.path.join(self.pictures, "Aster.bmp"))
        os.mkdir(os.path.join(self.pictures, "More"))
        self.reader = ScreenReader(self.bus)
        self.addCleanup(self.reader.close)
        # Keys go where the keyboard focus is, not to the window under the pointer.
        self.server.xdotool("mousemove", "1000", "740")
        run = Run(self.server, ["/c"], cwd=self.pictures,
                  environment={"DBUS_SESSION_BUS_ADDRESS": self.bus.env["DBUS_SESSION_BUS_ADDRESS"],
                               "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"})
        self.addCleanup(run.close)
        # Keys reach the dialog once it has taken the keyboard.
        self.assertTrue(wait_until(lambda: self.dialog_has_keyboard(), 10), "no dialog with the keyboard")

    def dialog_has_keyboard(self):
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{DIALOG_TITLE}$"],
                               env={**os.environ, "DISPLAY": self.server.name}, capture_output=True, text=True)
        return self.server.input_focus() in [int(window) for window in found.stdout.split()]

    def hear(self, key):
        """Presses the key and returns what is heard of the object that then has the focus."""
        # Only what this key moved: what came before is drained first.
        while self.reader.next_focus(timeout=0.1):
            pass
        self.server.xdotool("key", key)
        chain = None
        # The last focus heard once it settles (an item list may first announce itself).
        while (next_chain := self.reader.next_focus(timeout=0.5 if chain else 5)) is not None:
            chain = next_chain
        self.assertIsNotNone(chain, f"{key}: nothing heard")
        return chain

    def assertInDialog(self, chain):
        self.assertEqual(chain[-1], ("dialog", DIALOG_TITLE), f"not heard inside the dialog: {chain}")

    def test_panels_and_their_boxes(self):
        rows = [
            # key,    the control heard,                 the panel around it
            ("alt+p", ("button", "Select Speed"),        None),
            ("Tab",   ("button", "Select Extent"),       None),
            ("Tab",   ("text", "Speed"),                 ("panel", SPEED_PANEL)),
            ("alt+s", ("button", "Select Extent"),       None),
            ("Tab",   ("text", "Extent"),                ("panel", EXTENT_PANEL)),
        ]
        for key, control, panel in rows:
            with self.subTest(key=key, control=control):
                chain = self.hear(key)
                self.assertEqual(control_of(chain), control, chain)
                if panel:
                    self.assertIn(panel, chain)
                self.assertInDialog(chain)

    def test_every_picture_control_named(self):
        self.hear("alt+r")
        expected = {"tree": os.path.realpath(self.pictures), "list": "BMP File", "text": "BMP File"}
        heard = []
        # From Select Picture round the tab order and back to it.
        for _ in range(20):
            chain = self.hear("Tab")
            if control_of(chain) == ("button", "Select Picture"):
                break
            heard.append(chain)
        controls = [control_of(chain) for chain in heard]
        self.assertEqual([role for role, name in controls if not name.strip()], [], f"heard without a name: {controls}")
        self.assertEqual({role: name for role, name in controls if role in expected}, expected, controls)
        self.assertTrue({"combo box", "button"} <= {role for role, _ in controls}, controls)
        for chain in heard:
            self.assertInDialog(chain)

if __name__ == "__main__":
    unittest.main()
