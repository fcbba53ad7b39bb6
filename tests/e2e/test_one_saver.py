"""One saver per display, whoever starts it and however the display is named: beside a
running saver, one started with DISPLAY=unix/:N (the local socket spelled out, as
both Debian 12's and 13's libxcb read it) and no XDG_RUNTIME_DIR, and one started
by another account, each say so in one line and end at once, without a window over the
first's; the first holds the keyboard all along and ends at the first key."""

import os
import subprocess
import sys
import time
import unittest
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.dirname(__file__))
from vortisk_e2e import SPLASH, Account, Desktop, Run, wait_until  # noqa: E402

SECOND_ENDS_WITHIN = 10


def second_saver(desktop, how):
    """The second saver's process, started as the case says."""
    server = desktop.server
    if how == "unix spelling":
        display = "unix/" + server.name
        run = Run(server, ["/s"], display_env={"DISPLAY": display}, environment={"XDG_RUNTIME_DIR": None})
        return run.process, run
    account = Account()
    os.makedirs(os.path.join(account.home, ".config"))
    account.own()
    process = subprocess.Popen(account.drop + [os.environ["VORTISK"], "/s"], env=account.environment(server),
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    return process, account


def second_saver_case(how):
    desktop = Desktop(window_manager=False)
    other = None
    try:
        desktop.start_saver()
        if not desktop.wait_for_splash():
            return {"splash": False}
        process, other = second_saver(desktop, how)
        splashes = 1
        deadline = time.monotonic() + SECOND_ENDS_WITHIN
        while process.poll() is None and time.monotonic() < deadline:
            splashes = max(splashes, desktop.server.top_windows().count(SPLASH))
            time.sleep(0.02)
        if process.poll() is None:
            process.kill()
        out, err = process.communicate()
        seen = {"splash": True, "code": process.returncode, "output": err.decode(errors="replace"),
                "splashes": splashes, "first running": desktop.run.running()}
        if desktop.wait_for_picture():
            desktop.server.xdotool("key", "a")
            seen["first code"] = desktop.run.wait(5)
        desktop.close()
        return seen
    except Exception:
        desktop.close()
        raise
    finally:
        if other:
            other.close()


class OneSaverTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with ThreadPoolExecutor(2) as pool:
            futures = {how: pool.submit(second_saver_case, how) for how in ("unix spelling", "another account")}
            cls.seen = {how: future.result() for how, future in futures.items()}

    def test_a_second_saver_on_the_display_ends_at_once(self):
        for how, seen in self.seen.items():
            with self.subTest(how):
                self.assertTrue(seen["splash"])
                self.assertEqual(seen["code"], 0, seen)
                # The toolkit's own word on a missing XDG_RUNTIME_DIR aside.
                lines = [line for line in seen["output"].splitlines() if not line.startswith("QStandardPaths:")]
                self.assertEqual(len(lines), 1, seen)
                self.assertIn("another saver", lines[0])
                self.assertEqual(seen["splashes"], 1, seen)
                self.assertTrue(seen["first running"], seen)
                self.assertEqual(seen["first code"], 0, seen)


if __name__ == "__main__":
    unittest.main()
