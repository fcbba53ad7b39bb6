#!/usr/bin/python3
"""What keeping on top costs against a popup that raises itself: the saver's, the
X server's and the popup's CPU as a share of a core, and the share of samples in
which the saver is above the popup (by the stacking order) and in which none of
the popup's pixels show (by a pixel at its middle), against a popup that raises
itself once a second, one that raises itself every 50 ms and one that raises
itself whenever it is covered. Under
Xvfb, no window manager, the popup being the end-to-end tests' own client.

    bench/raising_bench.py [build/app/vortisk] [seconds]
"""

import os
import random
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
os.environ["VORTISK"] = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/app/vortisk")
from test_keeping_on_top import POPUP, Popup, cpu_seconds, saver_on_top, saver_window  # noqa: E402
from test_screen_ownership import Desktop  # noqa: E402

SECONDS = float(sys.argv[2]) if len(sys.argv) > 2 else 10
SAMPLE_GAPS = (0.01, 0.03)
MAGENTA = (255, 0, 255)


def measure(mode):
    desktop = Desktop(window_manager=False)
    popup = None
    try:
        desktop.start_saver()
        if not desktop.wait_for_picture():
            raise RuntimeError("the saver showed no picture")
        server = desktop.server
        popup = Popup(server, mode)
        saver = saver_window(server, popup)
        time.sleep(1)
        pids = {"saver": desktop.run.process.pid, "X server": server.process.pid, "popup": popup.process.pid}
        before = {name: cpu_seconds(pid) for name, pid in pids.items()}
        start = time.monotonic()
        time.sleep(SECONDS)
        elapsed = time.monotonic() - start
        shares = {name: (cpu_seconds(pid) - before[name]) / elapsed for name, pid in pids.items()}
        # Sampling loads the server too: apart from the CPU's measure.
        samples = on_top = unseen = 0
        x, y = POPUP[0] + POPUP[2] // 2, POPUP[1] + POPUP[3] // 2
        gaps = random.Random(17)
        start = time.monotonic()
        while time.monotonic() - start < SECONDS:
            time.sleep(gaps.uniform(*SAMPLE_GAPS))
            samples += 1
            on_top += saver_on_top(server, saver, popup)
            unseen += server.pixel(x, y) != MAGENTA
        count = popup.stop()[0]
        return shares, samples, on_top, unseen, count / (2 * SECONDS + 1)
    finally:
        if popup:
            popup.close()
        desktop.close()


def main():
    print(f"{os.environ['VORTISK']}, {SECONDS:g} s each")
    for mode, what in (("every", "raises itself once a second"), ("often", "raises itself every 50 ms"),
                       ("covered", "raises itself whenever covered")):
        shares, samples, on_top, unseen, rate = measure(mode)
        cpu = ", ".join(f"{name} {share * 100:.1f} %" for name, share in shares.items())
        counted = "covered" if mode == "covered" else "its raises"
        print(f"popup that {what}: CPU {cpu}; saver on top in {on_top} of {samples} samples "
              f"({on_top / samples * 100:.1f} %), popup unseen in {unseen} ({unseen / samples * 100:.1f} %); "
              f"{counted} {rate:.1f} a second")


if __name__ == "__main__":
    main()
