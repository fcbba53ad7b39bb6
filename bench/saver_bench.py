#!/usr/bin/python3
"""A saver tick's cost under Xvfb: CPU per tick of the program and of the X server
apart, the ticks delivered a second and the program's peak memory, for the
built-in picture at default settings (Stretch off, which is Mov&ing) and in
Expand&ing, each at 1920 by 1080 and at 3840 by 2160, a 4000 by 3000 photo at
extent 6, the fastest speed, and the same zooms drawn the plain Qt way
(bench/reference_zoom.cpp), unscaled and smooth.

Each case's tick is set against its floor, measured in the same run on the same
server: the program records what every tick changes (VORTISK_CHANGE_RECORD),
and build/bench/floor_replay replays exactly the ticks the measurement saw with
the least requests a plain client needs (copies, shared-memory puts of pixels
written fresh, fills), at the same pace; the floor is the X server's CPU per
replayed tick plus the scaling kernel's time alone.

A shared machine's load moves single figures by more than the parts above the
floor, so every case is run several times, the cases in turn (the 1920x1080 and
3840x2160 runs of a scene side by side, their order swapped each round); each
figure is the median of the runs, printed with its spread (lowest to highest).
The X server and the program (and the replay) are each kept on a core of their
own, the idlest two when the run starts. CPU is read from the processes' CPU
clocks, so threads that end in between still count and time stolen by the
hypervisor does not.

    bench/saver_bench.py [build/app/vortisk] [seconds] [--repeats N] [--cases NAME,...]
    bench/saver_bench.py [build/app/vortisk] --counted [TICKS]

seconds: each run's measured span (default 5); --cases: a subset, for a quick
look (--list names them). --counted: instead of the timed runs, the program and
its Xvfb counted under callgrind over TICKS of the saver's ticks (1000), for the
growth from 1920x1080 to 3840x2160 (bench/saver_counted.py).
"""

import argparse
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
from vortisk_e2e import Run, XServer  # noqa: E402
from sway_session import SwaySession  # noqa: E402
import saver_counted  # noqa: E402

SPLASH_SECONDS = 7.2
SETTLE_SECONDS = 2.5  # the photo's decoding and the first cycle's scaling
FLOWER = os.path.join(HERE, "..", "resources", "flower.bmp")
PRIORITY = -10
RETRIES = 2

TICK_LINE = re.compile(r"ticks: interval (\d+) ms, (\d+) ticks, first ([\d.]+) s, last ([\d.]+) s, "
                       r"shortest gap ([\d.]+) ms, longest gap ([\d.]+) ms, (\d+) gaps over 1.5 intervals, "
                       r"(\d+) gaps under[^,]*(?:, (\d+) slots lost in (\d+) restarts)?")
FLOOR_LINE = re.compile(r"replayed (\d+) ticks, kernel ([\d.]+) ms a tick, client ([\d.]+) ms a tick")


def cpu_seconds(pid):
    """The process's CPU clock: every thread it ever had, to the nanosecond, without stolen time."""
    try:
        return time.clock_gettime_ns(((~pid) << 3) | 2) / 1e9  # CPUCLOCK_SCHED of the whole process
    except OSError:
        return None


def status_fields(pid, names):
    found = {}
    try:
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                key, _, value = line.partition(":")
                if key in names:
                    found[key] = int(value.split()[0])
    except OSError:
        pass
    return found


def idlest_cpus(count, sample=0.3):
    """The cores of ours that were idlest over a short look, idlest first."""
    allowed = sorted(os.sched_getaffinity(0))
    if len(allowed) < count:
        return None

    def idle():
        times = {}
        with open("/proc/stat") as stat:
            for line in stat:
                words = line.split()
                if words[0].startswith("cpu") and words[0] != "cpu":
                    times[int(words[0][3:])] = int(words[4]) + int(words[5])
        return times

    before = idle()
    time.sleep(sample)
    after = idle()
    return sorted(allowed, key=lambda cpu: after.get(cpu, 0) - before.get(cpu, 0), reverse=True)[:count]


def pin(pid, cpu):
    """Every thread of a process onto one core; threads it starts later inherit it."""
    if cpu is None:
        return
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            os.sched_setaffinity(int(task), {cpu})
        except OSError:
            pass  # a thread that ended while we looked


class StallWatch:
    """A small process on each of the program's and the server's cores that wakes every 2 ms and
    notes every wake more than 10 ms late: the machine (the hypervisor, the builds beside us)
    held the core, and a tick due then came late through no fault of the program's. Shown beside
    the late ticks; the verdicts still count them."""

    WATCHER = """
import os, select, sys, time
period, stall, due, found = 0.002, 0.010, time.monotonic(), []
while True:
    due += period
    if select.select([sys.stdin], [], [], max(0.0, due - time.monotonic()))[0]:
        break
    now = time.monotonic()
    if now - due > stall:
        found.append(f"{due:.6f} {now - due:.6f}")
    if now - due > period:
        due = now
print(*found, sep="\\n")
"""

    def __init__(self, cpus):
        self.stalls = []  # (when, how long)
        self.processes = [subprocess.Popen(pinned(cpu) + [sys.executable, "-c", self.WATCHER], stdin=subprocess.PIPE,
                                           stdout=subprocess.PIPE, text=True)
                          for cpu in cpus if cpu is not None]

    def stop(self):
        for process in self.processes:
            out, _ = process.communicate("end\n", timeout=10)
            self.stalls += [tuple(map(float, line.split())) for line in out.splitlines() if line.strip()]


def pinned(cpu):
    return ["taskset", "-c", str(cpu)] if cpu is not None else []


def end_and_peak(process, ask_to_end, timeout):
    """The program's own peak resident memory (its VmHWM), read until it ends: wait4's ru_maxrss
    would not do, as it also holds the peak of the benchmark's own memory that the child had
    before its exec."""
    peak = None
    ask_to_end()
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        found = status_fields(process.pid, ("VmHWM",)).get("VmHWM")
        if found is None:  # its memory is gone: ended
            break
        peak = max(peak or 0, found)
        time.sleep(0.005)
    try:
        process.wait(max(0.1, deadline - time.monotonic()))
    except subprocess.TimeoutExpired:
        return None
    return peak / 1024 if peak else None


RESTART_LINE = re.compile(r"restart: interval (\d+) ms, at ([\d.]+) s, (\d+) slots lost")


def fastest_timer(report):
    found = [m for m in map(TICK_LINE.search, report.splitlines()) if m]
    return min(found, key=lambda m: int(m.group(1))) if found else None


class Sample:
    """One run of a case."""

    def __init__(self, tick_match, started, ended, program_cpu, x_cpu, memory, memory_parts):
        self.interval = int(tick_match.group(1))
        count, first, last = int(tick_match.group(2)), float(tick_match.group(3)), float(tick_match.group(4))
        self.shortest, self.longest = float(tick_match.group(5)), float(tick_match.group(6))
        self.late, self.quick = int(tick_match.group(7)), int(tick_match.group(8))
        self.lost = int(tick_match.group(9) or 0)
        self.restart_count = int(tick_match.group(10) or 0)
        self.rate = (count - 1) / (last - first) if last > first else 0.0
        # Tick i came at first + i / rate: the ticks inside the measured span, counted, and the
        # first of them, for the replay of the same ones.
        self.first_tick = max(0, int(-(-(started - first) * self.rate // 1)))
        self.last_tick = min(count, int(-(-(ended - first) * self.rate // 1)))
        ticks = max(1, self.last_tick - self.first_tick)
        self.ticks = ticks
        self.program_ms = program_cpu * 1000 / ticks
        self.x_ms = x_cpu * 1000 / ticks
        self.tick_ms = self.program_ms + self.x_ms
        self.memory = memory
        self.memory_parts = memory_parts
        self.floor_ms = None
        self.first, self.last = first, last
        self.spans = [[started, ended]]  # measured: the program's span, the replay's
        self.stalls = []
        self.disturbed = False
        self.lost_in_span = self.lost

    def restarts(self, report):
        """The slots lost inside the measured span: a first tick held up by the window's first
        frame, before the span, leaves none out of the pace measured."""
        begin, end = self.spans[0]
        self.lost_in_span = sum(int(m.group(3)) for m in map(RESTART_LINE.search, report.splitlines())
                                if m and int(m.group(1)) == self.interval and begin <= float(m.group(2)) <= end)

    def held(self, stalls):
        # While this timer ticked; and whether the machine held a core inside a measured span.
        self.stalls = [stall for stall in stalls if self.first <= stall[0] <= self.last]
        self.disturbed = any(begin <= when <= end for when, _ in stalls for begin, end in self.spans if end)

    def plain_tick(self):
        """What a plain client's tick costs for the same requests: the replay's own CPU (its wake,
        its requests, the kernel's scaling) and the server's for them."""
        return self.plain_client_ms + self.floor_x_ms if self.floor_ms is not None else None

    def above_floor(self):
        return self.tick_ms - self.floor_ms if self.floor_ms is not None else None

    def line(self):
        parts = ", ".join(f"{key[3:].lower()} {value / 1024:.1f}" for key, value in self.memory_parts.items())
        text = (f"  {self.rate:.2f} ticks/s, gaps {self.shortest:.1f}-{self.longest:.1f} ms, {self.late} late, "
                f"{self.quick} hurried, {self.lost} lost in {self.restart_count} restarts ({self.lost_in_span} in the "
                f"measured span); {self.ticks} ticks measured: "
                f"program {self.program_ms:.3f} + server {self.x_ms:.3f} = {self.tick_ms:.3f} ms")
        if self.floor_ms is not None:
            text += (f"; floor {self.floor_ms:.3f} (server {self.floor_x_ms:.3f} + kernel {self.floor_kernel_ms:.3f}"
                     f"; the replay's own CPU {self.plain_client_ms:.3f})"
                     f", tick / floor {self.tick_ms / self.floor_ms:.2f}, above {self.above_floor():.3f} ms")
        text += f"; peak {self.memory:.1f} MB (at the end: {parts} MB)"
        if self.stalls:
            text += (f"; the machine held our cores {len(self.stalls)} times over 10 ms, longest "
                     f"{max(s[1] for s in self.stalls) * 1000:.0f} ms")
        return text


class Case:
    """A scene measured several times: each figure the median of its runs, with the runs' spread."""

    def __init__(self, key, name, run, server="X server"):
        self.key, self.name, self.run, self.server = key, name, run, server
        self.samples = []  # one a round: the figures' runs
        self.runs = []  # every run, those measured again too

    def values(self, figure):
        return [v for v in (figure(s) for s in self.samples) if v is not None]

    def median(self, figure):
        found = self.values(figure)
        return statistics.median(found) if found else None

    def spread(self, figure):
        found = self.values(figure)
        return (min(found), max(found)) if found else None

    def __bool__(self):
        return bool(self.samples)


def replay_floor(replayer, server, record, sample, picture, cpu):
    """The X server's CPU per tick for the least requests of the measured ticks, and the kernel's."""
    env = {**os.environ, "DISPLAY": server.name}
    command = pinned(cpu) + [replayer, record, str(sample.interval), str(sample.first_tick), str(sample.ticks)]
    command += [picture] if picture else []
    process = subprocess.Popen(command, stdout=subprocess.PIPE, env=env, text=True)
    x_start = x_end = None
    found = None
    for line in process.stdout:
        if line.startswith("replaying"):
            x_start = cpu_seconds(server.process.pid)
            sample.spans.append([time.monotonic(), None])
        found = FLOOR_LINE.search(line)
        if found:
            x_end = cpu_seconds(server.process.pid)
            if sample.spans[-1][1] is None:
                sample.spans[-1][1] = time.monotonic()
            break
    process.wait(30)
    if x_start is None or not found:
        return None
    ticks = int(found.group(1))
    return (x_end - x_start) * 1000 / ticks, float(found.group(2)), float(found.group(3))


def recorded_ticks(record, interval):
    with open(record) as lines:
        return sum(1 for line in lines if line == f"tick {interval}\n")


def host_window(server, width, height):
    """A window covering the screen, as xscreensaver makes one for its hack and names it in
    XSCREENSAVER_WINDOW; destroyed, it ends the hack in order, with its report."""
    screen = server.display.screen()
    window = screen.root.create_window(0, 0, width, height, 0, screen.root_depth, override_redirect=1,
                                       background_pixel=screen.black_pixel)
    window.map()
    server.display.sync()
    return window


def measured_span(program, server, seconds):
    """The program's and the server's CPU clocks at the start and the end of a span of that
    many seconds, its times, and the program's memory at its end."""
    program_start, server_start = cpu_seconds(program), cpu_seconds(server)
    started = time.monotonic()
    time.sleep(seconds)
    program_end, server_end = cpu_seconds(program), cpu_seconds(server)
    ended = time.monotonic()
    memory_parts = status_fields(program, ("RssAnon", "RssFile", "RssShmem"))
    return (program_start, program_end), (server_start, server_end), started, ended, memory_parts


def measure(command, width, height, seconds, wait, settings=None, floor=None, picture=None, hosted=False):
    """One run. floor: build/bench/floor_replay, to replay the run's measured ticks after it;
    picture: a file the settings name (else the built-in picture); hosted: in a host's window."""
    config = tempfile.mkdtemp(prefix="vortisk-bench-")
    record = os.path.join(config, "changes.txt")
    cpus = idlest_cpus(2)
    server_cpu, program_cpu = cpus if cpus else (None, None)
    try:
        with open(os.path.join(config, "vortisk.ini"), "w") as ini:
            lines = settings(config) if settings else []
            ini.write("[Screensaver.vortisk]\n" + "".join(line + "\n" for line in lines))
        server = XServer(width, height)
        try:
            pin(server.process.pid, server_cpu)
            os.environ["VORTISK"] = command[0]
            watch = StallWatch((server_cpu, program_cpu))
            environment = {"VORTISK_CHANGE_RECORD": record} if floor else {}
            host = host_window(server, width, height) if hosted else None
            if host:
                environment["XSCREENSAVER_WINDOW"] = hex(host.id)
            run = Run(server, pinned(program_cpu)[1:] + command if program_cpu is not None else command[1:],
                      config_home=config, program="taskset" if program_cpu is not None else None,
                      environment=environment)
            time.sleep(wait)
            program = run.process.pid
            (program_start, program_end), (x_start, x_end), started, ended, memory_parts = \
                measured_span(program, server.process.pid, seconds)

            def end():
                if host:
                    host.destroy()
                    server.display.sync()
                else:
                    # A termination signal ends the run as a user's key would, and lets it report.
                    run.process.send_signal(signal.SIGTERM)

            memory = end_and_peak(run.process, end, 10)
            _, err = run.close()
            match = fastest_timer(err.decode(errors="replace"))
            if None in (program_start, program_end, memory) or not match:
                print(f"  no tick report{'' if memory else ' (did not end)'}")
                return None
            sample = Sample(match, started, ended, program_end - program_start, x_end - x_start, memory,
                            memory_parts)
            sample.restarts(err.decode(errors="replace"))
            if floor:
                recorded = recorded_ticks(record, sample.interval)
                if recorded != int(match.group(2)):
                    print(f"  {recorded} ticks recorded of {match.group(2)} reported: the replay is not of the "
                          "measured ticks")
                result = replay_floor(floor, server, record, sample, picture(config) if picture else None,
                                      program_cpu)
                if result:
                    sample.floor_x_ms, sample.floor_kernel_ms, sample.plain_client_ms = result
                    sample.floor_ms = sample.floor_x_ms + sample.floor_kernel_ms
            watch.stop()
            sample.held(watch.stalls)
        finally:
            server.close()
    finally:
        shutil.rmtree(config, ignore_errors=True)
    return sample


def measure_sway(vortisk, width, height, seconds, wait):
    """The same on a headless sway of one output: the program and the compositor apart."""
    cpus = idlest_cpus(2)
    server_cpu, program_cpu = cpus if cpus else (None, None)
    session = SwaySession(outputs=(("HEADLESS-1", width, height, 0, 0),))
    try:
        pin(session.process.pid, server_cpu)
        config = session.writable_path("config-bench")
        os.mkdir(config)
        session.give(config)
        watch = StallWatch((server_cpu, program_cpu))
        run = session.start(*pinned(program_cpu), vortisk, "/s",
                            env={"XDG_CONFIG_HOME": config, "VORTISK_TICK_REPORT": "1"})
        time.sleep(wait)
        program = run.pid
        (program_start, program_end), (compositor_start, compositor_end), started, ended, memory_parts = \
            measured_span(program, session.process.pid, seconds)
        memory = end_and_peak(run, lambda: run.send_signal(signal.SIGTERM), 10)
        watch.stop()
        _, err = run.communicate(timeout=10)
    finally:
        session.close()
    match = fastest_timer(err.decode(errors="replace"))
    if None in (program_start, program_end, compositor_start, memory) or not match:
        print("  no tick report")
        return None
    sample = Sample(match, started, ended, program_end - program_start, compositor_end - compositor_start, memory,
                    memory_parts)
    sample.restarts(err.decode(errors="replace"))
    sample.held(watch.stalls)
    return sample


PHOTO_WIDTH, PHOTO_HEIGHT = 4000, 3000


def photo_path(folder):
    return os.path.join(folder, "photo.jpg")


def photo_settings(folder):
    photo = photo_path(folder)
    subprocess.run(["convert", "-size", f"{PHOTO_WIDTH}x{PHOTO_HEIGHT}", "-seed", "7", "plasma:fractal", "-blur",
                    "0x2", "-quality", "90", photo], check=True)
    return ["file=" + photo, "type=Expand&ing", "Extent= 6"]


def cases(vortisk, seconds):
    bench_dir = os.path.join(os.path.dirname(os.path.dirname(vortisk)), "bench")
    reference = os.path.join(bench_dir, "reference_zoom")
    floor = os.path.join(bench_dir, "floor_replay")
    hack = os.path.join(os.path.dirname(vortisk), "vortisk-hack")
    saver_wait = SPLASH_SECONDS + SETTLE_SECONDS
    expanding = ["type=Expand&ing"]

    def xvfb(command, width, height, wait, **options):
        return lambda: measure(command, width, height, seconds, wait, **options)

    # In the order of a round; the 1920x1080 and 3840x2160 runs of a scene next to each other.
    return [
        # The same work the plain Qt way, one for each mode: the picture at its own size in the
        # zooming frame (default settings) and scaled smoothly to it (Expand&ing).
        Case("reference-unscaled", "reference: the default settings' zoom with QPainter::drawImage, unscaled, "
             "1920x1080", xvfb([reference, FLOWER, "20", "4", "unscaled"], 1920, 1080, SETTLE_SECONDS)),
        Case("reference-smooth", "reference: the Expand&ing zoom with QPainter::drawImage, smooth, 1920x1080",
             xvfb([reference, FLOWER, "20", "4", "smooth"], 1920, 1080, SETTLE_SECONDS)),
        # No settings: the picture keeps its natural size while its frame zooms.
        Case("default-1080", "built-in picture, default settings, 1920x1080",
             xvfb([vortisk, "/s"], 1920, 1080, saver_wait, floor=floor)),
        Case("default-2160", "built-in picture, default settings, 3840x2160",
             xvfb([vortisk, "/s"], 3840, 2160, saver_wait, floor=floor)),
        Case("expanding-1080", "built-in picture, Expand&ing, 1920x1080",
             xvfb([vortisk, "/s"], 1920, 1080, saver_wait, settings=lambda _: expanding, floor=floor)),
        Case("expanding-2160", "built-in picture, Expand&ing, 3840x2160",
             xvfb([vortisk, "/s"], 3840, 2160, saver_wait, settings=lambda _: expanding, floor=floor)),
        # vortisk-hack, built beside vortisk, on the whole screen as xscreensaver starts it (--root and
        # its window named in XSCREENSAVER_WINDOW): no splash; next to the saver's same scene, so that
        # both see the machine as alike as they can.
        Case("hack", "vortisk-hack --root, built-in picture, Expand&ing, 1920x1080",
             xvfb([hack, "--root"], 1920, 1080, SETTLE_SECONDS, settings=lambda _: expanding, hosted=True)),
        Case("photo", "4000x3000 photo, Expand&ing, extent 6, 1920x1080",
             xvfb([vortisk, "/s"], 1920, 1080, saver_wait, settings=photo_settings, floor=floor,
                  picture=photo_path)),
        Case("speed-1", "built-in picture, Expand&ing, speed 1, 1920x1080",
             xvfb([vortisk, "/s"], 1920, 1080, saver_wait, settings=lambda _: expanding + ["Speed= 1"])),
        # The Wayland room beside it: the compositor's share counted where the X server's is.
        Case("sway", "built-in picture, default settings, 1920x1080, headless sway",
             lambda: measure_sway(vortisk, 1920, 1080, seconds, saver_wait), server="compositor"),
    ]


# Scenes whose two sizes swap places every other round, so that a drift of the machine's load
# weighs on both alike.
PAIRS = (("default-1080", "default-2160"), ("expanding-1080", "expanding-2160"))


def round_order(chosen, number):
    order = list(chosen)
    if number % 2:
        for small, big in PAIRS:
            if small in order and big in order:
                i, j = order.index(small), order.index(big)
                order[i], order[j] = order[j], order[i]
    return order


def fmt(value, digits):
    return "-" if value is None else f"{value:.{digits}f}"


def show_case(case):
    if not case:
        print(f"{case.name}: no run reported")
        return
    tick = case.median(lambda s: s.tick_ms)
    low, high = case.spread(lambda s: s.tick_ms)
    again = len(case.runs) - len(case.samples)
    text = (f"{case.name}: {len(case.samples)} runs{f' ({again} more, held by the machine)' if again else ''}, medians: {fmt(case.median(lambda s: s.rate), 2)} ticks/s, "
            f"program {case.median(lambda s: s.program_ms):.3f} + {case.server} {case.median(lambda s: s.x_ms):.3f}"
            f" = {tick:.3f} ms a tick [{low:.3f}-{high:.3f}]")
    if case.values(lambda s: s.floor_ms):
        low, high = case.spread(lambda s: s.floor_ms)
        text += (f", floor {case.median(lambda s: s.floor_ms):.3f} [{low:.3f}-{high:.3f}], above the floor "
                 f"{case.median(Sample.above_floor):.3f} ms [{'-'.join(f'{v:.3f}' for v in case.spread(Sample.above_floor))}]")
    print(text)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("vortisk", nargs="?", default="build/app/vortisk")
    parser.add_argument("seconds", nargs="?", type=float, default=5.0, help="measured span of each run")
    parser.add_argument("--repeats", type=int, default=3, help="runs of each case (default 3)")
    parser.add_argument("--cases", help="comma-separated names of the cases to run (default all)")
    parser.add_argument("--list", action="store_true", help="name the cases and end")
    parser.add_argument("--counted", nargs="?", type=int, const=1000, metavar="TICKS",
                        help="instead of the timed runs, count instructions under callgrind over TICKS of the "
                             "saver's ticks (default 1000): the growth from 1920x1080 to 3840x2160")
    options = parser.parse_args()
    vortisk = os.path.abspath(options.vortisk)
    if options.counted:
        missed = saver_counted.main(vortisk, options.counted)
        print("missed: " + ("; ".join(missed) if missed else "none"))
        return 1 if missed else 0
    all_cases = cases(vortisk, options.seconds)
    by_key = {case.key: case for case in all_cases}
    if options.list:
        for case in all_cases:
            print(f"{case.key:<16} {case.name}")
        return 0
    chosen = [case.key for case in all_cases]
    if options.cases:
        chosen = [key.strip() for key in options.cases.split(",") if key.strip()]
        unknown = [key for key in chosen if key not in by_key]
        if unknown:
            parser.error(f"no case {', '.join(unknown)}; --list names them")
        chosen = [case.key for case in all_cases if case.key in chosen]
    os.environ["VORTISK_TICK_REPORT"] = "1"
    # Ahead of the machine's other work (builds beside us), as a saver on an idle desktop is: the
    # servers, the program and the replay inherit it.
    try:
        os.setpriority(os.PRIO_PROCESS, 0, PRIORITY)
        priority = f"at nice {PRIORITY}"
    except OSError:
        priority = f"at nice {os.getpriority(os.PRIO_PROCESS, 0)} (nice {PRIORITY} not allowed: other work may delay ticks)"
    began = time.monotonic()
    print(f"{options.seconds:g} s measured in each run, {options.repeats} runs a case, {priority}, default speed "
          f"(20 ms) and extent (4) unless said; load average {os.getloadavg()[0]:.1f}")
    for number in range(options.repeats):
        for key in round_order(chosen, number):
            case = by_key[key]
            print(f"round {number + 1}, {case.name}:", flush=True)
            # A run whose measured span or replay the machine held is measured again: its CPU
            # figures are the machine's. Its ticks still count for the speed 20 verdicts.
            for attempt in range(1 + RETRIES):
                sample = case.run()
                if not sample:
                    continue
                case.runs.append(sample)
                print(sample.line() + ("; held inside the measured span: measured again" if sample.disturbed
                                       and attempt < RETRIES else ""), flush=True)
                if not sample.disturbed:
                    break
            if sample:
                case.samples.append(sample)
    print(f"\n{time.monotonic() - began:.0f} s; load average at the end {os.getloadavg()[0]:.1f}\n")
    for key in chosen:
        show_case(by_key[key])

    def get(key):
        return by_key[key] if key in chosen else None

    ref_unscaled, ref_smooth = get("reference-unscaled"), get("reference-smooth")
    builtin, large, scaled, scaled_large = (get(k) for k in ("default-1080", "default-2160", "expanding-1080",
                                                             "expanding-2160"))
    hack, photo, fastest, wayland = (get(k) for k in ("hack", "photo", "speed-1", "sway"))
    rows = []

    def target(label, shown, spread, goal, ok, undecided=False, information=False):
        verdict = "info" if information else "MISSED" if not ok else "ok"
        rows.append((label, shown, spread, goal, verdict, undecided and not information))

    def chosen_all(*wanted):
        # A target of a case left out of a subset is not shown; one whose case had no run misses.
        return all(case is not None for case in wanted)

    def decided(low, high, limit):
        return not (low <= limit < high)

    def ratio(label, a, b, limit):
        # Per-tick costs of two cases: the medians set against each other; the spread from the runs
        # of the same round.
        if not chosen_all(a, b):
            return
        if a and b:
            value = a.median(lambda s: s.tick_ms) / b.median(lambda s: s.tick_ms)
            paired = [x.tick_ms / y.tick_ms for x, y in zip(a.samples, b.samples)]
            low, high = min(paired), max(paired)
            target(label, f"{value:.3f}", f"{low:.3f}-{high:.3f}", f"<= {limit}", value <= limit,
                   not decided(low, high, limit))
        else:
            target(label, "-", "", f"<= {limit}", False)

    def least(label, case, reference, limit):
        # What the least requests for a mode's pixels cost a plain client and the server, against
        # the mode's reference: the saver's ratio cannot come under this one. Information.
        if not chosen_all(case, reference):
            return
        if case and reference and case.values(Sample.plain_tick):
            value = case.median(Sample.plain_tick) / reference.median(lambda s: s.tick_ms)
            paired = [x.plain_tick() / y.tick_ms for x, y in zip(case.samples, reference.samples)
                      if x.plain_tick() is not None]
            target(label, f"{value:.3f} ({case.median(Sample.plain_tick):.3f} / "
                          f"{reference.median(lambda s: s.tick_ms):.3f} ms)",
                   f"{min(paired):.3f}-{max(paired):.3f}", f"(the saver's <= {limit})", True, information=True)
        else:
            target(label, "-", "", f"(the saver's <= {limit})", True, information=True)

    def to_floor(label, case, limit):
        # Each run's tick against its own floor, on the same server, then the median.
        if not chosen_all(case):
            return
        ratios = case.values(lambda s: s.tick_ms / s.floor_ms if s.floor_ms else None) if case else []
        if ratios:
            value = statistics.median(ratios)
            low, high = min(ratios), max(ratios)
            target(label, f"{value:.2f} ({case.median(lambda s: s.tick_ms):.3f} / "
                          f"{case.median(lambda s: s.floor_ms):.3f} ms)",
                   f"{low:.2f}-{high:.2f}", f"<= {limit}", value <= limit, not decided(low, high, limit))
        else:
            target(label, "-", "", f"<= {limit}", False)

    def growth(label, big, small, limit):
        # What is not the design's own pixels must not grow with the screen: the medians of each run's
        # part above its floor; the spread from the runs of the same round, side by side. The
        # difference of two timed figures moves more than it does: shown, judged by --counted.
        if not chosen_all(big, small):
            return
        if big and small and big.values(Sample.above_floor) and small.values(Sample.above_floor):
            a, b = big.median(Sample.above_floor), small.median(Sample.above_floor)
            value = a / b if b > 0 else float("inf")
            paired = [x.above_floor() / y.above_floor()
                      for x, y in zip(big.samples, small.samples)
                      if x.floor_ms is not None and y.floor_ms is not None and y.above_floor() > 0]
            spread = f"{min(paired):.2f}-{max(paired):.2f}" if paired else ""
            target(label, f"{value:.2f} ({a:.3f} / {b:.3f} ms)", spread, f"<= {limit} (counted: --counted)",
                   value <= limit, information=True)
        else:
            target(label, "-", "", f"<= {limit} (counted: --counted)", False, information=True)

    def floor_holds(label, case):
        # A floor is one only if the replay costs the server no more than the saver's own ticks.
        if not chosen_all(case):
            return
        ratios = case.values(lambda s: s.floor_x_ms / s.x_ms if s.floor_ms is not None and s.x_ms > 0 else None) \
            if case else []
        if ratios:
            value = statistics.median(ratios)
            target(label, f"{value:.2f} ({case.median(lambda s: s.floor_x_ms if s.floor_ms is not None else None):.3f}"
                          f" / {case.median(lambda s: s.x_ms):.3f} ms)",
                   f"{min(ratios):.2f}-{max(ratios):.2f}", "<= 1", value <= 1, not decided(min(ratios), max(ratios), 1))
        else:
            target(label, "-", "", "<= 1", False)

    for case in (builtin, large, scaled, scaled_large, photo):
        if case is not None:
            floor_holds(f"floor's server / saver's server per tick, {case.name}", case)
    to_floor("tick / floor, default settings, 1920x1080", builtin, 2.5)
    to_floor("tick / floor, default settings, 3840x2160", large, 2.5)
    to_floor("tick / floor, Expand&ing, 1920x1080", scaled, 1.8)
    to_floor("tick / floor, Expand&ing, 3840x2160", scaled_large, 1.8)
    to_floor("tick / floor, photo", photo, 1.5)
    growth("above floor 3840x2160 / 1920x1080, default", large, builtin, 1.1)
    growth("above floor 3840x2160 / 1920x1080, Expand&ing", scaled_large, scaled, 1.1)
    ratio("default settings per tick / unscaled reference per tick", builtin, ref_unscaled, 0.3)
    ratio("Expand&ing per tick / smooth reference per tick", scaled, ref_smooth, 0.3)
    least("plain client's tick for the default settings' requests / unscaled reference", builtin, ref_unscaled, 0.3)
    least("plain client's tick for Expand&ing's requests / smooth reference", scaled, ref_smooth, 0.3)
    ratio("headless sway per tick / Xvfb per tick (program + server)", wayland, builtin, 1.5)
    # The same scene for a host costs no more than the saver's; a tenth for the noise between runs.
    ratio("vortisk-hack per tick / built-in Expand&ing per tick", hack, scaled, 1.1)
    if fastest is None:
        pass
    elif fastest:
        rates = fastest.values(lambda s: s.rate)
        value = statistics.median(rates)
        target("speed 1: ticks a second",
               f"{value:.1f}, {max(s.lost for s in fastest.samples)} slots lost, "
               f"{max(s.late for s in fastest.samples)} late", f"{min(rates):.1f}-{max(rates):.1f}", ">= 950",
               value >= 950, not decided(-max(rates), -min(rates), -950))
    else:
        target("speed 1: ticks a second", "-", "", ">= 950", False)
    # Counted, not measured: a run with a slot left out misses, however the others went. A tick
    # the machine held back and the one hurried after it leave none out; they are shown, with the
    # machine's stalls seen in those runs.
    for case in (builtin, large, scaled, scaled_large, photo):
        if case is not None and not case:
            target(f"speed 20 ticks, {case.name}", "-", "", "50.0/s, none left out", False)
        elif case:
            rates = [s.rate for s in case.runs]
            late, quick, lost = (sum(getattr(s, n) for s in case.runs) for n in ("late", "quick", "lost_in_span"))
            steady = all(round(r, 1) >= 50.0 for r in rates) and lost == 0
            held = sum(len(s.stalls) for s in case.runs if s.late or s.quick)
            target(f"speed 20 ticks, {case.name}",
                   f"{min(rates):.2f}/s, {lost} left out while measured, {late} late, {quick} hurried"
                   + (f", {held} machine stalls in those runs" if late or quick else ""),
                   f"{min(rates):.2f}-{max(rates):.2f}", "50.0/s, none left out", steady)
    # Every run under the mark, the highest shown; the photo may hold its pixels once more.
    for case, limit in ((builtin, 40), (large, 40), (scaled, 40), (scaled_large, 40), (hack, 40), (fastest, 40),
                        (wayland, 40), (photo, PHOTO_WIDTH * PHOTO_HEIGHT * 4 / 2 ** 20 + 40)):
        # Below the mark, or for the photo at most at it.
        def within(peak, limit=limit, at_most=case is photo):
            return peak <= limit if at_most else peak < limit

        goal = f"<= {limit:.1f} MB (its pixels + 40)" if case is photo else f"< {limit} MB"
        if case is not None and not case:
            target(f"peak memory, {case.name}", "-", "", goal, False)
        elif case:
            low, high = min(s.memory for s in case.runs), max(s.memory for s in case.runs)
            target(f"peak memory, {case.name}", f"{high:.1f} MB", f"{low:.1f}-{high:.1f}", goal, within(high),
                   within(low) and not within(high))

    print("\ntargets (median of the runs; spread: lowest-highest of the runs; '?' where the spread crosses the "
          "target):")
    width = max(len(label) for label, *_ in rows)
    for label, shown, spread, goal, verdict, undecided in rows:
        print(f"  {label:<{width}}  {shown:<32} [{spread:<11}] target {goal:<28} {verdict}{' ?' if undecided else ''}")
    missed = [label for label, _, _, _, verdict, _ in rows if verdict == "MISSED"]
    print("missed: " + ("; ".join(missed) if missed else "none"))
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
