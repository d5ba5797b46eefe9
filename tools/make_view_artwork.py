#!/usr/bin/env python3
"""Writes the views' small pictures (tool cursors, run-time control marks,
watermark, default element icons) as PNG files. Standard library only; run from the repository
root: tools/make_view_artwork.py"""

import math
import os
import struct
import zlib


def write_png(path, width, height, pixel):
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(pixel(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", header))
        out.write(chunk(b"IDAT", zlib.compress(bytes(rows), 9)))
        out.write(chunk(b"IEND", b""))


WHITE = (255, 255, 255, 255)
BLACK = (0, 0, 0, 255)


def segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - ax - t * dx, py - ay - t * dy)


def zoom_cursor(x, y):
    # A magnifier: ring and handle on white (the white becomes the mask).
    r = math.hypot(x - 12.5, y - 12.5)
    if 7.5 <= r <= 10 or segment_distance(x, y, 19, 19, 29, 29) <= 2.0:
        return BLACK
    if r < 7.5 and abs(x - 12.5) <= 1 and abs(y - 12.5) <= 4:
        return BLACK  # the plus of "zoom in"
    if r < 7.5 and abs(y - 12.5) <= 1 and abs(x - 12.5) <= 4:
        return BLACK
    return WHITE


def rotate_cursor(x, y):
    # Three quarters of a circle with an arrowhead at its open end.
    r = math.hypot(x - 15.5, y - 15.5)
    angle = math.degrees(math.atan2(15.5 - y, x - 15.5)) % 360
    if 9 <= r <= 12 and not (0 <= angle <= 80):
        return BLACK
    if (20 <= x <= 31 and 10 <= y <= 16 and abs(x - 26) <= (y - 9)):
        return BLACK
    return WHITE


def mark(colour):
    def pixel(x, y):
        # A filled square with a dark frame and a white ring.
        if x < 3 or y < 3 or x > 60 or y > 60:
            return (40, 40, 40, 255)
        r = math.hypot(x - 31.5, y - 31.5)
        if 14 <= r <= 19:
            return WHITE
        return colour + (255,)
    return pixel


def watermark(x, y):
    # Translucent diagonal stripes inside a rounded band.
    inside = 4 <= y <= 27 and 4 <= x <= 123
    if not inside:
        return (0, 0, 0, 0)
    return (90, 90, 90, 70) if ((x + y) // 6) % 2 == 0 else (160, 160, 160, 50)


CLEAR = (0, 0, 0, 0)


def icon(shape, colour):
    """A 32-pixel icon: a dark-outlined shape on a transparent ground."""
    def pixel(x, y):
        cx, cy = x - 15.5, y - 15.5
        if shape == "box":
            d = max(abs(cx) / 14, abs(cy) / 9)
        elif shape == "disc":
            d = math.hypot(cx, cy) / 14
        elif shape == "cloud":
            d = min(math.hypot(cx + 6, cy - 2) / 8, math.hypot(cx - 5, cy - 1) / 9, math.hypot(cx, cy + 5) / 7)
        elif shape == "house":
            d = max(abs(cx) / 13, abs(cy - 3) / 10) if cy > -4 else (abs(cx) + (-4 - cy) * 1.2) / 13
        elif shape == "wings":
            d = min(math.hypot(cx, cy) / 6, max(abs(cx) / 15, abs(cy) / 4))
        else:
            d = 2
        if d <= 0.85:
            return colour + (255,)
        if d <= 1.0:
            return (30, 30, 30, 255)
        return CLEAR
    return pixel


ICONS = {
    "switch.png": ("box", (40, 90, 200)),
    "atm.png": ("box", (40, 160, 80)),
    "satellite.png": ("wings", (210, 180, 60)),
    "wireless.png": ("cloud", (235, 235, 235)),
    "hub.png": ("disc", (230, 140, 30)),
    "hierarchy.png": ("house", (150, 150, 160)),
}


def main():
    visualizer = os.path.join("data", "gui", "icons", "3Dvisualizer")
    gui = os.path.join("data", "gui", "icons", "3DGUI")
    write_png(os.path.join(visualizer, "zoomcursor.png"), 32, 32, zoom_cursor)
    write_png(os.path.join(visualizer, "rotatecursor.png"), 32, 32, rotate_cursor)
    write_png(os.path.join(visualizer, "hitl-orange.png"), 64, 64, mark((255, 140, 0)))
    write_png(os.path.join(visualizer, "hitl-red.png"), 64, 64, mark((220, 0, 0)))
    write_png(os.path.join(gui, "watermark.png"), 128, 32, watermark)
    for name, (shape, colour) in ICONS.items():
        write_png(os.path.join(visualizer, "icons", name), 32, 32, icon(shape, colour))


if __name__ == "__main__":
    main()
