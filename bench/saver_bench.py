#!/usr/bin/python3
"""CPU time per animation tick of a saver run under Xvfb at 1920 by 1080, for the
program and for the X server apart, the ticks delivered a second, and the
program's peak memory. Cases: the built-in picture at the default settings in
both modes, and a 4000 by 3000 photo at extent 6 expanding.

    bench/saver_bench.py [build/app/vortisk] [seconds]
"""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "e2e"))
from vortisk_e2e import Run, XServer  # noqa: E402

CLOCK_TICKS = os.sysconf("SC_CLK_TCK")
SPLASH_SECONDS = 7.2
SETTLE_SECONDS = 2.5  # the photo's decoding and the first cycle's scaling
RATE_TARGET = 49.5


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / CLOCK_TICKS  # utime, stime


def peak_memory_mb(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024
    return 0.0


def saver_ticks(report):
    """The tick report of the fastest timer: (ticks, first, last, shortest, longest, late, quick)."""
    pattern = re.compile(r"ticks: interval (\d+) ms, (\d+) ticks, first ([\d.]+) s, last ([\d.]+) s, "
                         r"shortest gap ([\d.]+) ms, longest gap ([\d.]+) ms, (\d+) gaps over 1.5 intervals, "
                         r"(\d+) gaps under")
    found = [m for m in map(pattern.search, report.splitlines()) if m]
    if not found:
        return None
    m = min(found, key=lambda m: int(m.group(1)))
    return int(m.group(2)), float(m.group(3)), float(m.group(4)), float(m.group(5)), float(m.group(6)), \
        int(m.group(7)), int(m.group(8))


def measure(name, settings, seconds, cpu_target_ms, memory_target_mb):
    config = tempfile.mkdtemp(prefix="vortisk-bench-")
    try:
        with open(os.path.join(config, "vortisk.ini"), "w") as ini:
            ini.write("[Screensaver.vortisk]\n" + "".join(line + "\n" for line in settings(config)))
        server = XServer(1920, 1080)
        try:
            run = Run(server, ["/s"], config_home=config)
            time.sleep(SPLASH_SECONDS + SETTLE_SECONDS)
            program, xserver = run.process.pid, server.process.pid
            started, program_start, x_start = time.monotonic(), cpu_seconds(program), cpu_seconds(xserver)
            time.sleep(seconds)
            ended, program_end, x_end = time.monotonic(), cpu_seconds(program), cpu_seconds(xserver)
            memory = peak_memory_mb(program)
            # A termination signal ends the run as a user's key would, and lets it report.
            run.process.send_signal(signal.SIGTERM)
            run.wait(10)
            _, err = run.close()
        finally:
            server.close()
    finally:
        shutil.rmtree(config, ignore_errors=True)

    ticks = saver_ticks(err.decode(errors="replace"))
    if not ticks:
        print(f"{name}: no tick report")
        return False
    count, first, last, shortest, longest, late, quick = ticks
    rate = (count - 1) / (last - first)
    measured_ticks = rate * (ended - started)
    program_ms = (program_end - program_start) * 1000 / measured_ticks
    x_ms = (x_end - x_start) * 1000 / measured_ticks
    # Every tick delivered: none left out, none hurried after a late one.
    ok_rate = rate >= RATE_TARGET and late == 0 and quick == 0
    ok_cpu = program_ms + x_ms < cpu_target_ms
    ok_memory = memory < memory_target_mb
    print(f"{name}:\n"
          f"  ticks {rate:.2f}/s (target >= {RATE_TARGET}), gaps {shortest:.1f} to {longest:.1f} ms, "
          f"{late} left out, {quick} hurried  {'ok' if ok_rate else 'MISSED'}\n"
          f"  CPU per tick: program {program_ms:.3f} ms + X server {x_ms:.3f} ms = {program_ms + x_ms:.3f} ms "
          f"(target < {cpu_target_ms} ms)  {'ok' if ok_cpu else 'MISSED'}\n"
          f"  peak memory {memory:.1f} MB (target < {memory_target_mb} MB)  {'ok' if ok_memory else 'MISSED'}")
    return ok_rate and ok_cpu and ok_memory


def photo_settings(folder):
    photo = os.path.join(folder, "photo.jpg")
    subprocess.run(["convert", "-size", "4000x3000", "-seed", "7", "plasma:fractal", "-blur", "0x2",
                    "-quality", "90", photo], check=True)
    return ["file=" + photo, "type=Expand&ing", "Extent= 6"]


def main():
    os.environ.setdefault("VORTISK", sys.argv[1] if len(sys.argv) > 1 else "build/app/vortisk")
    os.environ["VORTISK_TICK_REPORT"] = "1"
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 20
    print(f"{seconds:.0f} s of each saver run, after the splash, at 1920 x 1080")
    cases = [
        ("built-in picture, Expand&ing, default speed and extent", lambda _: ["type=Expand&ing"], 1.2, 80),
        ("built-in picture, Mov&ing, default speed and extent", lambda _: ["type=Mov&ing"], 1.2, 80),
        ("4000 x 3000 photo, Expand&ing, extent 6", photo_settings, 4.0, 250),
    ]
    ok = True
    for name, settings, cpu_target, memory_target in cases:
        ok &= measure(name, settings, seconds, cpu_target, memory_target)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
