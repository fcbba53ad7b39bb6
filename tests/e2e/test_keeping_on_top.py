"""The saver stays on top of a popup that raises itself, at a bounded cost: a
notification that raises itself once a second is covered again at once after
each raise, as is one that raises itself every 50 ms, and one that raises itself whenever it is covered costs neither the saver
nor the X server more than a few per cent of a core, while the saver still
covers it again and again and ends on top once it gives up. One that lies off
every screen, where it hides nothing of the saver, sets off no raise at all."""

import os
import random
import subprocess
import sys
import time
import unittest
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.dirname(__file__))
from Xlib import X, error  # noqa: E402
from vortisk_e2e import Desktop, HEIGHT, WIDTH, process_status, wait_until  # noqa: E402

RAISER = os.path.join(os.path.dirname(__file__), "self_raiser.py")
POPUP = (200, 150, 320, 200)
OFF_SCREEN = (WIDTH + 100, 150, 320, 200)
# About 16 s, at gaps of no fixed length that could keep step with the popup's second.
SAMPLES, SAMPLE_GAPS = 800, (0.01, 0.03)
FIGHT_SECONDS = 10
# The saver covers a popup again within a tenth of a second of its raise (as it paces raises);
# what is over that is the loaded machine's.
MOST_ABOVE_SECONDS = 0.25
# A popup raising itself every 50 ms is above the saver for the moment each raise takes to
# be answered: a few per cent of the samples, this much on a loaded machine. Answered only
# every 100 ms, it is above in most.
OFTEN_ON_TOP_SHARE = 0.8
# A fight may take a few per cent of a core; this leaves room for a loaded machine.
MOST_CPU_SHARE = 0.05


def cpu_seconds(pid):
    """User and system time the process has used so far."""
    fields = process_status(pid)
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


class Popup:
    """The tests' own self-raising popup, in a process of its own."""

    def __init__(self, server, mode, box=POPUP):
        self.process = subprocess.Popen([sys.executable, RAISER, server.name, mode, *map(str, box)],
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.window = int(self.process.stdout.readline())

    def stop(self):
        """Stops its raising; its counts until then (see self_raiser.py)."""
        self.process.stdin.write("stop\n")
        self.process.stdin.flush()
        return [int(count) for count in self.process.stdout.readline().split()]

    def close(self):
        self.process.stdin.close()
        self.process.wait(timeout=10)
        self.process.stdout.close()


def saver_window(server, popup):
    """The mapped top-level window that covers the whole screen."""
    for child in server.root.query_tree().children:
        try:
            g = child.get_geometry()
            if child.id != popup.window and child.get_attributes().map_state == X.IsViewable \
                    and (g.x, g.y, g.width, g.height) == (0, 0, WIDTH, HEIGHT):
                return child.id
        except (error.BadWindow, error.BadDrawable):
            continue
    return None


def saver_on_top(server, saver, popup):
    stacking = [child.id for child in server.root.query_tree().children]
    return stacking.index(saver) > stacking.index(popup.window)


def desktop_case(mode, measure, box=POPUP):
    desktop = Desktop(window_manager=False)
    popup = None
    try:
        desktop.start_saver()
        if not desktop.wait_for_picture():
            return {"picture": False}
        popup = Popup(desktop.server, mode, box)
        saver = saver_window(desktop.server, popup)
        result = {"picture": True, "saver": saver}
        if saver:
            result.update(measure(desktop, saver, popup))
        popup.close()
        popup = None
        desktop.server.xdotool("key", "a")
        result["code"] = desktop.run.wait(5)
        desktop.close()
        return result
    except Exception:
        if popup:
            popup.process.kill()
        desktop.close()
        raise


def once_a_second(desktop, saver, popup):
    server = desktop.server
    gaps = random.Random(17)
    wait_until(lambda: saver_on_top(server, saver, popup), 5)
    on_top = 0
    # From the first sample that saw the popup above the saver to the next that saw the saver
    # on top again: the longest such stretch.
    above_since, longest_above = None, 0.0
    for _ in range(SAMPLES):
        time.sleep(gaps.uniform(*SAMPLE_GAPS))
        now = time.monotonic()
        if saver_on_top(server, saver, popup):
            on_top += 1
            if above_since is not None:
                longest_above = max(longest_above, now - above_since)
                above_since = None
        elif above_since is None:
            above_since = now
    if above_since is not None:
        longest_above = max(longest_above, time.monotonic() - above_since)
    return {"on top": on_top, "longest above": longest_above, "raises": popup.stop()[0]}


def fight(desktop, saver, popup):
    server = desktop.server
    time.sleep(1)
    pids = {"saver": desktop.run.process.pid, "server": server.process.pid}
    before = {name: cpu_seconds(pid) for name, pid in pids.items()}
    start = time.monotonic()
    time.sleep(FIGHT_SECONDS)
    elapsed = time.monotonic() - start
    shares = {name: (cpu_seconds(pid) - before[name]) / elapsed for name, pid in pids.items()}
    covered, _ = popup.stop()
    return {"shares": shares, "covered": covered,
            "on top after": wait_until(lambda: saver_on_top(server, saver, popup), 5)}


def off_screen(desktop, saver, popup):
    time.sleep(5)
    return {"restacks": popup.stop()[1]}


class KeepingOnTopTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with ThreadPoolExecutor(4) as pool:
            every = pool.submit(desktop_case, "every", once_a_second)
            often = pool.submit(desktop_case, "often", once_a_second)
            covered = pool.submit(desktop_case, "covered", fight)
            off = pool.submit(desktop_case, "covered", off_screen, OFF_SCREEN)
            cls.every, cls.often = every.result(), often.result()
            cls.covered, cls.off_screen = covered.result(), off.result()

    def check_run(self, seen):
        self.assertTrue(seen["picture"])
        self.assertIsNotNone(seen["saver"], "no saver window covers the screen")
        self.assertEqual(seen["code"], 0, "a key did not end the saver")

    def test_a_popup_raising_itself_once_a_second_stays_under_the_saver(self):
        seen = self.every
        self.check_run(seen)
        self.assertGreaterEqual(seen["raises"], 10, "the popup did not raise itself")
        # Each raise of the popup is answered at once: a stretch of a few samples at most,
        # however loaded the machine (the time it takes is the raising benchmark's to tell).
        self.assertLess(seen["longest above"], MOST_ABOVE_SECONDS, seen)
        self.assertGreaterEqual(seen["on top"], 0.97 * SAMPLES, seen)

    def test_a_popup_raising_itself_every_50_ms_stays_under_the_saver(self):
        seen = self.often
        self.check_run(seen)
        self.assertGreaterEqual(seen["raises"], 100, "the popup did not raise itself")
        self.assertLess(seen["longest above"], MOST_ABOVE_SECONDS, seen)
        self.assertGreaterEqual(seen["on top"], OFTEN_ON_TOP_SHARE * SAMPLES, seen)

    def test_a_raising_war_costs_a_few_per_cent_of_a_core_and_the_saver_ends_on_top(self):
        seen = self.covered
        self.check_run(seen)
        for name, share in seen["shares"].items():
            with self.subTest(name):
                self.assertLess(share, MOST_CPU_SHARE, seen)
        # The saver went on covering it, at least once a second.
        self.assertGreaterEqual(seen["covered"], FIGHT_SECONDS, seen)
        self.assertTrue(seen["on top after"], "the popup stayed above the saver once it gave up")

    def test_a_popup_off_every_screen_sets_off_no_raise(self):
        seen = self.off_screen
        self.check_run(seen)
        self.assertEqual(seen["restacks"], 0, seen)


if __name__ == "__main__":
    unittest.main()
