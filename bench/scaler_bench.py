#!/usr/bin/python3
"""The program's scaling kernel against Qt's and pixman's smooth scaling, on the rectangles the
saver scales: a run of the built-in picture in Expand&ing at 1920x1080 and at 3840x2160 records
them (VORTISK_CHANGE_RECORD), then build/bench/scaler_compare has every kernel write the same
parts at the same sizes. Each kernel's CPU time a tick (all its threads, best of the rounds),
its instructions a tick under callgrind (all its threads: one kernel a run), and how far its
pixels lie from the program's (largest and mean difference per channel). A kernel is a
candidate where it differs by at most 1; the fastest candidate is named.

    bench/scaler_bench.py [build/app/vortisk] [--rounds N]
"""

import argparse
import glob
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
from vortisk_e2e import Run, XServer  # noqa: E402
from callgrind_counts import Part  # noqa: E402

SIZES = ((1920, 1080), (3840, 2160))
RECORDED_SECONDS = 7.2 + 4.0  # the splash, then six zoom cycles
# The kernels scaler_compare runs, with the function each runs in.
KERNELS = (("program", "runProgram"), ("uncached", "runProgramUncached"), ("qimage", "runQtScaled"),
           ("qpainter", "runPainter"), ("pixman", "runPixman"))
LINE = re.compile(r"^(.*?)\s+differs from the program's by at most (\d+), ([\d.]+) on average per channel; "
                  r"([\d.]+) ms a tick")


def record(vortisk, width, height, folder):
    path = os.path.join(folder, f"changes-{width}x{height}.txt")
    with open(os.path.join(folder, "vortisk.ini"), "w") as ini:
        ini.write("[Screensaver.vortisk]\ntype=Expand&ing\n")
    server = XServer(width, height)
    try:
        os.environ["VORTISK"] = vortisk
        run = Run(server, ["/s"], config_home=folder, environment={"VORTISK_CHANGE_RECORD": path})
        time.sleep(RECORDED_SECONDS)
        run.process.send_signal(signal.SIGTERM)
        run.process.wait(10)
        run.close()
    finally:
        server.close()
    return path


def timed(compare, path, rounds):
    out = subprocess.run([compare, "--rounds", str(rounds), path, "20"], capture_output=True, text=True,
                         check=True).stdout
    print("  " + out.splitlines()[0])
    found = {}
    for line in out.splitlines()[1:]:
        match = LINE.match(line)
        if match:
            found[match.group(1)] = (int(match.group(2)), float(match.group(3)), float(match.group(4)))
    return found


def counted(compare, path, key, function, folder):
    """The kernel's instructions a tick: those of its function in the main thread, and every other
    thread's, which only its own work starts."""
    prefix = os.path.join(folder, f"{key}.out")
    out = subprocess.run(["valgrind", "--tool=callgrind", "--quiet", "--separate-threads=yes",
                          f"--callgrind-out-file={prefix}", compare, "--rounds", "1", "--only", key, path, "20"],
                         capture_output=True, text=True, check=True).stdout
    ticks = int(out.split()[0])
    main = Part(prefix + "-01")
    others = [Part(p) for p in glob.glob(prefix + "-*") if not p.endswith("-01")]
    for p in glob.glob(prefix + "*"):
        os.remove(p)
    return (main.inside(rf"::{function}\(") + sum(part.total for part in others)) / ticks


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("vortisk", nargs="?", default="build/app/vortisk")
    parser.add_argument("--rounds", type=int, default=5, help="timed rounds, the best kept (default 5)")
    options = parser.parse_args()
    vortisk = os.path.abspath(options.vortisk)
    compare = os.path.join(os.path.dirname(os.path.dirname(vortisk)), "bench", "scaler_compare")
    print(f"load average {os.getloadavg()[0]:.1f}")
    folder = tempfile.mkdtemp(prefix="vortisk-scaler-")
    results = {}
    names = {}
    try:
        for width, height in SIZES:
            print(f"Expand&ing, {width}x{height}:", flush=True)
            path = record(vortisk, width, height, folder)
            figures = timed(compare, path, options.rounds)
            for (key, function), name in zip(KERNELS, figures):
                names[key] = name
                instructions = counted(compare, path, key, function, folder)
                largest, mean, ms = figures[name]
                results[key, width] = (largest, mean, ms, instructions)
                print(f"  {name:<28} {ms:.4f} ms, {instructions / 1e3:.0f}k instructions a tick; differs by at most "
                      f"{largest}, {mean:.4f} on average", flush=True)
    finally:
        shutil.rmtree(folder, ignore_errors=True)

    print("\n| kernel | ms a tick, 1920x1080 / 3840x2160 | instructions a tick | largest difference | "
          "mean difference |")
    print("|---|---|---|---|---|")
    for key, _ in KERNELS:
        small, big = results[key, 1920], results[key, 3840]
        print(f"| {names[key]} | {small[2]:.3f} / {big[2]:.3f} | {small[3] / 1e6:.2f} M / {big[3] / 1e6:.2f} M | "
              f"{max(small[0], big[0])} | {small[1]:.3f} / {big[1]:.3f} |")
    matching = [key for key, _ in KERNELS if max(results[key, 1920][0], results[key, 3840][0]) <= 1]
    fastest = min(matching, key=lambda key: results[key, 1920][3] + results[key, 3840][3])
    print(f"\nwithin 1 of the program's pixels: {', '.join(names[k] for k in matching)}; the fewest instructions: "
          f"{names[fastest]}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
