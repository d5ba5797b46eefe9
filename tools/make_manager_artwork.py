#!/usr/bin/env python3
"""Writes the manager's pictures: the file browser's icons, the zoom icon,
the product logo, and the frames the start page's logo stream is made of
(tools/logogen turns the frames into the stream at build time). Standard
library only; run from the repository root: tools/make_manager_artwork.py"""

import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_view_artwork as view_artwork  # noqa: E402  (its PNG writer)


def write_png(path, width, height, pixel):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    view_artwork.write_png(path, width, height, pixel)


CLEAR = (0, 0, 0, 0)


def folder(open_):
    def pixel(x, y):
        if 3 <= y <= 5 and 1 <= x <= 6:
            return (200, 150, 40, 255)
        if 5 <= y <= 13 and 1 <= x <= 14:
            if open_ and y >= 8 and x >= 3 + (13 - y) // 2:
                return (250, 210, 90, 255)
            edge = y in (5, 13) or x in (1, 14)
            return (170, 120, 30, 255) if edge else (230, 180, 60, 255)
        return CLEAR
    return pixel


def sheet(colour, mark=None):
    def pixel(x, y):
        if 2 <= x <= 13 and 1 <= y <= 14:
            if x in (2, 13) or y in (1, 14):
                return (90, 90, 90, 255)
            if mark and mark(x, y):
                return colour
            return (250, 250, 250, 255)
        return CLEAR
    return pixel


def lines(x, y):
    return 4 <= x <= 11 and y in (4, 7, 10)


def bars(x, y):
    return (4 <= x <= 5 and y >= 9) or (7 <= x <= 8 and y >= 5) or (10 <= x <= 11 and y >= 7)


def wave(x, y):
    return abs(y - (8 + round(3 * math.sin((x - 3) / 1.5)))) < 1


def play(x, y):
    return 5 <= x <= 11 and abs(y - 8) <= (x - 5) // 2 + 0 and abs(y - 8) <= 3


def star(x, y):
    return (x - 8) ** 2 + (y - 8) ** 2 <= 9 and (x == 8 or y == 8 or x - 8 == y - 8 or x - 8 == 8 - y)


def plus_or_cross(cross):
    def pixel(x, y):
        if cross:
            on = 3 <= x <= 12 and 3 <= y <= 12 and (abs(x - y) <= 1 or abs(x + y - 15) <= 1)
            return (200, 40, 40, 255) if on else CLEAR
        on = (7 <= x <= 8 and 2 <= y <= 13) or (7 <= y <= 8 and 2 <= x <= 13)
        return (40, 150, 40, 255) if on else CLEAR
    return pixel


def zoom(x, y):
    d = math.hypot(x - 6, y - 6)
    if 3.5 <= d <= 5.2:
        return (40, 40, 40, 255)
    if d < 3.5:
        return (190, 220, 250, 255)
    if 9 <= x <= 14 and 9 <= y <= 14 and abs(x - y) <= 1:
        return (90, 60, 30, 255)
    return CLEAR


def logo_pixel(t):
    """Frame t of the start page: a ring of dots turning around a bar of
    light that widens and settles."""
    def pixel(x, y):
        cx, cy = 190, 60
        for k in range(8):
            a = 2 * math.pi * (k / 8 + t / 24)
            dx, dy = cx - 120 + 34 * math.cos(a), cy + 34 * math.sin(a)
            if (x - dx) ** 2 + (y - dy) ** 2 <= 25:
                shade = 120 + 135 * k // 7
                return (shade // 3, shade // 2, shade, 255)
        width = min(200, 20 + 15 * t)
        if 150 <= x < 150 + width and 52 <= y <= 68:
            glow = 255 - 3 * abs(y - 60) * 10
            return (max(glow, 60), max(glow - 40, 40), 30, 255)
        return (0, 0, 0, 255)
    return pixel


def main():
    icons = "data/gui/icons/ManagerApplication"
    write_png(f"{icons}/closefoldericon.png", 16, 16, folder(False))
    write_png(f"{icons}/openfoldericon.png", 16, 16, folder(True))
    write_png(f"{icons}/fileconfigicon.png", 16, 16, sheet((40, 90, 200, 255), lines))
    write_png(f"{icons}/OPENED.png", 16, 16, sheet((40, 160, 60, 255), bars))
    write_png(f"{icons}/filerecordedtrcicon.png", 16, 16, sheet((200, 90, 30, 255), play))
    write_png(f"{icons}/filetracericon.png", 16, 16, sheet((130, 40, 160, 255), wave))
    write_png(f"{icons}/NEW.png", 16, 16, sheet((220, 180, 20, 255), star))
    write_png(f"{icons}/addtab.png", 16, 16, plus_or_cross(False))
    write_png(f"{icons}/closetab.png", 16, 16, plus_or_cross(True))
    write_png(f"{icons}/zoom_jd.png", 16, 16, zoom)
    write_png("data/gui/icons/3DGUI/productlogo.png", 190, 60, lambda x, y: logo_pixel(12)(x * 2, y * 2))
    for t in range(16):
        write_png(f"tools/logogen/frames/frame{t:02d}.png", 380, 120, logo_pixel(t))


if __name__ == "__main__":
    main()
