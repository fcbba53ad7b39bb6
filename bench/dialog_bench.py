#!/usr/bin/python3
"""The settings dialog's speed under Xvfb: the time from start until the dialog
is mapped and until its grey face is on the screen (median of 10 runs each,
started in a small folder and with a stored picture in a folder of 10,000
files), then the file list's time for opening a folder of 10,000 files.

    bench/dialog_bench.py build/app/vortisk build/bench/file_list_bench
"""

import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "e2e"))
from Xlib import X  # noqa: E402
from vortisk_e2e import Run, XServer  # noqa: E402

RUNS = 10
TARGET_MS = 150
FACE = (75 + 20, 103 + 20)  # a point on the dialog's grey face
GREY = (128, 128, 128)


def shown_ms(server, folder, config_home):
    server.root.change_attributes(event_mask=X.SubstructureNotifyMask)
    server.display.sync()
    started = time.monotonic()
    run = Run(server, ["/c"], config_home=config_home, cwd=folder)
    try:
        while True:
            event = server.display.next_event()
            if event.type == X.MapNotify:
                mapped = (time.monotonic() - started) * 1000
                break
        while server.pixel(*FACE) != GREY:
            if time.monotonic() - started > 5:
                raise RuntimeError("the dialog never showed its face")
            time.sleep(0.001)
        painted = (time.monotonic() - started) * 1000
    finally:
        run.close()
    return mapped, painted


def make_folder(path, count):
    os.makedirs(path)
    for i in range(count):
        open(os.path.join(path, f"Picture {i:05}.{'txt' if i % 10 == 0 else 'bmp'}"), "w").close()


def main():
    binary = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/app/vortisk")
    list_bench = sys.argv[2] if len(sys.argv) > 2 else os.path.join(os.path.dirname(binary), "..", "bench",
                                                                     "file_list_bench")
    os.environ["VORTISK"] = binary
    scratch = tempfile.mkdtemp(prefix="vortisk-dialog-bench-")
    small = os.path.join(scratch, "small")
    big = os.path.join(scratch, "big")
    make_folder(small, 12)
    make_folder(big, 10000)
    fresh = os.path.join(scratch, "fresh-config")
    stored = os.path.join(scratch, "stored-config")
    os.makedirs(fresh)
    os.makedirs(stored)
    with open(os.path.join(stored, "vortisk.ini"), "w") as settings:
        settings.write(f"[Screensaver.vortisk]\nFile={big}/Picture 00001.bmp\ntype=Mov&ing\nSpeed= 35\nExtent= 2.5\n")

    server = XServer()
    ok = True
    try:
        for name, folder, config in (("no settings, small folder", small, fresh),
                                     ("stored picture in 10,000 files", small, stored)):
            mapped, painted = zip(*(shown_ms(server, folder, config) for _ in range(RUNS)))
            ok &= statistics.median(painted) < TARGET_MS
            print(f"dialog ({name}): mapped after {statistics.median(mapped):.1f} ms, face on screen after "
                  f"{statistics.median(painted):.1f} ms (median of {RUNS}, min {min(painted):.1f}, "
                  f"max {max(painted):.1f}; target < {TARGET_MS} ms)")
        env = {**os.environ, "DISPLAY": server.name}
        env.pop("QT_QPA_PLATFORM", None)
        listed = subprocess.run([list_bench, scratch], env=env)
        ok &= listed.returncode == 0
    finally:
        server.close()
        shutil.rmtree(scratch, ignore_errors=True)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
