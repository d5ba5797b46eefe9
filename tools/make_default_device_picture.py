#!/usr/bin/env python3
"""Writes the picture of a device that has no picture of its own: a computer
(screen on a stand beside a tower) on a palette tile. The same bytes go to
the installation (data/gui/icons/default.png) and to the copy built into the
program (src/Visualizer/default.png), which stands in when the installation's
picture cannot be found, so a device looks the same either way. Its 3D
counterpart is the default.3ds entry of tools/models/default_models.txt.
Standard library only; run from the repository root:
tools/make_default_device_picture.py"""

import os

from make_view_artwork import write_png

SIZE = 24
CLEAR = (0, 0, 0, 0)
# The palette tiles' own colours: a dark frame, white glyphs, near-black
# glass. The ground is a blue-grey no device kind uses, neutral enough to
# read as "some computer" rather than as a kind of its own.
FRAME = (60, 60, 60, 255)
GROUND = (96, 112, 132, 255)
WHITE = (255, 255, 255, 255)
GLASS = (30, 30, 30, 255)

# Filled rectangles, (left, top, right, bottom) inclusive, later ones on top.
# Pixel-aligned like the other tiles so the picture stays crisp at 24 pixels.
SHAPES = [
    ((1, 1, 22, 22), FRAME),
    ((2, 2, 21, 21), GROUND),
    # Screen with its stand; the same proportions as the palette's hosts
    # but narrower, to leave room for the tower.
    ((3, 6, 14, 14), WHITE),
    ((4, 7, 13, 13), GLASS),
    ((8, 15, 9, 16), WHITE),
    ((5, 17, 12, 18), WHITE),
    # Tower, standing on the same line as the screen's foot: two drive bays
    # high up, the power button low down.
    ((16, 5, 20, 18), WHITE),
    ((17, 7, 19, 7), GLASS),
    ((17, 9, 19, 9), GLASS),
    ((18, 16, 18, 16), GLASS),
]


def pixel(x, y):
    colour = CLEAR
    for (left, top, right, bottom), fill in SHAPES:
        if left <= x <= right and top <= y <= bottom:
            colour = fill
    return colour


def main():
    for folder in (os.path.join("data", "gui", "icons"), os.path.join("src", "Visualizer")):
        write_png(os.path.join(folder, "default.png"), SIZE, SIZE, pixel)


if __name__ == "__main__":
    main()
