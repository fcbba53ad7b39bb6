#!/usr/bin/python3
"""Time from start to the first window on the screen, for a saver run and a settings
run: median of 10 runs each under Xvfb, and the peak memory of each run.

    bench/startup_bench.py build/app/vortisk
"""

import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "e2e"))
from Xlib import X  # noqa: E402
from vortisk_e2e import Run, XServer  # noqa: E402

RUNS = 10
TARGET_MS = 150


def peak_memory_kb(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def first_map_ms(server, args):
    server.root.change_attributes(event_mask=X.SubstructureNotifyMask)
    server.display.sync()
    started = time.monotonic()
    run = Run(server, args)
    try:
        while True:
            event = server.display.next_event()
            if event.type == X.MapNotify:
                shown = (time.monotonic() - started) * 1000
                break
        time.sleep(0.5)  # let it settle before reading its peak memory
        memory = peak_memory_kb(run.process.pid)
    finally:
        run.close()
    return shown, memory


def main():
    os.environ.setdefault("VORTISK", sys.argv[1] if len(sys.argv) > 1 else "build/app/vortisk")
    server = XServer()
    ok = True
    try:
        for args in (["/s"], ["/c"]):
            times, memories = [], []
            for _ in range(RUNS):
                shown, memory = first_map_ms(server, args)
                times.append(shown)
                memories.append(memory)
            median = statistics.median(times)
            ok &= median < TARGET_MS
            print(f"{' '.join(args)}: first window after {median:.1f} ms (median of {RUNS}, "
                  f"min {min(times):.1f}, max {max(times):.1f}; target < {TARGET_MS} ms), "
                  f"peak memory {max(memories) / 1024:.1f} MB")
    finally:
        server.close()
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
