#!/usr/bin/env python3
"""Writes the code viewer's toolbar and menu icons (22 x 22 PNG) and the find
bar's previous/next arrows of the manager's folder when missing. Standard
library only; run from the repository root: tools/make_codeview_icons.py"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_view_artwork  # noqa: E402  (its PNG writer)

SIZE = 22


def write_png(path, pixel):
    make_view_artwork.write_png(path, SIZE, SIZE, pixel)


CLEAR = (0, 0, 0, 0)
PAPER = (250, 250, 245, 255)
EDGE = (70, 70, 80, 255)
LINE = (150, 150, 170, 255)


def page(x, y):
    """A sheet with text lines, the base of most icons."""
    if 4 <= x <= 16 and 2 <= y <= 19:
        if x in (4, 16) or y in (2, 19):
            return EDGE
        if y % 3 == 0 and 6 <= x <= 14:
            return LINE
        return PAPER
    return CLEAR


def badge(colour, shape):
    def pixel(x, y):
        if shape(x, y):
            return colour
        return page(x, y)
    return pixel


def folder(x, y):
    if 2 <= x <= 19 and 6 <= y <= 18:
        if x in (2, 19) or y in (6, 18):
            return EDGE
        return (235, 190, 80, 255)
    if 2 <= x <= 9 and 4 <= y <= 5:
        return (235, 190, 80, 255)
    return CLEAR


def cross(x, y):
    return 12 <= x <= 20 and 12 <= y <= 20 and (x - 12 == y - 12 or x - 12 == 20 - y)


def double_cross(x, y):
    return cross(x, y) or (12 <= x <= 20 and 3 <= y <= 11 and (x - 12 == y - 3 or x - 12 == 11 - y))


def disk(x, y):
    return 11 <= x <= 20 and 11 <= y <= 20 and (x in (11, 20) or y in (11, 20) or (13 <= x <= 18 and y <= 14))


def pencil(x, y):
    return 10 <= x <= 20 and 10 <= y <= 20 and abs((x - 10) - (20 - y)) <= 1


def printer(x, y):
    if 2 <= x <= 19 and 9 <= y <= 16:
        return EDGE if x in (2, 19) or y in (9, 16) else (200, 200, 205, 255)
    if 6 <= x <= 15 and 3 <= y <= 8:
        return PAPER if not (x in (6, 15) or y == 3) else EDGE
    if 6 <= x <= 15 and 17 <= y <= 20:
        return PAPER
    return CLEAR


def margins(x, y):
    return (x in (7, 13) or y in (6, 15)) and 4 < x < 16 and 2 < y < 19


def door(x, y):
    if 5 <= x <= 14 and 2 <= y <= 19:
        return EDGE if x in (5, 14) or y in (2, 19) else (150, 90, 50, 255)
    if 15 <= x <= 20 and y == 11:
        return (200, 30, 30, 255)
    if 17 <= x <= 19 and abs(y - 11) == 20 - x:
        return (200, 30, 30, 255)
    return CLEAR


def highlight(x, y):
    p = page(x, y)
    if p == LINE and y in (6, 12):
        return (140, 0, 140, 255)
    if p == LINE and y == 9:
        return (40, 0, 210, 255)
    if p == LINE and y == 15:
        return (0, 110, 0, 255)
    return p


def file_list(x, y):
    if 3 <= x <= 18 and 3 <= y <= 18:
        if x in (3, 18) or y in (3, 18):
            return EDGE
        if y % 4 == 1 and 5 <= x <= 16:
            return (60, 90, 170, 255)
        return PAPER
    return CLEAR


def arrow(right):
    def pixel(x, y):
        dx = x - 4 if right else 17 - x
        if 0 <= dx <= 13 and abs(y - 11) <= (dx if dx < 7 else 13 - dx) and abs(y - 11) <= 6:
            return (40, 120, 40, 255)
        return CLEAR
    return pixel


def main():
    here = os.path.join("data", "gui", "icons", "CodeView")
    red = (200, 30, 30, 255)
    icons = {
        "fileopen.png": folder,
        "fileclose.png": badge(red, cross),
        "filecloseall.png": badge(red, double_cross),
        "filesave.png": badge((40, 70, 160, 255), disk),
        "filesaveas.png": badge((200, 140, 20, 255), pencil),
        "fileprint.png": printer,
        "pagesetup.png": badge((60, 140, 200, 255), margins),
        "exit.png": door,
        "highlight.png": highlight,
        "filelist.png": file_list,
    }
    for name, pixel in icons.items():
        write_png(os.path.join(here, name), pixel)
    manager = os.path.join("data", "gui", "icons", "ManagerApplication")
    for name, right in (("previous.png", False), ("next.png", True)):
        path = os.path.join(manager, name)
        if not os.path.exists(path):
            write_png(path, arrow(right))


if __name__ == "__main__":
    main()
