"""The settings dialog as a user drives it: access keys, typing, a click in the
file list, and what lands in the settings file."""

import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from vortisk_e2e import Run, XServer, wait_until  # noqa: E402

RESOURCES = os.path.join(os.path.dirname(__file__), "..", "..", "resources")
TITLE = "Screen Saver Vortisk Ver 1.2"
# 1125, 1545 and 7365 by 4020 twips at 15 twips a pixel.
DIALOG = (75, 103, 491, 268)
# Screen points inside the controls, from their designed twips.
SPEED_BOX = (75 + (360 + 1800 + 1575 // 2) // 15, 103 + (1200 + 960 + 285 // 2) // 15)
EXTENT_BOX = (75 + (240 + 2160 + 495 // 2) // 15, 103 + (1200 + 960 + 300 // 2) // 15)
FIRST_FILE = (75 + 120 // 15 + 30, 103 + 720 // 15 + 8)


class DialogTest(unittest.TestCase):
    def setUp(self):
        self.server = XServer()
        self.pictures = tempfile.mkdtemp(prefix="vortisk-e2e-pictures-")
        shutil.copy(os.path.join(RESOURCES, "flower.bmp"), os.path.join(self.pictures, "Aster.bmp"))
        shutil.copy(os.path.join(RESOURCES, "banner.bmp"), os.path.join(self.pictures, "Zinnia.BMP"))
        with open(os.path.join(self.pictures, "0-readme.txt"), "w") as note:
            note.write("not a picture\n")
        os.environ["VORTISK_MESSAGE_REPORT"] = "1"

    def tearDown(self):
        os.environ.pop("VORTISK_MESSAGE_REPORT", None)
        shutil.rmtree(self.pictures, ignore_errors=True)
        self.server.close()

    def open_dialog(self):
        run = Run(self.server, ["/c"], cwd=self.pictures)
        self.assertTrue(wait_until(lambda: DIALOG in self.server.top_windows(), 5), self.server.top_windows())
        self.window = self.find_window(TITLE)
        self.assertIsNotNone(self.window)
        self.focus(self.window)
        return run

    def find_window(self, name, timeout=5):
        found = []

        def search():
            result = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{name}$"],
                                    env={**os.environ, "DISPLAY": self.server.name},
                                    capture_output=True, text=True)
            found[:] = result.stdout.split()
            return bool(found)

        return found[0] if wait_until(search, timeout) else None

    def focus(self, window):
        # No window manager: give the keyboard to the window ourselves.
        self.server.xdotool("windowfocus", "--sync", window)

    def key(self, *keys):
        for key in keys:
            self.server.xdotool("key", key)
            # A button pressed by its access key clicks a moment later.
            time.sleep(0.25)

    def click(self, point):
        self.server.xdotool("mousemove", str(point[0]), str(point[1]), "click", "1")
        time.sleep(0.15)

    def type_over(self, point, text):
        self.click(point)
        self.key("ctrl+a")
        self.server.xdotool("type", "--delay", "30", text)
        time.sleep(0.15)

    def settings_file(self, run):
        return os.path.join(run.config_home, "vortisk.ini")

    def test_choices_are_saved_as_typed_and_clicked(self):
        run = self.open_dialog()
        try:
            self.key("alt+p")
            self.type_over(SPEED_BOX, "35")
            self.key("alt+s")
            self.type_over(EXTENT_BOX, "2.5")
            self.key("alt+i", "alt+r")
            self.click(FIRST_FILE)
            self.assertTrue(run.running())
            self.assertFalse(os.path.exists(self.settings_file(run)))
            self.key("alt+o")
            self.assertEqual(run.wait(5), 0)
            with open(self.settings_file(run), "rb") as saved:
                content = saved.read()
            picture = os.path.join(self.pictures, "Aster.bmp")
            self.assertEqual(content, ("[Screensaver.vortisk]\nFile=%s\ntype=Mov&ing\nSpeed= 35\nExtent= 2.5\n"
                                       % picture).encode())
        finally:
            out, err = run.close()
        self.assertEqual(out, b"")

    def test_extent_out_of_range_shows_the_message_and_saves_nothing(self):
        run = self.open_dialog()
        try:
            self.key("alt+s")
            self.type_over(EXTENT_BOX, "7")
            self.key("alt+o")
            box = self.find_window("SCRNSAVE :vortisk")
            self.assertIsNotNone(box, "no message box")
            shot = os.path.join(tempfile.gettempdir(), "vortisk-e2e-extent-message.png")
            self.server.screenshot(shot)
            geometry = subprocess.run(["xwininfo", "-id", box], env={**os.environ, "DISPLAY": self.server.name},
                                      capture_output=True, text=True, check=True).stdout
            self.assertIn('"SCRNSAVE :vortisk"', geometry)
            x = int(geometry.split("Absolute upper-left X:")[1].split()[0])
            y = int(geometry.split("Absolute upper-left Y:")[1].split()[0])
            width = int(geometry.split("Width:")[1].split()[0])
            height = int(geometry.split("Height:")[1].split()[0])
            # The box shows dark text on its light face.
            face = self.server.pixels(x, y, width, height)
            colours = {pixel for row in face for pixel in row}
            self.assertTrue(any(sum(c) < 200 for c in colours) and any(sum(c) > 600 for c in colours))
            self.assertTrue(run.running())
            self.focus(box)
            self.key("Return")
            self.assertTrue(wait_until(lambda: self.find_window("SCRNSAVE :vortisk", 0.2) is None, 3))
            self.assertTrue(run.running())
            self.assertIn(DIALOG, self.server.top_windows())
            self.assertFalse(os.path.exists(self.settings_file(run)))
            self.focus(self.window)
            self.key("alt+x")
            self.assertEqual(run.wait(5), 0)
            self.assertFalse(os.path.exists(self.settings_file(run)))
        finally:
            out, err = run.close()
        self.assertIn(b'message box "SCRNSAVE :vortisk": Extent is Too much\n', err)
        self.assertEqual(err.count(b"message box"), 1)


if __name__ == "__main__":
    unittest.main()
