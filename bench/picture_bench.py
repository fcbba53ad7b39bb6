#!/usr/bin/python3
"""Pictures made to hold the saver, each as the chosen picture of a saver run under
Xvfb: when the saver window replaces the splash (7.2 s by design), how long a key
then takes to end the run, and the run's peak memory.

    bench/picture_bench.py build/app/vortisk
"""

import os
import struct
import subprocess
import sys
import tempfile
import time
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "e2e"))
from vortisk_e2e import Run, XServer, wait_until  # noqa: E402

WIDTH, HEIGHT = 800, 600
SPLASH = (73, 101, 448, 282)
TARGET_SPLASH_S = 7.2 + 0.5
TARGET_END_S = 0.1
# Two pictures at the loader's 128 MiB (as read and as kept), the decoder's own
# buffers for the largest progressive JPEG, and the program itself.
TARGET_MEMORY_MIB = 450


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def inflating_png(path, kind=b"zTXt"):
    text = zlib.compress(b"a" * 7_900_000, 9)
    head = b"Comment\0\0" if kind == b"zTXt" else b"Comment\0\1\0\0\0"
    pixels = b"\0" + b"\xff\x00\x00" * 16
    data = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 16, 1, 8, 2, 0, 0, 0))
            + chunk(kind, head + text) * 200 + chunk(b"IDAT", zlib.compress(pixels)) + chunk(b"IEND", b""))
    with open(path, "wb") as out:
        out.write(data)
    return data


def icon_png(path):
    png = inflating_png(path)
    with open(path, "wb") as out:
        out.write(struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", 16, 1, 0, 0, 1, 32, len(png), 22) + png)


def jpeg(path, size, *options):
    subprocess.run(["convert", "-size", size, *options, "jpeg:" + path], check=True)


def commented_jpeg(path, marker):
    jpeg(path, "8x8", "xc:red")
    with open(path, "rb") as source:
        data = source.read()
    body = b"ICC_PROFILE\0\x01\x01" if marker == 0xE2 else b""
    segment = bytes([0xFF, marker, 0xFF, 0xFF]) + body + b"c" * (65533 - len(body))
    with open(path, "wb") as out:
        out.write(data[:2] + segment * (128 * 1024 * 1024 // len(segment) - 1) + data[2:])


def slow_jpeg(path):
    jpeg(path, "5792x5792", "xc:gray50", "-interlace", "JPEG", "-quality", "90")
    with open(path, "rb") as source:
        data = source.read()
    last = data.rindex(b"\xff\xda")
    with open(path, "wb") as out:
        out.write(data[:last] + data[last:-2] * 2000 + data[-2:])


PICTURES = {
    "PNG, 200 zTXt of 7.9 MB (1.5 MB)": lambda path: inflating_png(path),
    "PNG, 200 iTXt of 7.9 MB (1.5 MB)": lambda path: inflating_png(path, b"iTXt"),
    "icon holding that PNG": icon_png,
    "JPEG, 128 MB of comments": lambda path: commented_jpeg(path, 0xFE),
    "JPEG, 128 MB of colour profile": lambda path: commented_jpeg(path, 0xE2),
    "JPEG, 5792x5792 progressive noise": lambda path: jpeg(path, "5792x5792", "xc:gray50", "+noise", "Random",
                                                            "-interlace", "JPEG"),
    "JPEG, last scan 2000 times (42 s to decode)": slow_jpeg,
}


def peak_memory_mib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024
    return 0


def measure(name, make):
    folder = tempfile.mkdtemp(prefix="vortisk-bench-")
    picture = os.path.join(folder, "picture")
    make(picture)
    with open(os.path.join(folder, "vortisk.ini"), "w") as ini:
        ini.write("[Screensaver.vortisk]\nfile=%s\nspeed=30000\n" % picture)
    server = XServer(WIDTH, HEIGHT)
    run = Run(server, ["/s"], config_home=folder)
    run.own_dirs.append(folder)
    try:
        wait_until(lambda: SPLASH in server.top_windows(), 15, step=0.01)
        splash = time.monotonic()
        wait_until(lambda: (0, 0, WIDTH, HEIGHT) in server.top_windows(), 120, step=0.01)
        replaced = time.monotonic() - splash
        time.sleep(1)  # what a read left behind may still take
        memory = peak_memory_mib(run.process.pid)
        pressed = time.monotonic()
        server.xdotool("key", "a")
        run.wait(120)
        ended = time.monotonic() - pressed
    finally:
        run.close()
        server.close()
    ok = replaced <= TARGET_SPLASH_S and ended <= TARGET_END_S and memory <= TARGET_MEMORY_MIB
    print(f"{name:45} splash {replaced:5.2f} s  key to end {ended:5.3f} s  peak {memory:6.0f} MiB"
          f"  {'ok' if ok else 'OVER'}")
    return ok


def main():
    os.environ.setdefault("VORTISK", sys.argv[1] if len(sys.argv) > 1 else "build/app/vortisk")
    print(f"targets: splash replaced within {TARGET_SPLASH_S} s, a key ends the run within {TARGET_END_S} s,"
          f" peak memory within {TARGET_MEMORY_MIB} MiB")
    ok = all([measure(name, make) for name, make in PICTURES.items()])
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
