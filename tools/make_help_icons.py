#!/usr/bin/env python3
"""Draws the help viewer's small button pictures (16 x 16, RGBA) into
src/Help/images/. Rerun by hand when a picture changes:
    python3 tools/make_help_icons.py src/Help/images
"""
import struct
import sys
import zlib
from pathlib import Path

SIZE = 16


def png(pixels):
    raw = b"".join(b"\x00" + bytes(c for px in row for c in px) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def draw(test, colour):
    return [[colour if test(x, y) else (0, 0, 0, 0) for x in range(SIZE)] for y in range(SIZE)]


def close(x, y):
    return 3 <= x <= 12 and 3 <= y <= 12 and (abs(x - y) <= 1 or abs(x + y - 15) <= 1)


def left_arrow(x, y):
    head = x <= 8 and abs(y - 7.5) <= (x - 1.5) and x >= 2
    shaft = 8 <= x <= 13 and 6 <= y <= 9
    return head or shaft


def right_arrow(x, y):
    return left_arrow(15 - x, y)


def magnifier(x, y):
    d = ((x - 6) ** 2 + (y - 6) ** 2) ** 0.5
    ring = 3.2 <= d <= 4.8
    handle = 9 <= x <= 14 and 9 <= y <= 14 and abs(x - y) <= 1
    return ring or handle


def wrap(x, y):
    d = ((x - 8) ** 2 + (y - 8) ** 2) ** 0.5
    ring = 4.0 <= d <= 5.6 and not (x > 8 and y < 8)
    head = 8 <= x <= 13 and 1 <= y <= 6 and (x - 8) + abs(y - 3.5) <= 5
    return ring or head


PICTURES = {
    "graphclose.png": (close, (170, 40, 40, 255)),
    "previous.png": (left_arrow, (40, 90, 160, 255)),
    "next.png": (right_arrow, (40, 90, 160, 255)),
    "find.png": (magnifier, (60, 60, 60, 255)),
    "wrap.png": (wrap, (30, 120, 60, 255)),
}

if __name__ == "__main__":
    out = Path(sys.argv[1] if len(sys.argv) > 1 else "src/Help/images")
    out.mkdir(parents=True, exist_ok=True)
    for name, (test, colour) in PICTURES.items():
        (out / name).write_bytes(png(draw(test, colour)))
