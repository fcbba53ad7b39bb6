"""Names that point at something other than a file: a pipe in the settings
file's place, or named as the picture, never holds the program up. The saver
shows its built-in picture and ends on a key, the dialog opens, and the pipe
is left as it was."""

import os
import stat
import sys
import tempfile
import unittest
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.dirname(__file__))
from vortisk_e2e import Run, SPLASH_AND_MARGIN, XServer, flower_shown, wait_until  # noqa: E402

WIDTH, HEIGHT = 800, 600
# 1125, 1545 and 7365 by 4020 twips at 15 twips a pixel.
DIALOG = (75, 103, 491, 268)


def case(name):
    """Runs one scenario and returns what it saw."""
    server = XServer(WIDTH, HEIGHT)
    config = tempfile.mkdtemp(prefix="vortisk-e2e-")
    ini = os.path.join(config, "vortisk.ini")
    pipe = os.path.join(config, "picture.bmp") if name == "picture is a pipe" else ini
    os.mkfifo(pipe)
    if name == "picture is a pipe":
        with open(ini, "w") as out:
            out.write("[Screensaver.vortisk]\nfile=%s\n" % pipe)
    server.xdotool("mousemove", "10", "10")
    run = Run(server, ["/c"] if name == "dialog" else ["/s"], config_home=config)
    run.own_dirs.append(config)
    try:
        result = {}
        if name == "dialog":
            result["shown"] = wait_until(lambda: DIALOG in server.top_windows(), 15)
            result["running"] = run.running()
        else:
            result["shown"] = wait_until(lambda: flower_shown(server), SPLASH_AND_MARGIN, step=0.1)
            server.xdotool("key", "a")
            result["code"] = run.wait(10)
        result["still a pipe"] = stat.S_ISFIFO(os.stat(pipe).st_mode)
        return result
    finally:
        run.close()
        server.close()


CASES = ("settings file is a pipe", "picture is a pipe", "dialog")


class HostileFilesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with ThreadPoolExecutor(len(CASES)) as pool:
            cls.results = dict(zip(CASES, pool.map(case, CASES)))

    def test_saver_with_a_pipe_as_settings_file_flower_shown_and_ends(self):
        self.assertEqual(self.results["settings file is a pipe"],
                         {"shown": True, "code": 0, "still a pipe": True})

    def test_saver_with_a_pipe_as_picture_keeps_the_flower_and_ends(self):
        self.assertEqual(self.results["picture is a pipe"], {"shown": True, "code": 0, "still a pipe": True})

    def test_dialog_with_a_pipe_as_settings_file_opens(self):
        self.assertEqual(self.results["dialog"], {"shown": True, "running": True, "still a pipe": True})


if __name__ == "__main__":
    unittest.main()
