"""The saver's ticks counted in instructions, for bench/saver_bench.py --counted: the program and
its Xvfb each run under callgrind, which counts the same whatever else the machine runs.

A part of each profile is dumped (callgrind_control --dump) where the span starts and again where
it ends, after a fixed count of the saver's own ticks (calls of Form1's Timer1_Timer, counted by
callgrind itself, so the span's ticks are known exactly). The program's part is split into the
scaling kernel (every function of platform::SmoothScaler, callees included) and the rest; the
server's part is set against its floor: after the run, build/bench/floor_replay replays the same
ticks on the same server, whose profile gets a part of its own for the replay."""

import os
import shutil
import signal
import subprocess
import tempfile
import time

from callgrind_counts import Part
from vortisk_e2e import Run, XServer

TICK = r"Form1::Timer1_Timer\("
REFERENCE_TICK = r"ZoomWidget::tick\("
FLOWER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "flower.bmp")
REFERENCE_START_SECONDS = 15  # valgrind's start and the first cycles; no splash
KERNEL = r"^platform::SmoothScaler::"
RESOLUTION = 0.005  # of the server's work a tick: a tick more or less at either end of a span
START_SECONDS = 30  # valgrind's start, the splash and the first cycles, at callgrind's pace


class CountedXvfb(XServer):
    """Xvfb under callgrind, counting from its start; parts are dumped on request."""

    def __init__(self, width, height, profile):
        self.fbdir = None
        self._start(["valgrind", "--tool=callgrind", "--quiet", f"--callgrind-out-file={profile}", "Xvfb",
                     "-screen", "0", f"{width}x{height}x24", "-nolisten", "tcp", "-dpi", "96"], "Xvfb under callgrind")


    def close(self):
        # Its last part is written as it ends, which under callgrind takes a while.
        self.display.close()
        self.process.terminate()
        self.process.wait(timeout=120)


class Profile:
    """The parts callgrind writes for one process, read as they are dumped."""

    def __init__(self, path):
        self.path = path
        self.dumped = 0

    def dump(self, pid):
        subprocess.run(["callgrind_control", "--dump", str(pid)], capture_output=True, check=True, timeout=120)
        self.dumped += 1
        return Part(f"{self.path}.{self.dumped}")


class Count:
    """One case's counted run: instructions a tick of the program (in the kernel and outside it),
    of the server for the saver's ticks and for the floor's."""

    def __init__(self, ticks, program, kernel, server, floor, report):
        self.ticks, self.program, self.kernel, self.server, self.floor = ticks, program, kernel, server, floor
        self.report = report

    @property
    def outside_kernel(self):
        return self.program - self.kernel

    @property
    def excess(self):
        return self.server - self.floor

    def line(self):
        return (f"  {self.ticks} ticks counted: program {self.program / 1e3:.1f}k instructions a tick (kernel "
                f"{self.kernel / 1e3:.1f}k, outside it {self.outside_kernel / 1e3:.1f}k); server "
                f"{self.server / 1e3:.1f}k, its floor {self.floor / 1e3:.1f}k, above it {self.excess / 1e3:.1f}k"
                f"{'; ' + self.report if self.report else ''}")


def dump_times(profile, pid):
    """A part dumped, with the time it was taken at (the middle of the request's round trip)."""
    before = time.monotonic()
    part = profile.dump(pid)
    return part, (before + time.monotonic()) / 2


def recorded_ticks(record):
    """For each tick of the saver's timer: whether the saver's server sees one copy or put for it
    (the request that tells the server's ticks apart), and whether its fills take a new colour
    (the saver's server then changes its fill's graphics context, once)."""
    moved, recoloured = [], []
    ours = False
    colour = None
    with open(record) as lines:
        for line in lines:
            if line.startswith("tick "):
                ours = line == "tick 20\n"
                if ours:
                    moved.append(False)
                    recoloured.append(False)
            elif ours and line.startswith(("copy ", "put ", "scaled ")):
                moved[-1] = True
            elif ours and line.startswith("fill "):
                new = line.split()[-1]
                recoloured[-1] = recoloured[-1] or (colour is not None and new != colour)
                colour = new
    return moved, recoloured


def server_span(record, first, shift, seen, colour_steps):
    """The ticks whose requests the server's part holds: near `shift` ticks after the program's
    (its dump came that much later), as many as saw `seen` copies or puts and `colour_steps` new
    colours: the colour step fills the whole window, so a span that holds one more or less is
    no longer the same work."""
    moved, recoloured = recorded_ticks(record)
    guess = first + round(shift)
    best = None
    for start in range(max(0, guess - 20), min(len(moved), guess + 21)):
        end, found = start, 0
        while end < len(moved) and found < seen:
            found += moved[end]
            end += 1
        if found < seen:
            continue
        miss = (abs(sum(recoloured[start:end]) - colour_steps), abs(start - guess))
        if best is None or miss < best[0]:
            best = (miss, start, end - start)
    return (best[1], best[2]) if best else (guess, 0)


def count(vortisk, floor, width, height, settings, ticks):
    """One case: `ticks` of the saver's ticks counted, then the same ones replayed as its floor."""
    folder = tempfile.mkdtemp(prefix="vortisk-counted-")
    record = os.path.join(folder, "changes.txt")
    program_profile = Profile(os.path.join(folder, "program.out"))
    server_profile = Profile(os.path.join(folder, "server.out"))
    try:
        with open(os.path.join(folder, "vortisk.ini"), "w") as ini:
            ini.write("[Screensaver.vortisk]\n" + "".join(line + "\n" for line in settings))
        server = CountedXvfb(width, height, server_profile.path)
        try:
            server_pid = server.process.pid
            os.environ["VORTISK"] = vortisk
            run = Run(server, ["--tool=callgrind", "--quiet", f"--callgrind-out-file={program_profile.path}",
                               vortisk, "/s"], config_home=folder, program="valgrind",
                      environment={"VORTISK_CHANGE_RECORD": record, "VORTISK_TICK_REPORT": "1"})
            program_pid = run.process.pid
            time.sleep(START_SECONDS)
            # Both parts begin together, the program's first: it sends what the server then does.
            before, program_start = dump_times(program_profile, program_pid)
            _, server_start = dump_times(server_profile, server_pid)
            first = before.calls_of(TICK)
            counted = kernel = instructions = 0
            while counted < ticks:
                time.sleep(max(0.5, min(5.0, (ticks - counted) / 50)))
                part, program_end = dump_times(program_profile, program_pid)
                counted += part.calls_of(TICK)
                kernel += part.inside(KERNEL)
                instructions += part.total
            server_part = server_profile.dump(server_pid)
            run.process.send_signal(signal.SIGTERM)
            _, err = run.process.communicate(timeout=120)
            report = next((line for line in err.decode(errors="replace").splitlines() if "interval 20 ms" in line), "")
            rate = counted / (program_end - program_start)
            # One copy or put a tick that moved the picture: how many ticks the server's part saw.
            seen = server_part.calls_of(r"^miDoCopy$") + server_part.calls_of(r"^fbPutImage$")
            # The server paints a window's background with a context of its own.
            colour_steps = server_part.calls_of(r"^ChangeGC$", unless_from=r"^miPaintWindow$")
            start, length = server_span(record, first, (server_start - program_start) * rate, seen, colour_steps)
            floor_part = replay(floor, server, server_profile, record, start, length) if length else None
        finally:
            server.close()
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    if first == 0 or floor_part is None:
        return None
    late = report.split("gaps over 1.5 intervals")[0].rsplit(",", 1)[-1].strip() if report else ""
    return Count(counted, instructions / counted, kernel / counted, server_part.total / length,
                 floor_part.total / length, f"the server's part: {length} ticks from the {start}th"
                 + (f"; {late} late ticks of the program under callgrind" if late else ""))


def replay(floor, server, profile, record, first, ticks):
    """The server's part for the replay of the counted ticks; it starts once the part before is dumped."""
    process = subprocess.Popen([floor, "--wait", record, "20", str(first), str(ticks)], stdin=subprocess.PIPE,
                               stdout=subprocess.PIPE, text=True, env={**os.environ, "DISPLAY": server.name})
    part = None
    for line in process.stdout:
        if line.startswith("replaying"):
            profile.dump(server.process.pid)
            process.stdin.write("\n")
            process.stdin.flush()
        elif line.startswith("replayed"):
            part = profile.dump(server.process.pid)
            process.stdin.write("\n")
            process.stdin.flush()
            break
    process.stdin.close()
    process.wait(60)
    return part


def count_reference(reference, width, height, mode, ticks):
    """The plain Qt reference of a mode (bench/reference_zoom.cpp) counted as the saver is: its
    instructions a tick and its server's, over `ticks` of its own ticks. The two parts are dumped
    together, so the server's holds the same ticks to a tick at either end."""
    folder = tempfile.mkdtemp(prefix="vortisk-counted-")
    program_profile = Profile(os.path.join(folder, "reference.out"))
    server_profile = Profile(os.path.join(folder, "server.out"))
    try:
        server = CountedXvfb(width, height, server_profile.path)
        try:
            process = subprocess.Popen(["valgrind", "--tool=callgrind", "--quiet",
                                        f"--callgrind-out-file={program_profile.path}", reference, FLOWER, "20", "4",
                                        mode], env={**os.environ, "DISPLAY": server.name},
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            try:
                time.sleep(REFERENCE_START_SECONDS)
                program_profile.dump(process.pid)
                server_profile.dump(server.process.pid)
                counted = instructions = 0
                while counted < ticks:
                    time.sleep(max(0.5, min(5.0, (ticks - counted) / 50)))
                    part = program_profile.dump(process.pid)
                    counted += part.calls_of(REFERENCE_TICK)
                    instructions += part.total
                # The server's part since the same start, through the same ticks.
                server_part = server_profile.dump(server.process.pid)
            finally:
                process.terminate()
                process.wait(120)
        finally:
            server.close()
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    if counted == 0:
        return None
    return instructions / counted, server_part.total / counted, counted


CASES = (
    ("default", "built-in picture, default settings", []),
    ("expanding", "built-in picture, Expand&ing", ["type=Expand&ing"]),
)
SIZES = ((1920, 1080), (3840, 2160))
# Each case's plain Qt reference, as the timed pairs have it.
REFERENCES = (("default", "unscaled"), ("expanding", "smooth"))


def main(vortisk, ticks):
    """Every case at both sizes; prints each count and the growth from 1920x1080 to 3840x2160.
    Returns the names of the targets missed."""
    if not shutil.which("valgrind") or not shutil.which("callgrind_control"):
        print("--counted needs valgrind (apt-get install valgrind)")
        return ["counted run: no valgrind"]
    floor = os.path.join(os.path.dirname(os.path.dirname(vortisk)), "bench", "floor_replay")
    reference = os.path.join(os.path.dirname(os.path.dirname(vortisk)), "bench", "reference_zoom")
    os.environ["VORTISK_TICK_REPORT"] = "1"
    print(f"counted under callgrind: {ticks} of the saver's ticks a run, then their floor replayed; instructions "
          f"a tick; load average {os.getloadavg()[0]:.1f}")
    counts = {}
    for key, name, settings in CASES:
        for width, height in SIZES:
            print(f"{name}, {width}x{height}:", flush=True)
            found = count(vortisk, floor, width, height, settings, ticks)
            counts[key, width] = found
            print(found.line() if found else "  no count", flush=True)
    references = {}
    for key, mode in REFERENCES:
        print(f"reference, {mode}, 1920x1080:", flush=True)
        found = count_reference(reference, 1920, 1080, mode, ticks)
        references[key] = found
        print(f"  {found[2]} ticks counted: program {found[0] / 1e3:.1f}k instructions a tick, server "
              f"{found[1] / 1e3:.1f}k" if found else "  no count", flush=True)
    rows = []
    for key, name, _ in CASES:
        for width, height in SIZES:
            found = counts[key, width]
            label = f"floor's server / saver's server, {name}, {width}x{height}"
            # At most the saver's, to what the count resolves: the replay's ticks and the server's
            # part may differ by a tick at either end, up to half a percent of the span's work.
            if found:
                value = found.floor / found.server
                rows.append((label, f"{value:.4f} ({found.floor / 1e3:.1f}k / {found.server / 1e3:.1f}k)",
                             f"<= 1 (+{RESOLUTION:.3f})", value <= 1 + RESOLUTION))
            else:
                rows.append((label, "-", f"<= 1 (+{RESOLUTION:.3f})", False))
        small, big = counts[key, 1920], counts[key, 3840]
        label = f"outside the kernel 3840x2160 / 1920x1080, {name}"
        if small and big:
            value = big.outside_kernel / small.outside_kernel
            rows.append((label, f"{value:.3f} ({big.outside_kernel / 1e3:.1f}k / {small.outside_kernel / 1e3:.1f}k)",
                         "<= 1.05", value <= 1.05))
        else:
            rows.append((label, "-", "<= 1.05", False))
        # A server whose work is its floor's to what the count resolves has no excess to grow: the
        # ratio of two such remainders says nothing, so it is judged only where the smaller
        # screen's excess is more than that.
        label = f"server above its floor 3840x2160 / 1920x1080, {name}"
        if small and big:
            shown = f"{big.excess / 1e3:.1f}k / {small.excess / 1e3:.1f}k"
            if small.excess > small.server * RESOLUTION:
                value = big.excess / small.excess
                rows.append((label, f"{value:.3f} ({shown})", "<= 1.1", value <= 1.1))
            else:
                rows.append((label, f"none to grow ({shown})", "<= 1.1", big.excess <= big.server * RESOLUTION))
        else:
            rows.append((label, "-", "<= 1.1", False))
    # The timed pairs judge; counted, a saver's tick and its floor against the same work the
    # plain Qt way show how much of a pair is the work itself.
    for key, name, _ in CASES:
        mode = dict(REFERENCES)[key]
        found, against = counts[key, 1920], references[key]
        if found and against:
            whole = against[0] + against[1]
            saver = found.program + found.server
            least = found.floor + found.kernel
            rows.append((f"{name} / {mode} reference, 1920x1080, counted",
                         f"{saver / whole:.3f} ({saver / 1e3:.1f}k / {whole / 1e3:.1f}k)", "info", True))
            rows.append((f"its floor (server + kernel) / {mode} reference, 1920x1080, counted",
                         f"{least / whole:.3f} ({least / 1e3:.1f}k / {whole / 1e3:.1f}k)", "info", True))
    print("\ncounted targets:")
    width = max(len(row[0]) for row in rows)
    for label, shown, goal, ok in rows:
        verdict = "info" if goal == "info" else "ok" if ok else "MISSED"
        print(f"  {label:<{width}}  {shown:<32} target {goal:<8} {verdict}")
    return [row[0] for row in rows if not row[3]]
