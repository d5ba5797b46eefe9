#!/usr/bin/env python3
"""Writes the views' small pictures (tool cursors, run-time control marks,
watermark, default element icons) as PNG files, and the flat views' axis
pictures and the explosion frames as 32-bit TGA files with alpha. Standard library only; run from the repository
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


def write_tga(path, width, height, pixel):
    """Uncompressed true-colour TGA, rows from the bottom up (the texture's
    t = 0 is the first row); pixel(x, y) counts y from the bottom."""
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, width, height, 32, 8)
    body = bytearray()
    for y in range(height):
        for x in range(width):
            r, g, b, a = pixel(x, y)
            body.extend((b, g, r, a))
    with open(path, "wb") as out:
        out.write(header)
        out.write(bytes(body))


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


# The watermark: a small network, nodes joined by links, in one dark ink on
# a clear ground. The view draws it nearly transparent over the scene, so
# the picture itself is crisp and opaque where it has ink.
WATERMARK_INK = (40, 56, 80)
WATERMARK_NODES = [(14, 10), (39, 22), (64, 10), (89, 22), (114, 10)]
WATERMARK_LINKS = [(0, 1), (1, 2), (2, 3), (3, 4), (0, 2), (2, 4), (1, 3)]


def watermark(x, y):
    px, py = x + 0.5, y + 0.5
    # Coverage falls off over one pixel at each shape's edge.
    reach = min(math.hypot(px - nx, py - ny) - 5.0 for nx, ny in WATERMARK_NODES)
    for a, b in WATERMARK_LINKS:
        (ax, ay), (bx, by) = WATERMARK_NODES[a], WATERMARK_NODES[b]
        reach = min(reach, segment_distance(px, py, ax, ay, bx, by) - 1.25)
    coverage = max(0.0, min(1.0, 0.5 - reach))
    return WATERMARK_INK + (int(round(255 * coverage)),) if coverage > 0 else (0, 0, 0, 0)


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


RED = (220, 30, 30)
GREEN = (30, 170, 30)
BLUE = (40, 60, 220)
AXIS_SIZE = 128


def axis_picture(horizontal, vertical):
    """Two arrows from a common corner: the screen's horizontal axis to the
    right, its vertical axis up. The views show only the lower-left 80 % by
    86 % of the texture, so everything stays inside that part."""
    used_w = int(AXIS_SIZE * 0.8)
    used_h = int(AXIS_SIZE * 0.86)
    # Shown at about a tenth of a view's width: the strokes must stay a few
    # pixels thick on screen.
    ox, oy = 20, 20
    shaft = 6

    def pixel(x, y):
        if x >= used_w or y >= used_h:
            return CLEAR
        tip_x, tip_y = used_w - 4, used_h - 4
        head = 22
        # The horizontal arrow: shaft, then a triangle ending at tip_x.
        if ox <= x <= tip_x - head and abs(y - oy) <= shaft:
            return horizontal + (255,)
        if tip_x - head < x <= tip_x and abs(y - oy) <= (tip_x - x) * 0.55:
            return horizontal + (255,)
        if oy <= y <= tip_y - head and abs(x - ox) <= shaft:
            return vertical + (255,)
        if tip_y - head < y <= tip_y and abs(x - ox) <= (tip_y - y) * 0.55:
            return vertical + (255,)
        if math.hypot(x - ox, y - oy) <= shaft + 2:
            return (60, 60, 60, 255)
        return CLEAR
    return pixel


AXIS_PICTURES = {
    "axisFront.tga": (RED, BLUE),
    "axisTop.tga": (RED, GREEN),
    "axisLeft.tga": (BLUE, GREEN),
}


def write_bmp(path, width, height, pixel):
    """Uncompressed 24-bit BMP, rows from the bottom up, each padded to four
    bytes; pixel(x, y) counts y from the bottom and gives (r, g, b)."""
    row_size = (width * 3 + 3) & ~3
    image_size = row_size * height
    header = struct.pack("<2sIHHI", b"BM", 54 + image_size, 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, image_size, 2835, 2835, 0, 0)
    body = bytearray()
    for y in range(height):
        row = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            row.extend((b, g, r))
        row.extend(b"\0" * (row_size - len(row)))
        body.extend(row)
    with open(path, "wb") as out:
        out.write(header)
        out.write(info)
        out.write(bytes(body))


CROSS_HAIR_SIZE = 256


def cross_hair_mask(x, y):
    """The lens multiplies its picture by this one: white keeps the picture,
    grey darkens it. A thin cross with a gap at the centre, tick marks along
    it and a ring at the lens's rim."""
    c = (CROSS_HAIR_SIZE - 1) / 2.0
    dx, dy = x - c, y - c
    r = math.hypot(dx, dy)
    dark = (40, 40, 40)
    if r > 118:
        return dark if r <= 122 else (255, 255, 255)
    gap = 10
    on_horizontal = abs(dy) <= 0.5 and abs(dx) >= gap
    on_vertical = abs(dx) <= 0.5 and abs(dy) >= gap
    if on_horizontal or on_vertical:
        return dark
    # Ticks every 20 pixels along both lines.
    if abs(dy) <= 3.5 and abs(dx) >= gap and round(abs(dx)) % 20 == 0:
        return dark
    if abs(dx) <= 3.5 and abs(dy) >= gap and round(abs(dy)) % 20 == 0:
        return dark
    return (255, 255, 255)


def write_cross_hair(visualizer):
    write_bmp(os.path.join(visualizer, "CrossHairMask.bmp"), CROSS_HAIR_SIZE, CROSS_HAIR_SIZE, cross_hair_mask)


def close_tab(x, y):
    # The tab widget's close button: a dark cross on a clear ground.
    c = 7.5
    if max(abs(x - c), abs(y - c)) > 5.5:
        return (0, 0, 0, 0)
    d = min(segment_distance(x, y, 3, 3, 12, 12), segment_distance(x, y, 12, 3, 3, 12))
    if d <= 1.0:
        return (64, 64, 64, 255)
    if d <= 1.6:
        return (64, 64, 64, 128)
    return (0, 0, 0, 0)


def write_close_tab(visualizer):
    write_png(os.path.join(visualizer, "closetab_1.png"), 16, 16, close_tab)


EXPLOSION_FRAMES = 45
EXPLOSION_SIZE = 64


def explosion_noise(x, y, frame):
    # A fixed hash, so that every run writes the same frames.
    n = (x * 374761393 + y * 668265263 + frame * 2147483647) & 0xFFFFFFFF
    n = ((n ^ (n >> 13)) * 1274126177) & 0xFFFFFFFF
    return ((n ^ (n >> 16)) & 0xFFFF) / 65535.0


def explosion_frame(frame):
    """One picture of the fireball: it swells over the first third, then
    cools from white and yellow through orange to smoke and thins out. The
    alpha falls to nothing at the rim, so the octagon it is drawn on never
    shows its corners."""
    age = (frame - 1) / (EXPLOSION_FRAMES - 1)
    radius = 10 + 20 * min(1.0, age * 3)
    c = (EXPLOSION_SIZE - 1) / 2.0

    def pixel(x, y):
        dx, dy = x - c, y - c
        # Ragged edge: tongues of flame that turn slowly from frame to frame.
        angle = math.atan2(dy, dx)
        edge = radius * (0.85 + 0.15 * math.sin(7 * angle + frame * 0.3) * math.cos(3 * angle - frame * 0.2))
        r = math.hypot(dx, dy) / edge
        if r >= 1.0:
            return (0, 0, 0, 0)
        heat = max(0.0, 1.0 - r) * (1.0 - age) + 0.15 * (explosion_noise(x, y, frame) - 0.5)
        heat = max(0.0, min(1.0, heat))
        if heat > 0.6:
            colour = (255, 255, int(120 + 135 * (heat - 0.6) / 0.4))
        elif heat > 0.3:
            colour = (255, int(120 + 135 * (heat - 0.3) / 0.3), 30)
        elif heat > 0.1:
            colour = (int(120 + 135 * (heat - 0.1) / 0.2), int(50 + 70 * (heat - 0.1) / 0.2), 20)
        else:
            grey = int(60 + 300 * heat)
            colour = (grey, grey, grey)
        alpha = (1.0 - r * r) * (1.0 - 0.7 * age)
        return colour + (int(255 * max(0.0, min(1.0, alpha))),)

    return pixel


def write_explosion(visualizer):
    folder = os.path.join(visualizer, "explo")
    os.makedirs(folder, exist_ok=True)
    for frame in range(1, EXPLOSION_FRAMES + 1):
        write_tga(os.path.join(folder, "exp%d.tga" % frame), EXPLOSION_SIZE, EXPLOSION_SIZE, explosion_frame(frame))


NAV_SIZE = 128


def nav_marker_shown(x, y):
    """The navigation map's marker as the map shows it, y from the top: a
    light card with a dark rim, an arrow pointing right (east on the map)
    and a square in the upper left corner."""
    rim = 5
    if x < rim or y < rim or x >= NAV_SIZE - rim or y >= NAV_SIZE - rim:
        return (40, 40, 40)
    if 14 <= x < 34 and 14 <= y < 34:
        return (200, 30, 30)
    middle = NAV_SIZE / 2
    # Shaft, then a head whose half height shrinks to nothing at its tip.
    if 24 <= x < 76 and abs(y + 0.5 - middle) <= 9:
        return (30, 30, 160)
    if 76 <= x < 108 and abs(y + 0.5 - middle) <= (108 - x) * 0.9:
        return (30, 30, 160)
    return (235, 235, 220)


def write_nav_marker(visualizer):
    """The map maps the picture mirrored both ways (s from 1 at the left, t
    from 0 at the top over rows the loader turns bottom-up), so the file
    holds it turned half round."""
    def pixel(x, y):
        return nav_marker_shown(NAV_SIZE - 1 - x, y)
    write_bmp(os.path.join(visualizer, "nav.bmp"), NAV_SIZE, NAV_SIZE, pixel)


def main():
    visualizer = os.path.join("data", "gui", "icons", "3Dvisualizer")
    gui = os.path.join("data", "gui", "icons", "3DGUI")
    write_png(os.path.join(visualizer, "zoomcursor.png"), 32, 32, zoom_cursor)
    write_png(os.path.join(visualizer, "rotatecursor.png"), 32, 32, rotate_cursor)
    write_png(os.path.join(visualizer, "hitl-orange.png"), 64, 64, mark((255, 140, 0)))
    write_png(os.path.join(visualizer, "hitl-red.png"), 64, 64, mark((220, 0, 0)))
    write_png(os.path.join(gui, "watermark.png"), 128, 32, watermark)
    for name, (horizontal, vertical) in AXIS_PICTURES.items():
        write_tga(os.path.join(visualizer, name), AXIS_SIZE, AXIS_SIZE, axis_picture(horizontal, vertical))
    write_cross_hair(visualizer)
    write_close_tab(visualizer)
    write_explosion(visualizer)
    write_nav_marker(visualizer)
    for name, (shape, colour) in ICONS.items():
        write_png(os.path.join(visualizer, "icons", name), 32, 32, icon(shape, colour))
    write_alert_icons(visualizer)


def alert_icon(x, y):
    """A warning sign: a yellow triangle with a dark rim and an exclamation
    mark, on transparency (24 x 24)."""
    px, py = x + 0.5, y + 0.5
    # Apex at (12, 2), base from (1, 22) to (23, 22).
    inside = py <= 22 and abs(px - 12) <= (py - 2) * 11 / 20
    if not inside:
        return (0, 0, 0, 0)
    rim = py >= 20.5 or abs(px - 12) >= (py - 2) * 11 / 20 - 1.6
    if rim:
        return (90, 60, 0, 255)
    if abs(px - 12) <= 1.2 and (8 <= py <= 15 or 17 <= py <= 19):
        return (20, 20, 20, 255)
    return (255, 205, 0, 255)


def paste_icon(x, y):
    """Paste: a brown clipboard with its clip, a white sheet over its lower
    right part with three text lines (24 x 24)."""
    if 12 <= x <= 21 and 9 <= y <= 22:
        if x in (12, 21) or y in (9, 22):
            return (70, 70, 70, 255)
        if y in (12, 15, 18) and 14 <= x <= 19:
            return (40, 40, 160, 255)
        return WHITE
    if 7 <= x <= 14 and 1 <= y <= 4:
        return (150, 150, 150, 255)
    if 3 <= x <= 18 and 3 <= y <= 20:
        if x in (3, 18) or y in (3, 20):
            return (90, 55, 20, 255)
        return (185, 125, 60, 255)
    return (0, 0, 0, 0)


def write_alert_icons(visualizer):
    """The simulation alerts' icons: the scenario panel's "Add to alert"
    button and the alerts pane's "Edit Alert" button."""
    folder = os.path.join(visualizer, "icons")
    write_png(os.path.join(folder, "alert.png"), 24, 24, alert_icon)
    write_png(os.path.join(folder, "editpaste.png"), 24, 24, paste_icon)



def filter_icon(glyph, colour):
    """A 24-pixel filter button picture: a coloured glyph with a dark edge on
    a transparent ground."""
    def inside(cx, cy):
        if glyph == "arrow":  # a node moving right
            return math.hypot(cx + 4, cy) <= 5 or (2 <= cx <= 10 and abs(cy) <= (10 - cx) * 0.6)
        if glyph == "link":  # two nodes and the link between them
            return (math.hypot(cx + 7, cy) <= 4 or math.hypot(cx - 7, cy) <= 4
                    or (abs(cx) <= 7 and abs(cy) <= 1.2))
        if glyph == "rings":  # waves going out from a point
            r = math.hypot(cx, cy)
            return r <= 2.5 or 5 <= r <= 6.5 or 9 <= r <= 10.5
        if glyph == "dot":  # one packet
            return math.hypot(cx, cy) <= 6
        if glyph == "dots":  # a packet to several
            return any(math.hypot(cx - dx, cy - dy) <= 3.5 for dx, dy in ((-6, 5), (6, 5), (0, -6)))
        if glyph == "tick":  # arrived
            return segment_distance(cx, cy, -7, 0, -2, 6) <= 1.8 or segment_distance(cx, cy, -2, 6, 8, -7) <= 1.8
        if glyph == "cross":  # dropped
            return segment_distance(cx, cy, -7, -7, 7, 7) <= 2 or segment_distance(cx, cy, -7, 7, 7, -7) <= 2
        if glyph == "burst":  # collision
            angle = math.atan2(cy, cx)
            return math.hypot(cx, cy) <= 6 + 4 * abs(math.cos(4 * angle))
        if glyph == "stack":  # a queue
            return abs(cx) <= 8 and any(abs(cy - y) <= 1.8 for y in (-6, 0, 6))
        if glyph == "compass":  # orientation
            return math.hypot(cx, cy) <= 3 or (cy <= 0 and abs(cx) <= (cy + 10) * 0.35 and cy >= -10)
        if glyph == "range":  # radio range around a node
            r = math.hypot(cx, cy)
            return r <= 3 or 8 <= r <= 10
        if glyph == "band":  # a protocol layer
            return abs(cx) <= 10 and abs(cy) <= 4
        return False

    def pixel(x, y):
        cx, cy = x - 11.5, y - 11.5
        if inside(cx, cy):
            return colour + (255,)
        if any(inside(cx + dx, cy + dy) for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1))):
            return (30, 30, 30, 255)
        return CLEAR
    return pixel


FILTER_ICONS = {
    "nodeMobility.png": ("arrow", (40, 120, 220)),
    "nodeLink.png": ("link", (90, 90, 90)),
    "broadcastPacket.png": ("rings", (230, 140, 30)),
    "unicastPacket.png": ("dot", (40, 170, 60)),
    "packetReceived.png": ("tick", (40, 170, 60)),
    "packetDropped.png": ("cross", (220, 40, 40)),
    "packetCollision.png": ("burst", (230, 200, 30)),
    "packetQueue.png": ("stack", (120, 80, 200)),
    "nodeOrientation.png": ("compass", (200, 60, 120)),
    "nodeRadioRange.png": ("range", (40, 160, 200)),
    "channelLayer.png": ("band", (150, 150, 150)),
    "radioLayer.png": ("band", (40, 160, 200)),
    "macLayer.png": ("band", (230, 200, 30)),
    "networkLayer.png": ("band", (40, 120, 220)),
    "routingLayer.png": ("band", (120, 80, 200)),
    "transportLayer.png": ("band", (40, 170, 60)),
    "applicationLayer.png": ("band", (220, 40, 40)),
}


def transfer_arrow(x, y):
    """The send button: a right arrow on light grey; y may count from either
    edge, the arrow is symmetric."""
    cx, cy = x - 11.5, y - 11.5
    if (-8 <= cx <= 1 and abs(cy) <= 2.5) or (1 <= cx <= 8 and abs(cy) <= (8 - cx) * 0.9):
        return (30, 90, 200)
    return (212, 208, 200)


def write_filter_icons(visualizer):
    for name, (glyph, colour) in FILTER_ICONS.items():
        write_png(os.path.join(visualizer, name), 24, 24, filter_icon(glyph, colour))
    write_bmp(os.path.join(visualizer, "transfer.bmp"), 24, 24, transfer_arrow)
    write_png(os.path.join(visualizer, "transfer.png"), 24, 24, lambda x, y: transfer_arrow(x, y) + (255,))


def binoculars(x, y):
    """The watch button: two dark barrels joined by a bridge, blue lenses."""
    px, py = x + 0.5, y + 0.5
    for cx in (9.0, 23.0):
        r = math.hypot(px - cx, py - 20.0)
        if r <= 4.0:
            return (80, 150, 230, 255)
        if r <= 6.5:
            return (30, 30, 30, 255)
        if abs(px - cx) <= 4.5 and 6.0 <= py <= 18.0:
            return (30, 30, 30, 255)
    if 13.0 <= px <= 19.0 and 9.0 <= py <= 14.0:
        return (60, 60, 60, 255)
    return CLEAR


def write_watch_icons(visualizer):
    write_png(os.path.join(visualizer, "binoculars_jd.png"), 32, 32, binoculars)


if __name__ == "__main__":
    main()
    write_watch_icons(os.path.join("data", "gui", "icons", "3Dvisualizer"))
    write_filter_icons(os.path.join("data", "gui", "icons", "3Dvisualizer"))
