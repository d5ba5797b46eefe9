#!/usr/bin/env python3
"""Writes the pictures of the scene's surroundings: the ground tiles
(watermark.bmp, grid1.bmp), the sky (day.bmp, night.bmp), the water
(water2.bmp), the fallback device icon (DEFAULT.GIF), the terrain tiles
blended by elevation (water1.bmp, grass2.bmp, lowestTile.bmp, highTile.bmp,
highestTile.bmp), the terrain's close-up detail (Detail.bmp, also the street
surface of urban terrain), the urban walls (urbanBuilding1.bmp to
urbanBuilding5.bmp), the park lawn (grass.bmp) and the tree's skin
(tree.png, transparent around the tree). Standard library only; run from the
repository root: tools/make_environment_pictures.py"""

import math
import os
import random
import struct
import zlib

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "gui", "icons")
SCENE = os.path.join(ROOT, "3Dvisualizer")


def write_bmp(path, width, height, pixel):
    """24-bit bottom-up BMP; pixel(x, y) gives (r, g, b) with y = 0 at the top."""
    row_size = (width * 3 + 3) & ~3
    data = bytearray()
    for y in range(height - 1, -1, -1):
        row = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            row += bytes((b, g, r))
        row += b"\0" * (row_size - len(row))
        data += row
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, "wb") as out:
        out.write(header + info + data)


def write_gif(path, width, height, palette, index):
    """GIF with a 4-colour palette; the codes are sent with a clear code
    every two pixels so the code width stays at three bits."""
    min_code = 2
    clear, stop = 1 << min_code, (1 << min_code) + 1
    codes = []
    n = 0
    for y in range(height):
        for x in range(width):
            if n % 2 == 0:
                codes.append(clear)
            codes.append(index(x, y))
            n += 1
    codes.append(stop)
    bits, nbits, out = 0, 0, bytearray()
    for code in codes:
        bits |= code << nbits
        nbits += 3
        while nbits >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            nbits -= 8
    if nbits:
        out.append(bits & 0xFF)
    blocks = bytearray()
    for i in range(0, len(out), 255):
        part = out[i:i + 255]
        blocks += bytes((len(part),)) + part
    blocks += b"\0"
    colours = b"".join(bytes(c) for c in palette)
    with open(path, "wb") as f:
        f.write(b"GIF89a" + struct.pack("<HHBBB", width, height, 0x81, 0, 0) + colours)
        f.write(b"," + struct.pack("<HHHHB", 0, 0, width, height, 0) + bytes((min_code,)) + blocks + b";")


def write_png(path, width, height, pixel):
    """8-bit RGBA PNG, unfiltered rows; pixel(x, y) gives (r, g, b, a) with
    y = 0 at the top."""
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        for x in range(width):
            raw += bytes(pixel(x, y))

    def png_chunk(kind, payload):
        body = kind + payload
        return struct.pack(">I", len(payload)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header)
                  + png_chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + png_chunk(b"IEND", b""))


def ground(mark):
    def pixel(x, y):
        # A pale field with a thin line every 32 pixels and a darker one at
        # the tile edge, so tiles read as a grid when repeated.
        if x % 256 == 0 or y % 256 == 0:
            return (170, 178, 190)
        if x % 32 == 0 or y % 32 == 0:
            return (205, 211, 220)
        if mark:
            dx, dy = x - 128, y - 128
            if 40 * 40 <= dx * dx + dy * dy <= 44 * 44:
                return (226, 230, 236)
        return (238, 241, 245)
    return pixel


def sky(day):
    rng = random.Random(7 if day else 11)
    stars = {(rng.randrange(128), rng.randrange(128)) for _ in range(60)}

    def pixel(x, y):
        if day:
            cloud = 0.5 + 0.5 * math.sin(x / 9.0) * math.cos(y / 13.0)
            v = int(40 * cloud)
            return (110 + v, 160 + v, 230)
        if (x, y) in stars:
            return (230, 230, 210)
        return (10, 14, 40)
    return pixel


def water(x, y):
    wave = math.sin((x + y) / 6.0) + math.sin((x - 2 * y) / 9.0)
    v = int(20 * wave)
    return (30 + v // 2, 90 + v, 160 + v)


def value_noise(seed, size, cell):
    """Smooth noise in 0..1 that tiles seamlessly over size pixels: random
    values on a lattice of size / cell points, blended with a smooth step."""
    rng = random.Random(seed)
    n = size // cell
    lattice = [[rng.random() for _ in range(n)] for _ in range(n)]

    def smooth(t):
        return t * t * (3 - 2 * t)

    def at(x, y):
        gx, gy = x / cell, y / cell
        x0, y0 = int(gx) % n, int(gy) % n
        x1, y1 = (x0 + 1) % n, (y0 + 1) % n
        tx, ty = smooth(gx - int(gx)), smooth(gy - int(gy))
        top = lattice[y0][x0] * (1 - tx) + lattice[y0][x1] * tx
        bottom = lattice[y1][x0] * (1 - tx) + lattice[y1][x1] * tx
        return top * (1 - ty) + bottom * ty
    return at


def terrain_tile(seed, size, base, spread):
    """A ground tile around one colour, mottled by two octaves of noise. The
    colours stay dark enough that the blend, brightened by 1.4, keeps its
    detail below white."""
    coarse = value_noise(seed, size, 32)
    fine = value_noise(seed + 1, size, 8)

    def pixel(x, y):
        v = 0.65 * coarse(x, y) + 0.35 * fine(x, y) - 0.5
        return tuple(max(0, min(255, int(c + 2 * spread * v))) for c in base)
    return pixel


def terrain_water(x, y):
    # Waves whose periods divide 256, so the tile repeats without a seam.
    wave = math.sin(2 * math.pi * (x + y) / 64.0) + math.sin(2 * math.pi * (x - 2 * y) / 128.0)
    v = int(12 * wave)
    return (20 + v // 2, 60 + v, 130 + v)


def detail(size):
    noise = value_noise(23, size, 4)

    def pixel(x, y):
        v = int(96 + 64 * noise(x, y))
        return (v, v, v)
    return pixel


# Wall colour, window frame colour and window rows x columns of each urban
# facade: five looks, so that neighbouring buildings differ.
FACADES = [
    ((196, 176, 150), (92, 70, 52), 6, 4),    # sandstone
    ((170, 70, 55), (235, 228, 215), 8, 5),   # brick, white frames
    ((205, 205, 198), (70, 74, 82), 10, 6),   # concrete office
    ((120, 140, 160), (40, 48, 60), 12, 8),   # blue-grey tower
    ((225, 210, 120), (110, 90, 40), 5, 3),   # ochre house
]


def facade(wall, frame, rows, columns, size):
    """A wall of size x size pixels with a grid of windows; the bottom row is
    a taller door band so that the texture reads the right way up."""
    noise = value_noise(53 + rows, size, 8)
    cell_w, cell_h = size // columns, size // rows

    def pixel(x, y):
        cx, cy = x % cell_w, y % cell_h
        inner_w, inner_h = cell_w // 5, cell_h // 5
        shade = int(16 * (noise(x, y) - 0.5))
        if y // cell_h == rows - 1 and columns // 2 == x // cell_w:
            if cx >= inner_w and cx < cell_w - inner_w and cy >= inner_h:
                return (50, 40, 32)
        elif inner_w <= cx < cell_w - inner_w and inner_h <= cy < cell_h - inner_h:
            if cx in (inner_w, cell_w - inner_w - 1) or cy in (inner_h, cell_h - inner_h - 1):
                return frame
            # Glass, lighter towards the top of the pane as the sky reflects.
            g = 60 + (cell_h - cy) * 60 // cell_h
            return (g // 2, g * 3 // 4, g + 30)
        return tuple(max(0, min(255, c + shade)) for c in wall)
    return pixel


def tree_picture(size):
    """A round crown over a trunk on a transparent ground: the crown fills the
    upper part, the trunk the lower middle."""
    leaves = value_noise(61, size, 8)
    cx, cy, r = size / 2, size * 0.4, size * 0.38

    def pixel(x, y):
        dx, dy = x + 0.5 - cx, y + 0.5 - cy
        if dx * dx + dy * dy <= r * r:
            v = leaves(x, y)
            return (int(30 + 40 * v), int(90 + 80 * v), int(25 + 30 * v), 255)
        if abs(dx) <= size * 0.07 and cy < y < size - 1:
            return (100, 70, 40, 255)
        return (0, 0, 0, 0)
    return pixel


def icon(x, y):
    # A grey box with a dark border and a light screen: a generic device.
    if x in (0, 31) or y in (0, 31):
        return 1
    if 6 <= x <= 25 and 6 <= y <= 19:
        return 2
    return 3


def main():
    os.makedirs(SCENE, exist_ok=True)
    write_bmp(os.path.join(SCENE, "watermark.bmp"), 256, 256, ground(True))
    write_bmp(os.path.join(SCENE, "grid1.bmp"), 256, 256, ground(False))
    write_bmp(os.path.join(SCENE, "day.bmp"), 128, 128, sky(True))
    write_bmp(os.path.join(SCENE, "night.bmp"), 128, 128, sky(False))
    write_bmp(os.path.join(SCENE, "water2.bmp"), 64, 64, water)
    # Terrain tiles from low to high ground: grass, scrub, rock, snow. The
    # water tile covers the whole 256 x 256 terrain picture.
    write_bmp(os.path.join(SCENE, "water1.bmp"), 256, 256, terrain_water)
    write_bmp(os.path.join(SCENE, "grass2.bmp"), 128, 128, terrain_tile(31, 128, (60, 115, 40), 30))
    write_bmp(os.path.join(SCENE, "lowestTile.bmp"), 128, 128, terrain_tile(37, 128, (115, 120, 60), 30))
    write_bmp(os.path.join(SCENE, "highTile.bmp"), 128, 128, terrain_tile(41, 128, (110, 85, 60), 36))
    write_bmp(os.path.join(SCENE, "highestTile.bmp"), 128, 128, terrain_tile(43, 128, (170, 172, 178), 14))
    write_bmp(os.path.join(SCENE, "Detail.bmp"), 128, 128, detail(128))
    for number, (wall, frame, rows, columns) in enumerate(FACADES, 1):
        write_bmp(os.path.join(SCENE, "urbanBuilding%d.bmp" % number), 128, 128,
                  facade(wall, frame, rows, columns, 128))
    write_bmp(os.path.join(SCENE, "grass.bmp"), 128, 128, terrain_tile(67, 128, (70, 140, 50), 24))
    write_png(os.path.join(SCENE, "tree.png"), 64, 64, tree_picture(64))
    write_gif(os.path.join(ROOT, "DEFAULT.GIF"), 32, 32,
              [(255, 255, 255), (40, 44, 52), (150, 200, 240), (160, 164, 172)], icon)


if __name__ == "__main__":
    main()
