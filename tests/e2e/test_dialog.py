"""The settings dialog as a user drives it, by keyboard alone: Tab, Shift+Tab,
access keys, Space, Enter and the arrow keys in the lists, with and without a
window manager, and what lands in the settings file. Nothing here focuses a
window: the program has to take and give back the keyboard itself."""

import errno
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from vortisk_e2e import DIALOG_TITLE, Run, WindowManager, XServer, wait_until  # noqa: E402

RESOURCES = os.path.join(os.path.dirname(__file__), "..", "..", "resources")
BOX_TITLE = "SCRNSAVE :vortisk"
# 1125, 1545 and 7365 by 4020 twips at 15 twips a pixel.
DIALOG = (75, 103, 491, 268)
# Screen points from the designed twips: inside both panels' corner, and low in the folder list.
PANEL_CORNER = (75 + 360 // 15 + 5, 103 + 1200 // 15 + 5)
FOLDER_LIST = (75 + 2760 // 15 + 100, 103 + 720 // 15 + 140)
SPEED_PANEL = (64, 64, 64)
EXTENT_PANEL = (128, 128, 255)
WINDOW_FACE = (128, 128, 128)
FOLDER_LIST_FACE = (255, 255, 128)
# _MOTIF_WM_HINTS: flags, functions, decorations.
MWM_FUNC_ALL, MWM_FUNC_MINIMIZE, MWM_FUNC_MAXIMIZE, MWM_FUNC_CLOSE = 0x1, 0x8, 0x10, 0x20
MWM_DECOR_ALL, MWM_DECOR_MINIMIZE, MWM_DECOR_MAXIMIZE = 0x1, 0x20, 0x40


class DialogTest(unittest.TestCase):
    def setUp(self):
        self.server = XServer()
        self.manager = None
        self.pictures = tempfile.mkdtemp(prefix="vortisk-e2e-pictures-")
        shutil.copy(os.path.join(RESOURCES, "flower.bmp"), os.path.join(self.pictures, "Aster.bmp"))
        shutil.copy(os.path.join(RESOURCES, "banner.bmp"), os.path.join(self.pictures, "Zinnia.BMP"))
        os.mkdir(os.path.join(self.pictures, "More"))
        shutil.copy(os.path.join(RESOURCES, "flower.bmp"), os.path.join(self.pictures, "More", "Iris.bmp"))
        shutil.copy(os.path.join(RESOURCES, "banner.bmp"), os.path.join(self.pictures, "More", "Lily.bmp"))
        with open(os.path.join(self.pictures, "0-readme.txt"), "w") as note:
            note.write("not a picture\n")
        os.environ["VORTISK_MESSAGE_REPORT"] = "1"
        # Keys go where the keyboard focus is, never to the window that happens to be under the pointer.
        self.server.xdotool("mousemove", "1000", "740")

    def tearDown(self):
        os.environ.pop("VORTISK_MESSAGE_REPORT", None)
        shutil.rmtree(self.pictures, ignore_errors=True)
        if self.manager:
            self.manager.close()
        self.server.close()

    def open_dialog(self, settings=None, config_home=None):
        if config_home is None:
            config_home = tempfile.mkdtemp(prefix="vortisk-e2e-config-")
            self.addCleanup(shutil.rmtree, config_home, True)
        if settings is not None:
            with open(os.path.join(config_home, "vortisk.ini"), "w") as ini:
                ini.write(settings)
        run = Run(self.server, ["/c"], config_home=config_home, cwd=self.pictures)
        self.window = self.find_window(DIALOG_TITLE)
        self.assertIsNotNone(self.window, "no dialog")
        # The dialog takes the keyboard itself when it opens.
        self.assertTrue(wait_until(lambda: self.server.input_focus() == self.window, 5),
                        "the dialog has no keyboard")
        return run

    def find_window(self, name, timeout=5):
        found = []

        def search():
            result = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{name}$"],
                                    env={**os.environ, "DISPLAY": self.server.name},
                                    capture_output=True, text=True)
            found[:] = [int(window) for window in result.stdout.split()]
            return bool(found)

        return found[0] if wait_until(search, timeout) else None

    def key(self, *keys):
        for key in keys:
            self.server.xdotool("key", key)
            time.sleep(0.1)

    def type(self, text):
        self.key("ctrl+a")
        self.server.xdotool("type", "--delay", "30", text)
        time.sleep(0.1)

    def shows(self, point, colour, timeout=5):
        return wait_until(lambda: self.server.pixel(*point) == colour, timeout)

    def press(self, key, point, colour):
        # A button pressed by its access key clicks a moment later: wait until it did.
        self.key(key)
        self.assertTrue(self.shows(point, colour), f"{key}: {self.server.pixel(*point)} at {point}")

    def settings(self, run):
        path = os.path.join(run.config_home, "vortisk.ini")
        if not os.path.exists(path):
            return None
        with open(path, "rb") as saved:
            return saved.read()

    def test_every_choice_by_keyboard_alone(self):
        run = self.open_dialog()
        try:
            # The focus starts on the mode button; Enter presses the focused button.
            self.key("Tab", "Tab", "Tab", "Tab", "Return")
            self.assertTrue(self.shows(PANEL_CORNER, SPEED_PANEL), "Enter did not press Select Speed")
            self.key("Tab", "Tab")
            self.type("35")
            # Enter in a text box presses nothing.
            self.key("Return")
            self.key("shift+Tab", "space")
            self.assertTrue(self.shows(PANEL_CORNER, EXTENT_PANEL), "Space did not press Select Extent")
            self.press("alt+p", PANEL_CORNER, SPEED_PANEL)
            # The pressed button has the focus: one Tab reaches the extent box.
            self.press("alt+s", PANEL_CORNER, EXTENT_PANEL)
            self.key("Tab")
            self.type("2.5")
            self.key("Return")
            self.assertEqual(self.server.pixel(*PANEL_CORNER), EXTENT_PANEL)
            self.press("alt+i", PANEL_CORNER, WINDOW_FACE)
            self.press("alt+r", FOLDER_LIST, FOLDER_LIST_FACE)
            # In the folder list Down goes to the first subfolder and Enter opens it.
            self.key("Tab", "Down", "Return")
            # Tabbing into the file list chooses nothing; Down and Up choose.
            self.key("Tab", "Tab", "Down", "Up")
            # Enter in the file list is no double click: the lists stay.
            self.key("Return")
            time.sleep(0.3)
            self.assertEqual(self.server.pixel(*FOLDER_LIST), FOLDER_LIST_FACE)
            self.key("shift+Tab", "shift+Tab", "Tab", "Tab")
            self.assertTrue(run.running())
            self.assertIsNone(self.settings(run))
            self.key("alt+o")
            self.assertEqual(run.wait(10), 0)
            picture = os.path.join(self.pictures, "More", "Iris.bmp")
            self.assertEqual(self.settings(run), ("[Screensaver.vortisk]\nFile=%s\ntype=Mov&ing\nSpeed= 35\n"
                                                  "Extent= 2.5\n" % picture).encode())
        finally:
            out, err = run.close()
        self.assertEqual(out, b"")
        self.assertNotIn(b"message box", err)

    def test_tabbing_through_the_file_list_keeps_the_stored_picture(self):
        stored = os.path.join(self.pictures, "Zinnia.BMP")
        run = self.open_dialog("[Screensaver.vortisk]\nFile=%s\n" % stored)
        try:
            # From "Select Pictu&re" through the folder list, the drive list, the file list and on.
            self.press("alt+r", FOLDER_LIST, FOLDER_LIST_FACE)
            self.key("Tab", "Tab", "Tab", "Tab", "Tab", "shift+Tab", "shift+Tab")
            self.key("alt+o")
            self.assertEqual(run.wait(10), 0)
            self.assertEqual(self.settings(run), ("[Screensaver.vortisk]\nFile=%s\ntype=Expand&ing\nSpeed= 20\n"
                                                  "Extent= 4\n" % stored).encode())
        finally:
            run.close()

    def test_picture_named_by_bytes_not_utf8_is_listed_and_saved_as_named(self):
        # "Camélia.bmp" as a system that wrote Latin-1 named it.
        name = os.path.join(os.fsencode(self.pictures), b"Cam\xe9lia.bmp")
        shutil.copy(os.path.join(RESOURCES, "flower.bmp"), name)
        run = self.open_dialog()
        try:
            self.press("alt+r", FOLDER_LIST, FOLDER_LIST_FACE)
            # Through the folder and drive lists to the files, Aster.bmp current: Down chooses Camélia.bmp.
            self.key("Tab", "Tab", "Tab", "Down")
            self.key("alt+o")
            self.assertEqual(run.wait(10), 0)
            self.assertEqual(self.settings(run), b"[Screensaver.vortisk]\nFile=%s\ntype=Expand&ing\nSpeed= 20\n"
                                                 b"Extent= 4\n" % name)
        finally:
            run.close()

    def extent_message_gives_the_keyboard_back(self):
        run = self.open_dialog()
        try:
            self.press("alt+s", PANEL_CORNER, EXTENT_PANEL)
            self.key("Tab")
            self.type("7")
            self.key("alt+o")
            box = self.find_window(BOX_TITLE)
            self.assertIsNotNone(box, "no message box")
            self.assertTrue(wait_until(lambda: self.server.input_focus() == box, 5), "the box has no keyboard")
            shot = os.path.join(tempfile.gettempdir(), "vortisk-e2e-extent-message%s.png"
                                % ("-openbox" if self.manager else ""))
            self.server.screenshot(shot)
            geometry = subprocess.run(["xwininfo", "-id", str(box)], env={**os.environ, "DISPLAY": self.server.name},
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
            if self.manager:
                self.check_frame(box, modal=True)
                self.check_title_fits(box)
            self.assertTrue(run.running())
            self.key("Return")
            self.assertTrue(wait_until(lambda: self.find_window(BOX_TITLE, 0.2) is None, 5))
            # The dialog has the keyboard again, on the button that had the focus.
            self.assertTrue(wait_until(lambda: self.server.input_focus() == self.window, 5),
                            "the dialog did not get the keyboard back")
            if self.manager:
                self.assertTrue(self.becomes_active(self.window), "openbox does not count the dialog as active")
            self.assertTrue(run.running())
            self.assertIsNone(self.settings(run))
            # Space presses "&Ok" again, which now saves the extent the box put back.
            self.key("space")
            self.assertEqual(run.wait(10), 0)
            self.assertEqual(self.settings(run), b"[Screensaver.vortisk]\ntype=Expand&ing\nSpeed= 20\nExtent= 4\n")
        finally:
            out, err = run.close()
        self.assertIn(b'message box "SCRNSAVE :vortisk": Extent is Too much\n', err)
        self.assertEqual(err.count(b"message box"), 1)

    def becomes_active(self, window):
        """openbox paints the title bar in its active colours, as the user sees it; on a busy machine
        that may take a moment."""
        active, inactive = self.manager.title_colours()

        def distance(a, b):
            return sum((x - y) ** 2 for x, y in zip(a, b))

        def title_shows_active():
            client = self.server.display.create_resource_object("window", window)
            frame = client.query_tree().parent.get_geometry()
            inside = client.get_geometry()
            # The middle row of the title bar, across the client's width; text and buttons are few pixels.
            row = self.server.pixels(frame.x + inside.x, frame.y + inside.y // 2, inside.width, 1)[0]
            middle = sorted(row, key=sum)[len(row) // 2]
            return distance(middle, active) < distance(middle, inactive)

        return wait_until(title_shows_active, 5)

    def check_frame(self, window, modal=False):
        """A dialog window with the close command; nothing to resize or maximize, as the window manager reports."""
        types = self.server.window_property(window, "_NET_WM_WINDOW_TYPE")
        self.assertEqual(types[0], "_NET_WM_WINDOW_TYPE_DIALOG", types)
        flags, functions, decorations = self.server.window_property(window, "_MOTIF_WM_HINTS")[:3]
        self.assertTrue(flags & 1 and functions & MWM_FUNC_CLOSE and not functions & MWM_FUNC_ALL, functions)
        self.assertFalse(functions & (MWM_FUNC_MINIMIZE | MWM_FUNC_MAXIMIZE), functions)
        self.assertFalse(decorations & (MWM_DECOR_ALL | MWM_DECOR_MINIMIZE | MWM_DECOR_MAXIMIZE), decorations)
        actions = self.server.window_property(window, "_NET_WM_ALLOWED_ACTIONS")
        self.assertIn("_NET_WM_ACTION_CLOSE", actions)
        self.assertIn("_NET_WM_ACTION_MOVE", actions)
        for action in ("_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT"):
            self.assertNotIn(action, actions)
        if modal:
            self.assertIn("_NET_WM_STATE_MODAL", self.server.window_property(window, "_NET_WM_STATE") or [])

    def check_title_fits(self, window):
        """openbox draws the title in a label window above the client: the whole title fits in it."""
        client = self.server.display.create_resource_object("window", window)
        frame = client.query_tree().parent
        top = client.get_geometry().y
        label = 0
        for part in frame.query_tree().children:
            if part.id == window:
                continue
            place = part.get_geometry()
            for inner in part.query_tree().children:
                if inner.get_attributes().map_state != 2:
                    continue
                g = inner.get_geometry()
                if place.y + g.y + g.height <= top:
                    label = max(label, g.width)
        family, size, weight = self.manager.title_font()
        font_file = subprocess.run(["fc-match", "-f", "%{file}", f"{family}:{weight}"],
                                   capture_output=True, text=True, check=True).stdout
        text = subprocess.run(["convert", "-density", "96", "-font", font_file, "-pointsize", str(size),
                               f"label:{BOX_TITLE}", "-format", "%w", "info:"],
                              capture_output=True, text=True, check=True).stdout
        self.assertGreaterEqual(label, int(text), f"title label {label} px, the title needs {text} px")

    def test_extent_message_without_window_manager(self):
        self.extent_message_gives_the_keyboard_back()

    def test_extent_message_under_openbox(self):
        self.manager = WindowManager(self.server)
        self.extent_message_gives_the_keyboard_back()

    def full_disk(self):
        """A small file system of its own, filled up: a settings folder on a full disk."""
        if os.geteuid() != 0:
            self.skipTest("mounting a file system needs root, as CI has")
        disk = tempfile.mkdtemp(prefix="vortisk-e2e-full-")
        self.addCleanup(os.rmdir, disk)
        subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k,mode=0700", "tmpfs", disk], check=True)
        self.addCleanup(subprocess.run, ["umount", "-l", disk], check=True)
        return disk

    def test_save_on_a_full_disk_keeps_the_file_and_says_so(self):
        disk = self.full_disk()
        before = b"; my own notes\n[Screensaver.vortisk]\ntype=Expand&ing\nSpeed= 35\nExtent= 2.5\n"
        ini = os.path.join(disk, "vortisk.ini")
        with open(ini, "wb") as settings:
            settings.write(before)
        filler = os.open(os.path.join(disk, "filler"), os.O_WRONLY | os.O_CREAT, 0o600)
        try:
            while True:
                os.write(filler, b"\0" * 4096)
        except OSError as full:
            self.assertEqual(full.errno, errno.ENOSPC)
        finally:
            os.close(filler)
        self.assertEqual(os.statvfs(disk).f_bavail, 0)

        run = self.open_dialog(config_home=disk)
        try:
            # Another mode, then "&Ok".
            self.press("alt+i", PANEL_CORNER, WINDOW_FACE)
            self.key("alt+o")
            box = self.find_window(BOX_TITLE, 10)
            self.assertIsNotNone(box, "no message box: the save did not report its failure")
            self.server.screenshot(os.path.join(tempfile.gettempdir(), "vortisk-e2e-full-disk-message.png"))
            self.assertEqual(subprocess.run(["xprop", "-id", str(box), "WM_NAME"],
                                            env={**os.environ, "DISPLAY": self.server.name},
                                            capture_output=True, text=True, check=True).stdout,
                             'WM_NAME(STRING) = "%s"\n' % BOX_TITLE)
            self.assertTrue(run.running(), "the dialog ended")
            self.assertEqual(self.settings(run), before)
            self.assertEqual(sorted(os.listdir(disk)), ["filler", "vortisk.ini"])
            self.key("Return")
            self.assertTrue(wait_until(lambda: self.find_window(BOX_TITLE, 0.2) is None, 5))
            # The dialog is still there to try again or leave.
            self.assertTrue(wait_until(lambda: self.server.input_focus() == self.window, 5),
                            "the dialog did not get the keyboard back")
            self.assertTrue(run.running())
            self.key("alt+x")
            self.assertEqual(run.wait(10), 0)
            self.assertEqual(self.settings(run), before)
        finally:
            out, err = run.close()
        self.assertIn(('message box "%s": The settings could not be saved in %s.\n' % (BOX_TITLE, ini)).encode(), err)
        self.assertIn(os.strerror(errno.ENOSPC).encode(), err)
        self.assertEqual(err.count(b"message box"), 1)

    def test_dialog_frame_under_openbox(self):
        self.manager = WindowManager(self.server)
        run = self.open_dialog()
        try:
            self.check_frame(self.window)
            self.assertTrue(self.becomes_active(self.window), "openbox does not count the dialog as active")
            self.key("alt+x")
            self.assertEqual(run.wait(10), 0)
            self.assertIsNone(self.settings(run))
        finally:
            run.close()


if __name__ == "__main__":
    unittest.main()
