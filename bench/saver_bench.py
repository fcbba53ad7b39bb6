#!/usr/bin/python3
"""A saver tick's cost under Xvfb: CPU per tick of the program and of the X server
apart, the ticks delivered a second and the program's peak memory, for the
built-in picture at default settings (Stretch off, which is Mov&ing) and in
Expand&ing, each at 1920 by 1080 and at 3840 by 2160, a 4000 by 3000 photo at
extent 6, the fastest speed, and the same zoom drawn the plain Qt way
(bench/reference_zoom.cpp).

Each case's tick is set against its floor, measured in the same run on the same
server: the program records what every tick changes (VORTISK_CHANGE_RECORD),
and build/bench/floor_replay replays exactly that with the least requests a
plain client needs (copies, shared-memory puts of pixels written fresh, fills),
at the same pace; the floor is the X server's CPU per replayed tick plus the
scaling kernel's time alone. Times on a shared machine move with its load (pin
the whole run to two idle cores with taskset); the targets are ratios within
one run, printed beside what was measured.

    bench/saver_bench.py [build/app/vortisk] [seconds]
"""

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
from sway_session import SwaySession  # noqa: E402

SPLASH_SECONDS = 7.2
SETTLE_SECONDS = 2.5  # the photo's decoding and the first cycle's scaling
FLOWER = os.path.join(HERE, "..", "resources", "flower.bmp")

TICK_LINE = re.compile(r"ticks: interval (\d+) ms, (\d+) ticks, first ([\d.]+) s, last ([\d.]+) s, "
                       r"shortest gap ([\d.]+) ms, longest gap ([\d.]+) ms, (\d+) gaps over 1.5 intervals, "
                       r"(\d+) gaps under[^,]*(?:, (\d+) slots lost in (\d+) restarts)?")
FLOOR_LINE = re.compile(r"replayed (\d+) ticks, kernel ([\d.]+) ms a tick, client ([\d.]+) ms a tick")


def cpu_seconds(pid):
    """CPU time of every thread of a process, to the nanosecond."""
    total = 0
    for path in glob.glob(f"/proc/{pid}/task/*/schedstat"):
        try:
            with open(path) as stat:
                total += int(stat.read().split()[0])
        except (OSError, ValueError, IndexError):
            pass  # a thread that ended while we looked
    return total / 1e9


def peak_memory_mb(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024
    return 0.0


def fastest_timer(report):
    found = [m for m in map(TICK_LINE.search, report.splitlines()) if m]
    return min(found, key=lambda m: int(m.group(1))) if found else None


class Measured:
    def __init__(self, name, tick_match, seconds, program_cpu, x_cpu, memory, server="X server"):
        self.name = name
        self.server = server
        count, first, last = int(tick_match.group(2)), float(tick_match.group(3)), float(tick_match.group(4))
        self.shortest, self.longest = float(tick_match.group(5)), float(tick_match.group(6))
        self.late, self.quick = int(tick_match.group(7)), int(tick_match.group(8))
        self.lost = int(tick_match.group(9) or 0)
        self.restarts = int(tick_match.group(10) or 0)
        self.rate = (count - 1) / (last - first)
        ticks = self.rate * seconds
        self.program_ms = program_cpu * 1000 / ticks
        self.x_ms = x_cpu * 1000 / ticks
        self.tick_ms = self.program_ms + self.x_ms
        self.memory = memory
        self.floor_ms = None

    def above_floor(self):
        return self.tick_ms - self.floor_ms if self.floor_ms is not None else None

    def show(self):
        print(f"{self.name}:\n"
              f"  ticks {self.rate:.2f}/s, gaps {self.shortest:.1f} to {self.longest:.1f} ms, "
              f"{self.late} late, {self.quick} hurried, {self.lost} slots lost in {self.restarts} restarts\n"
              f"  CPU per tick: program {self.program_ms:.3f} ms + {self.server} {self.x_ms:.3f} ms "
              f"= {self.tick_ms:.3f} ms\n"
              f"  peak memory {self.memory:.1f} MB")
        if self.floor_ms is not None:
            print(f"  floor {self.floor_ms:.3f} ms (X server {self.floor_x_ms:.3f} + scaling kernel "
                  f"{self.floor_kernel_ms:.3f}), tick / floor {self.tick_ms / self.floor_ms:.2f}, "
                  f"above the floor {self.above_floor():.3f} ms")


def replay_floor(replayer, server, record, interval, seconds, picture):
    """The X server's CPU per tick for the least requests of the recorded ticks, and the kernel's."""
    env = {**os.environ, "DISPLAY": server.name}
    command = [replayer, record, str(interval), str(seconds)] + ([picture] if picture else [])
    process = subprocess.Popen(command, stdout=subprocess.PIPE, env=env, text=True)
    x_start = None
    found = None
    for line in process.stdout:
        if line.startswith("replaying"):
            x_start = cpu_seconds(server.process.pid)
        found = FLOOR_LINE.search(line) or found
        if found:
            x_end = cpu_seconds(server.process.pid)
            break
    process.wait(30)
    if x_start is None or not found:
        return None
    ticks = int(found.group(1))
    return (x_end - x_start) * 1000 / ticks, float(found.group(2))


def measure(name, command, width, height, seconds, wait, env=None, settings=None, floor=None, picture=None):
    """floor: build/bench/floor_replay, to replay the run's changes after it; picture: a file the
    settings name (else the built-in picture)."""
    config = tempfile.mkdtemp(prefix="vortisk-bench-")
    record = os.path.join(config, "changes.txt")
    floor_result = None
    try:
        with open(os.path.join(config, "vortisk.ini"), "w") as ini:
            lines = settings(config) if settings else []
            ini.write("[Screensaver.vortisk]\n" + "".join(line + "\n" for line in lines))
        server = XServer(width, height)
        try:
            os.environ["VORTISK"] = command[0]
            run = Run(server, command[1:], config_home=config,
                      environment={"VORTISK_CHANGE_RECORD": record} if floor else None)
            time.sleep(wait)
            program, xserver = run.process.pid, server.process.pid
            program_start, x_start = cpu_seconds(program), cpu_seconds(xserver)
            started = time.monotonic()
            time.sleep(seconds)
            program_end, x_end = cpu_seconds(program), cpu_seconds(xserver)
            ended = time.monotonic()
            memory = peak_memory_mb(program)
            # A termination signal ends the run as a user's key would, and lets it report.
            run.process.send_signal(signal.SIGTERM)
            run.wait(10)
            _, err = run.close()
            match = fastest_timer(err.decode(errors="replace"))
            if floor and match:
                floor_result = replay_floor(floor, server, record, int(match.group(1)), min(seconds, 10),
                                            picture(config) if picture else None)
        finally:
            server.close()
    finally:
        shutil.rmtree(config, ignore_errors=True)
    if not match:
        print(f"{name}: no tick report")
        return None
    result = Measured(name, match, ended - started, program_end - program_start, x_end - x_start, memory)
    if floor_result:
        result.floor_x_ms, result.floor_kernel_ms = floor_result
        result.floor_ms = result.floor_x_ms + result.floor_kernel_ms
    result.show()
    return result


def measure_sway(name, vortisk, width, height, seconds, wait):
    """The same on a headless sway of one output: the program and the compositor apart."""
    session = SwaySession(outputs=(("HEADLESS-1", width, height, 0, 0),))
    try:
        config = session.writable_path("config-bench")
        os.mkdir(config)
        session.give(config)
        run = session.start(vortisk, "/s", env={"XDG_CONFIG_HOME": config, "VORTISK_TICK_REPORT": "1"})
        time.sleep(wait)
        program, compositor = run.pid, session.process.pid
        program_start, compositor_start = cpu_seconds(program), cpu_seconds(compositor)
        started = time.monotonic()
        time.sleep(seconds)
        program_end, compositor_end = cpu_seconds(program), cpu_seconds(compositor)
        ended = time.monotonic()
        memory = peak_memory_mb(program)
        run.send_signal(signal.SIGTERM)
        _, err = run.communicate(timeout=10)
    finally:
        session.close()
    match = fastest_timer(err.decode(errors="replace"))
    if not match:
        print(f"{name}: no tick report")
        return None
    result = Measured(name, match, ended - started, program_end - program_start, compositor_end - compositor_start,
                      memory, server="compositor")
    result.show()
    return result


def photo_path(folder):
    return os.path.join(folder, "photo.jpg")


def photo_settings(folder):
    photo = photo_path(folder)
    subprocess.run(["convert", "-size", "4000x3000", "-seed", "7", "plasma:fractal", "-blur", "0x2",
                    "-quality", "90", photo], check=True)
    return ["file=" + photo, "type=Expand&ing", "Extent= 6"]


def main():
    vortisk = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/app/vortisk")
    bench_dir = os.path.join(os.path.dirname(os.path.dirname(vortisk)), "bench")
    reference = os.path.join(bench_dir, "reference_zoom")
    floor = os.path.join(bench_dir, "floor_replay")
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 15
    os.environ["VORTISK_TICK_REPORT"] = "1"
    saver_wait = SPLASH_SECONDS + SETTLE_SECONDS
    print(f"{seconds:.0f} s of each run after its start, default speed (20 ms) and extent (4) unless said; "
          f"load average {os.getloadavg()[0]:.1f}")

    expanding = ["type=Expand&ing"]
    ref = measure("reference: the same zoom with QPainter::drawImage, smooth, 1920x1080",
                  [reference, FLOWER, "20", "4"], 1920, 1080, seconds, SETTLE_SECONDS)
    # No settings: the picture keeps its natural size while its frame zooms.
    builtin = measure("built-in picture, default settings, 1920x1080", [vortisk, "/s"], 1920, 1080, seconds,
                      saver_wait, floor=floor)
    # The Wayland room beside it: the compositor's share counted where the X server's is.
    wayland = measure_sway("built-in picture, default settings, 1920x1080, headless sway", vortisk, 1920, 1080,
                           seconds, saver_wait)
    large = measure("built-in picture, default settings, 3840x2160", [vortisk, "/s"], 3840, 2160, seconds,
                    saver_wait, floor=floor)
    scaled = measure("built-in picture, Expand&ing, 1920x1080", [vortisk, "/s"], 1920, 1080, seconds,
                     saver_wait, settings=lambda _: expanding, floor=floor)
    # vortisk-hack, built beside vortisk, on the whole screen as xscreensaver starts it: no splash;
    # next to the saver's same scene, so that both see the machine as alike as they can.
    hack = measure("vortisk-hack --root, built-in picture, Expand&ing, 1920x1080",
                   [os.path.join(os.path.dirname(vortisk), "vortisk-hack"), "--root"], 1920, 1080, seconds,
                   SETTLE_SECONDS, settings=lambda _: expanding)
    scaled_large = measure("built-in picture, Expand&ing, 3840x2160", [vortisk, "/s"], 3840, 2160, seconds,
                           saver_wait, settings=lambda _: expanding, floor=floor)
    photo = measure("4000x3000 photo, Expand&ing, extent 6, 1920x1080", [vortisk, "/s"], 1920, 1080, seconds,
                    saver_wait, settings=photo_settings, floor=floor, picture=photo_path)
    fastest = measure("built-in picture, Expand&ing, speed 1, 1920x1080", [vortisk, "/s"], 1920, 1080, seconds,
                      saver_wait, settings=lambda _: expanding + ["Speed= 1"])

    rows = []

    def target(label, shown, goal, ok):
        rows.append((label, shown, goal, ok))

    def ratio(label, a, b, limit):
        if a and b:
            value = a.tick_ms / b.tick_ms
            target(label, f"{value:.3f}", f"<= {limit}", value <= limit)
        else:
            target(label, "-", f"<= {limit}", False)

    def to_floor(label, case, limit):
        if case and case.floor_ms:
            value = case.tick_ms / case.floor_ms
            target(label, f"{value:.2f} ({case.tick_ms:.3f} / {case.floor_ms:.3f} ms)", f"<= {limit}",
                   value <= limit)
        else:
            target(label, "-", f"<= {limit}", False)

    def growth(label, big, small, limit):
        # What is not the design's own pixels must not grow with the screen.
        if big and small and big.floor_ms and small.floor_ms:
            a, b = big.above_floor(), small.above_floor()
            value = a / b if b > 0 else float("inf")
            target(label, f"{value:.2f} ({a:.3f} / {b:.3f} ms)", f"<= {limit}", value <= limit)
        else:
            target(label, "-", f"<= {limit}", False)

    to_floor("tick / floor, default settings, 1920x1080", builtin, 2.5)
    to_floor("tick / floor, default settings, 3840x2160", large, 2.5)
    to_floor("tick / floor, Expand&ing, 1920x1080", scaled, 1.8)
    to_floor("tick / floor, Expand&ing, 3840x2160", scaled_large, 1.8)
    to_floor("tick / floor, photo", photo, 1.5)
    growth("above floor 3840x2160 / 1920x1080, default", large, builtin, 1.1)
    growth("above floor 3840x2160 / 1920x1080, Expand&ing", scaled_large, scaled, 1.1)
    ratio("built-in per tick / reference per tick", builtin, ref, 0.2)
    ratio("headless sway per tick / Xvfb per tick (program + server)", wayland, builtin, 1.5)
    # The same scene for a host costs no more than the saver's; a tenth for the noise between runs.
    ratio("vortisk-hack per tick / built-in Expand&ing per tick", hack, scaled, 1.1)
    if fastest:
        target("speed 1: ticks a second", f"{fastest.rate:.1f}, {fastest.lost} slots lost, {fastest.late} late",
               ">= 950", fastest.rate >= 950)
    else:
        target("speed 1: ticks a second", "-", ">= 950", False)
    for case in (builtin, large, scaled, scaled_large, photo):
        if case:
            steady = round(case.rate, 1) >= 50.0 and case.late == 0 and case.quick == 0
            target(f"speed 20 ticks, {case.name}",
                   f"{case.rate:.2f}/s, {case.late} late, {case.quick} hurried, {case.lost} slots lost",
                   "50.0/s, none late or hurried",
                   steady)
    for case in (builtin, large, scaled, scaled_large, fastest):
        if case:
            target(f"peak memory, {case.name}", f"{case.memory:.1f} MB", "< 40 MB", case.memory < 40)

    print("\ntargets:")
    width = max(len(label) for label, *_ in rows)
    for label, shown, goal, ok in rows:
        print(f"  {label:<{width}}  {shown:<36} target {goal:<28} {'ok' if ok else 'MISSED'}")
    missed = [label for label, _, _, ok in rows if not ok]
    print("missed: " + ("; ".join(missed) if missed else "none"))
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
