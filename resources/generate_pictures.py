#!/usr/bin/env python3
"""Draws the built-in pictures and the program icon.

Run from anywhere: python3 resources/generate_pictures.py
It rewrites flower.bmp, banner.bmp, vortisk.ico and credit.txt beside this script,
and the desktop's copies of the icon under icons/hicolor/ (PNG at each size, and SVG).
Nothing is random, so a rerun gives the same bytes.
"""

import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


# ---------------------------------------------------------------- bitmaps

def pack_palette(palette):
    assert len(palette) == 16
    return b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in palette)


def pack_nibbles(pixels):
    """Two pixels a byte, high nibble first; an odd last pixel gets a 0 beside it."""
    data = bytearray()
    for x in range(0, len(pixels), 2):
        high = pixels[x]
        low = pixels[x + 1] if x + 1 < len(pixels) else 0
        data.append((high << 4) | low)
    return data


def pack_row_4bpp(row):
    """A bitmap row of 4 bits a pixel, padded to a 32-bit boundary."""
    data = pack_nibbles(row)
    while len(data) % 4:
        data.append(0)
    return bytes(data)


def alternating_run(row, start):
    """Length of the run from start that repeats two colours in turn."""
    limit = min(len(row) - start, 255)
    length = min(2, limit)
    while length < limit and row[start + length] == row[start + length - 2]:
        length += 1
    return length


def encoded_run(row, start, length):
    first = row[start]
    second = row[start + 1] if length > 1 else first
    return bytes((length, (first << 4) | second))


def absolute_run(pixels):
    """Escape 0, count, the pixels packed two a byte, padded to a 16-bit word."""
    assert 3 <= len(pixels) <= 255
    data = bytearray((0, len(pixels))) + pack_nibbles(pixels)
    if len(data) % 2:
        data.append(0)
    return bytes(data)


def flush_literals(literals):
    data = bytearray()
    while literals:
        if len(literals) >= 3:
            chunk = literals[:255]
            # A leftover of one or two pixels cannot be an absolute run.
            if 0 < len(literals) - len(chunk) < 3:
                chunk = literals[:252]
            data += absolute_run(chunk)
        else:
            chunk = literals
            data += encoded_run(chunk, 0, len(chunk))
        literals = literals[len(chunk):]
    return bytes(data)


# Runs shorter than this cost more as encoded pairs than inside a literal.
MIN_ENCODED_RUN = 4


def encode_rle4(rows):
    """BI_RLE4 stream for rows given top-down; the stream runs bottom-up."""
    data = bytearray()
    for row in reversed(rows):
        literals = []
        x = 0
        while x < len(row):
            length = alternating_run(row, x)
            if length >= MIN_ENCODED_RUN:
                data += flush_literals(literals)
                literals = []
                data += encoded_run(row, x, length)
                x += length
            else:
                literals.append(row[x])
                x += 1
        data += flush_literals(literals)
        data += b"\x00\x00"
    data += b"\x00\x01"
    return bytes(data)


def decode_rle4(data, width, height):
    """Strict reader of what encode_rle4 writes; any slip raises."""
    rows = []
    pos = 0
    for _ in range(height):
        row = []
        while True:
            count, value = data[pos], data[pos + 1]
            pos += 2
            if count:
                pixels = [value >> 4, value & 15]
                row += [pixels[i % 2] for i in range(count)]
            elif value == 0:
                break
            else:
                assert value >= 3, "unexpected escape"
                packed = data[pos:pos + (value + 1) // 2]
                pos += (value + 1) // 2 + ((value + 1) // 2) % 2
                row += [(packed[i // 2] >> 4) if i % 2 == 0 else (packed[i // 2] & 15) for i in range(value)]
            assert len(row) <= width
        assert len(row) == width
        rows.append(row)
    assert data[pos:] == b"\x00\x01"
    return list(reversed(rows))


def bitmap_file(rows, palette, compress):
    height = len(rows)
    width = len(rows[0])
    assert all(len(row) == width for row in rows)
    assert all(0 <= p < 16 for row in rows for p in row)
    if compress:
        pixels = encode_rle4(rows)
        assert decode_rle4(pixels, width, height) == rows
        compression = 2
    else:
        pixels = b"".join(pack_row_4bpp(row) for row in reversed(rows))
        compression = 0
    offset = 14 + 40 + 16 * 4
    header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    # 2835 pixels per metre is 72 DPI, what the old paint programs wrote.
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 4, compression,
                       len(pixels), 2835, 2835, 16, 16)
    return header + info + pack_palette(palette) + pixels


# ------------------------------------------------------------- geometry

def smooth_step(edge0, edge1, value):
    t = min(1.0, max(0.0, (value - edge0) / (edge1 - edge0)))
    return t * t * (3 - 2 * t)


def segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    length2 = dx * dx + dy * dy
    t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / length2))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


# 4x4 ordered dither, so that sixteen colours can still shade smoothly.
BAYER = [[0, 8, 2, 10], [12, 4, 14, 6], [3, 11, 1, 9], [15, 7, 13, 5]]


def dither(x, y, level, shades):
    """Pick from shades (dark to light) for level in 0..1."""
    scaled = max(0.0, min(1.0, level)) * (len(shades) - 1)
    base = int(scaled)
    if base >= len(shades) - 1:
        return shades[-1]
    return shades[base + 1] if scaled - base > (BAYER[y % 4][x % 4] + 0.5) / 16 else shades[base]


# ---------------------------------------------------------------- flower

FLOWER_PALETTE = [
    (0, 0, 0),        # 0 background
    (0, 72, 16),      # 1 dark green
    (24, 140, 32),    # 2 green
    (110, 200, 60),   # 3 light green
    (140, 92, 0),     # 4 dark gold
    (210, 150, 0),    # 5 gold
    (248, 208, 0),    # 6 yellow
    (255, 240, 110),  # 7 light yellow
    (118, 60, 12),    # 8 brown
    (176, 90, 16),    # 9 rust
    (236, 136, 24),   # 10 orange
    (60, 30, 8),      # 11 dark brown
    (0, 36, 8),       # 12 deep green
    (255, 252, 210),  # 13 cream
    (90, 58, 0),      # 14 bronze
    (255, 255, 255),  # 15 white
]

FLOWER_WIDTH, FLOWER_HEIGHT = 325, 311
HEAD_X, HEAD_Y = 162, 120
DISC_RADIUS = 28
PETALS = 14


def stem_x(y):
    return HEAD_X - 9 * math.sin((y - HEAD_Y) / (FLOWER_HEIGHT - HEAD_Y) * math.pi * 0.9)


def stem_colour(x, y):
    if y < HEAD_Y:
        return None
    half = 4.5 + 1.5 * (y - HEAD_Y) / (FLOWER_HEIGHT - HEAD_Y)
    offset = x - stem_x(y)
    if abs(offset) > half:
        return None
    side = offset / half
    if side < -0.45:
        return 3
    if side > 0.6:
        return 1
    return 2


# Each leaf: base point on the stem, direction in degrees (0 = right, 90 = up), length, half width.
LEAVES = [(230, 148, 95, 27), (262, 28, 90, 24)]


def leaf_colour(x, y):
    for base_y, angle, length, half_width in LEAVES:
        base_x = stem_x(base_y)
        ux, uy = math.cos(math.radians(angle)), -math.sin(math.radians(angle))
        dx, dy = x - base_x, y - base_y
        along = dx * ux + dy * uy
        across = -dx * uy + dy * ux
        if not 0 <= along <= length:
            continue
        t = along / length
        # A gentle bend makes the leaf droop towards its tip.
        across -= 10 * t * t * (1 if ux > 0 else -1)
        width = half_width * math.sin(math.pi * t) ** 0.75 * (1 - 0.25 * t)
        if abs(across) > width:
            continue
        if abs(across) < 0.9 and t < 0.9:
            return 12
        if abs(across) > width - 1.2:
            return 1
        light_side = across < 0
        return dither(x, y, (0.85 if light_side else 0.45) - 0.35 * abs(across) / width, [1, 2, 3])
    return None


def petal_shade(x, y, radius, angle, layer):
    """Shade of the petal layer at a point, or None outside its petals."""
    inner = 12
    outer = 104 if layer == "front" else 94
    max_half = 15.5 if layer == "front" else 16
    step = 2 * math.pi / PETALS
    turn = 0 if layer == "front" else step / 2
    nearest = round((angle - turn) / step)
    best = None
    for k in (nearest - 1, nearest, nearest + 1):
        axis = turn + k * step
        along = radius * math.cos(angle - axis)
        across = radius * math.sin(angle - axis)
        if not inner <= along <= outer:
            continue
        t = (along - inner) / (outer - inner)
        # Narrow at the heart, widest past the middle, round at the tip.
        half = max_half * math.sin(math.pi * t ** 0.8) ** 0.5
        if abs(across) >= half:
            continue
        s = abs(across) / half
        if best is None or s < best[0]:
            best = (s, t, across)
    if best is None:
        return None
    s, t, across = best
    if layer == "front":
        if s > 0.88:
            return 5
        if abs(across) < 0.8 and 0.12 < t < 0.75:
            return 5
        level = 1.0 - 0.7 * s * s - 0.35 * (1 - t) ** 2 + (0.1 if across < 0 else 0)
        return dither(x, y, level, [4, 5, 6, 7])
    if s > 0.85:
        return 14
    level = 0.9 - 0.7 * s * s - 0.4 * (1 - t) ** 2
    return dither(x, y, level, [14, 4, 5])


SEEDS = [(3.3 * math.sqrt(i) * math.cos(i * 2.39996), 3.3 * math.sqrt(i) * math.sin(i * 2.39996))
         for i in range(1, 70)]


def disc_colour(x, y, dx, dy, radius):
    if radius > DISC_RADIUS:
        return None
    if radius > DISC_RADIUS - 2.2:
        return 11
    nearest = min(math.hypot(dx - sx, dy - sy) for sx, sy in SEEDS)
    # Light falls from the upper left.
    light = 0.5 - 0.5 * (dx + dy) / (DISC_RADIUS * 1.42)
    if nearest < 1.5:
        return dither(x, y, 0.4 + 0.6 * light, [9, 10])
    return dither(x, y, 0.2 + 0.8 * light * (1 - radius / DISC_RADIUS * 0.5), [11, 8, 9])


def flower_pixel(x, y):
    dx, dy = x - HEAD_X, y - HEAD_Y
    radius = math.hypot(dx, dy)
    angle = math.atan2(dy, dx)
    if radius <= DISC_RADIUS:
        return disc_colour(x, y, dx, dy, radius)
    if radius <= 106:
        for layer in ("front", "back"):
            shade = petal_shade(x, y, radius, angle, layer)
            if shade is not None:
                return shade
    leaf = leaf_colour(x, y)
    if leaf is not None:
        return leaf
    stem = stem_colour(x, y)
    if stem is not None:
        return stem
    return 0


def draw_flower():
    return [[flower_pixel(x, y) for x in range(FLOWER_WIDTH)] for y in range(FLOWER_HEIGHT)]


# ---------------------------------------------------------------- banner

BANNER_PALETTE = [
    (0, 0, 0),        # 0 shadow
    (0, 0, 40),       # 1 night
    (0, 14, 80),      # 2 navy
    (16, 44, 136),    # 3 blue
    (40, 100, 220),   # 4 bright blue
    (0, 196, 240),    # 5 cyan
    (150, 234, 255),  # 6 light cyan
    (255, 255, 255),  # 7 white
    (255, 246, 150),  # 8 light yellow
    (255, 214, 0),    # 9 yellow
    (246, 158, 0),    # 10 gold
    (236, 98, 0),     # 11 orange
    (200, 36, 0),     # 12 red
    (96, 0, 0),       # 13 dark red
    (200, 48, 200),   # 14 magenta
    (92, 20, 124),    # 15 purple
]

BANNER_WIDTH, BANNER_HEIGHT = 287, 87
LETTER_HEIGHT = 52
LETTER_TOP = 16
STROKE = 4.3  # half the stroke width


def arc(cx, cy, rx, ry, start, end, steps=24):
    """Points of an elliptical arc; angles in degrees, counted upwards from the right."""
    return [(cx + rx * math.cos(math.radians(start + (end - start) * i / steps)),
             cy - ry * math.sin(math.radians(start + (end - start) * i / steps))) for i in range(steps + 1)]


def glyph(letter):
    """Width and centre-line polylines of one letter, in a box LETTER_HEIGHT high."""
    h, r = LETTER_HEIGHT, STROKE
    if letter == "V":
        w = 28
        return w, [[(r, r), (w / 2, h - r), (w - r, r)]]
    if letter == "O":
        w = 30
        return w, [arc(w / 2, h / 2, w / 2 - r, h / 2 - r, 0, 360, 48)]
    if letter == "R":
        w = 27
        middle = h * 0.52
        bowl = (middle - r) / 2
        bowl_x = w - r - bowl
        return w, [[(r, h - r), (r, r), (bowl_x, r)] + arc(bowl_x, r + bowl, bowl, bowl, 90, -90, 16)
                   + [(r, middle)], [(w * 0.45, middle), (w - r, h - r)]]
    if letter == "T":
        w = 28
        return w, [[(r, r), (w - r, r)], [(w / 2, r), (w / 2, h - r)]]
    if letter == "I":
        w = 10
        return w, [[(w / 2, r), (w / 2, h - r)]]
    if letter == "S":
        w = 26
        ry = (h - 2 * r) / 4
        rx = w / 2 - r
        return w, [arc(w / 2, r + ry, rx, ry, 25, 270, 24) + arc(w / 2, h - r - ry, rx, ry, 90, -155, 24)[1:]]
    if letter == "K":
        w = 27
        return w, [[(r, r), (r, h - r)], [(w - r, r), (r + 1, h * 0.62)], [(r + (w - 2 * r) * 0.32, h * 0.47), (w - r, h - r)]]
    raise ValueError(letter)


def banner_segments(word, left, gap):
    segments = []
    x = left
    for letter in word:
        width, lines = glyph(letter)
        for line in lines:
            for (ax, ay), (bx, by) in zip(line, line[1:]):
                segments.append((x + ax, LETTER_TOP + ay, x + bx, LETTER_TOP + by))
        x += width + gap
    return segments


def word_width(word, gap):
    return sum(glyph(letter)[0] for letter in word) + gap * (len(word) - 1)


SWIRL_X, SWIRL_Y, SWIRL_RADIUS = 31, 43, 27
STARS = [(76, 9), (270, 78), (281, 12), (8, 80), (130, 80), (205, 7)]


def swirl_colour(x, y):
    dx, dy = x - SWIRL_X, y - SWIRL_Y
    radius = math.hypot(dx, dy)
    if radius > SWIRL_RADIUS:
        return None
    if radius < 3.5:
        return 7
    angle = math.atan2(dy, dx)
    wave = math.cos(3 * (angle + radius / 6.5))
    # Arms taper towards the rim.
    if wave < 0.15 + 0.75 * (radius / SWIRL_RADIUS) ** 2:
        return None
    fade = radius / SWIRL_RADIUS
    if fade < 0.3:
        return 6
    return dither(x, y, 1.0 - fade, [15, 14, 4, 5, 6])


def star_colour(x, y):
    for sx, sy in STARS:
        if (x, y) == (sx, sy):
            return 7
        if abs(x - sx) + abs(y - sy) == 1:
            return 6
    return None


def draw_banner():
    gap = 4
    word = "VORTISK"
    area_left = SWIRL_X + SWIRL_RADIUS + 4
    left = area_left + (BANNER_WIDTH - area_left - word_width(word, gap)) / 2
    segments = banner_segments(word, left, gap)

    def stroke_distance(px, py):
        return min(segment_distance(px, py, *s) for s in segments)

    rows = []
    for y in range(BANNER_HEIGHT):
        row = []
        for x in range(BANNER_WIDTH):
            colour = None
            if LETTER_TOP - 4 <= y <= LETTER_TOP + LETTER_HEIGHT + 6 and x >= area_left - 6:
                d = stroke_distance(x, y)
                if d <= STROKE:
                    t = (y - LETTER_TOP) / LETTER_HEIGHT
                    colour = dither(x, y, 1.0 - t, [12, 11, 10, 9, 8])
                elif d <= STROKE + 1.3:
                    colour = 13
                elif stroke_distance(x - 3, y - 3) <= STROKE + 1.0:
                    colour = 0
            if colour is None:
                colour = swirl_colour(x, y)
            if colour is None:
                colour = star_colour(x, y)
            if colour is None:
                # Deep blue sky, lighter towards the bottom.
                colour = dither(x, y, 0.15 + 0.75 * y / BANNER_HEIGHT, [1, 2, 3])
            row.append(colour)
        rows.append(row)
    return rows


# ------------------------------------------------------------------ icon

# The sixteen colours every display of the time had.
ICON_PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, GREY, CYAN, WHITE, SILVER = 0, 8, 14, 15, 7
CLEAR = None


def draw_icon(size, two_colours):
    """A small window with a title strip, its shadow falling to the lower right."""
    if size == 32:
        left, top, right, bottom, title_bottom, drop = 2, 3, 26, 25, 9, 3
    else:
        left, top, right, bottom, title_bottom, drop = 1, 1, 12, 12, 4, 2
    pixels = [[CLEAR] * size for _ in range(size)]
    for y in range(size):
        for x in range(size):
            in_window = left <= x <= right and top <= y <= bottom
            in_shadow = left + drop <= x <= right + drop and top + drop <= y <= bottom + drop
            if in_window:
                if x in (left, right) or y in (top, bottom) or y == title_bottom + 1:
                    pixels[y][x] = BLACK
                elif y <= title_bottom:
                    pixels[y][x] = BLACK if two_colours else CYAN
                else:
                    pixels[y][x] = WHITE
            elif in_shadow:
                if two_colours:
                    # Half the pixels black reads as grey on a monochrome screen.
                    pixels[y][x] = BLACK if (x + y) % 2 == 0 else CLEAR
                else:
                    pixels[y][x] = GREY
    # A system-menu box at the left of the title strip, and client-area lines.
    if size == 32:
        for y in range(top + 2, title_bottom):
            for x in range(left + 2, left + 5):
                pixels[y][x] = WHITE if two_colours else SILVER
        for y in range(title_bottom + 4, bottom - 2, 3):
            for x in range(left + 3, right - 3 - (y % 2) * 5):
                pixels[y][x] = BLACK if two_colours else GREY
    if two_colours:
        pixels = [[CLEAR if p is None else (1 if p == WHITE else 0) for p in row] for row in pixels]
    return pixels


def pack_row(values, bits):
    data = bytearray()
    per_byte = 8 // bits
    for x in range(0, len(values), per_byte):
        byte = 0
        for i in range(per_byte):
            value = values[x + i] if x + i < len(values) else 0
            byte = (byte << bits) | value
        data.append(byte)
    while len(data) % 4:
        data.append(0)
    return bytes(data)


def icon_image(pixels, bits, palette):
    size = len(pixels)
    colour_rows = [[0 if p is None else p for p in row] for row in pixels]
    mask_rows = [[1 if p is None else 0 for p in row] for row in pixels]
    xor = b"".join(pack_row(row, bits) for row in reversed(colour_rows))
    mask = b"".join(pack_row(row, 1) for row in reversed(mask_rows))
    info = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, bits, 0, len(xor) + len(mask), 0, 0, 0, 0)
    table = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in palette)
    return info + table + xor + mask


def icon_file():
    images = [
        (32, 1, icon_image(draw_icon(32, True), 1, [(0, 0, 0), (255, 255, 255)])),
        (32, 4, icon_image(draw_icon(32, False), 4, ICON_PALETTE)),
        (16, 4, icon_image(draw_icon(16, False), 4, ICON_PALETTE)),
    ]
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = len(header) + 16 * len(images)
    entries = b""
    for size, bits, data in images:
        entries += struct.pack("<BBBBHHII", size, size, 1 << bits, 0, 1, bits, len(data), offset)
        offset += len(data)
    return header + entries + b"".join(data for _, _, data in images)


# ------------------------------------------------- the desktop's icon theme

# Sizes the hicolor theme asks for; each is drawn from the icon image whose size divides it,
# so every art pixel becomes a whole square of screen pixels and nothing is blurred.
THEME_SIZES = (16, 32, 48, 64, 128, 256)


def icon_art(size):
    art = 32 if size % 32 == 0 else 16
    assert size % art == 0
    return draw_icon(art, False)


def enlarged(pixels, size):
    factor = size // len(pixels)
    return [[pixels[y // factor][x // factor] for x in range(size)] for y in range(size)]


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def png_file(pixels):
    """RGBA PNG of palette indices, CLEAR as fully transparent."""
    size = len(pixels)
    raw = bytearray()
    for row in pixels:
        raw.append(0)  # no filter
        for p in row:
            raw += bytes((0, 0, 0, 0)) if p is None else bytes(ICON_PALETTE[p]) + b"\xff"
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header)
            + png_chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + png_chunk(b"IEND", b""))


def colour_runs(row):
    """(start, length, colour) of each run of one colour in a row, transparent ones left out."""
    runs = []
    x = 0
    while x < len(row):
        end = x
        while end < len(row) and row[end] == row[x]:
            end += 1
        if row[x] is not None:
            runs.append((x, end - x, row[x]))
        x = end
    return runs


def svg_file(pixels):
    """The art as squares on a grid of its own size: each run of a colour in a row is a
    rectangle, drawn once for all the rows below that repeat it."""
    size = len(pixels)
    rows = [set(colour_runs(row)) for row in pixels]
    rects = []
    for y in range(size):
        for run in sorted(rows[y]):
            height = 1
            while y + height < size and run in rows[y + height]:
                rows[y + height].remove(run)
                height += 1
            x, width, colour = run
            r, g, b = ICON_PALETTE[colour]
            rects.append(f'  <rect x="{x}" y="{y}" width="{width}" height="{height}" fill="#{r:02x}{g:02x}{b:02x}"/>')
    return ("\n".join([
        '<?xml version="1.0" encoding="UTF-8"?>',
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{size}" height="{size}" '
        f'viewBox="0 0 {size} {size}" shape-rendering="crispEdges">',
        *rects,
        "</svg>",
    ]) + "\n").encode("utf-8")


def write_theme_icons():
    for size in THEME_SIZES:
        write(f"icons/hicolor/{size}x{size}/apps/vortisk.png", png_file(enlarged(icon_art(size), size)))
    write("icons/hicolor/scalable/apps/vortisk.svg", svg_file(draw_icon(32, False)))


CREDIT = "By the Vortisk developers"


def write(name, data):
    path = os.path.join(HERE, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(data)
    print(f"{name}: {len(data)} bytes")


def main():
    write("flower.bmp", bitmap_file(draw_flower(), FLOWER_PALETTE, compress=True))
    write("banner.bmp", bitmap_file(draw_banner(), BANNER_PALETTE, compress=False))
    write("vortisk.ico", icon_file())
    write_theme_icons()
    # The splash shows this in a box about 265 pixels wide, so it stays short.
    write("credit.txt", CREDIT.encode("utf-8"))


if __name__ == "__main__":
    main()
