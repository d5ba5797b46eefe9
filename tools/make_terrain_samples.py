#!/usr/bin/env python3
"""Writes the terrain samples of data/scenarios/terrain: a 121 x 121 DEM and
DTED file over the same tenth of a degree, and a 101 x 101 Cartesian grid
with a lake in its south-west corner, each with a scenario whose ground
nodes stand on samples. Same layout as tests/Visualizer/STerrainFileWriters.h."""

import math
import os
import sys

SOUTH, WEST, STEP, SIDE = 34 * 3600.0, -120 * 3600.0, 3.0, 121


def height(i, k):
    """Metres at profile/line i (west to east), point k (south to north)."""
    hill = 400.0 * math.exp(-((i - 70) ** 2 + (k - 50) ** 2) / 800.0)
    return int(20 + 2 * i + k + hill)


def dem_real(value, width=24):
    return (("%12.6E" if width == 12 else "%24.15E") % value).rjust(width)


def dem_int(value, width=6):
    return str(value).rjust(width)


def block(text):
    if len(text) % 1024:
        text += " " * (1024 - len(text) % 1024)
    return text + "\n"


def dem_bytes():
    north, east = SOUTH + STEP * (SIDE - 1), WEST + STEP * (SIDE - 1)
    lo = min(height(i, k) for i in range(SIDE) for k in range(SIDE))
    hi = max(height(i, k) for i in range(SIDE) for k in range(SIDE))
    a = "KELIO SAMPLE QUADRANGLE".ljust(144)
    a += dem_int(1) + dem_int(1) + dem_int(0) + dem_int(0)
    a += dem_real(0.0) * 15
    a += dem_int(3) + dem_int(2) + dem_int(4)
    for c in (WEST, SOUTH, WEST, north, east, north, east, SOUTH):
        a += dem_real(c)
    a += dem_real(lo) + dem_real(hi) + dem_real(0.0) + dem_int(0)
    a += dem_real(STEP, 12) + dem_real(STEP, 12) + dem_real(1.0, 12)
    a += dem_int(1) + dem_int(SIDE)
    out = block(a)
    for p in range(SIDE):
        b = dem_int(1) + dem_int(p + 1) + dem_int(SIDE) + dem_int(1)
        b += dem_real(WEST + p * STEP) + dem_real(SOUTH) + dem_real(0.0) + dem_real(lo) + dem_real(hi)
        b += "".join(dem_int(height(p, k)) for k in range(SIDE))
        out += block(b)
    return out.encode("ascii")


def dted_bytes():
    uhl = bytearray(b"UHL1".ljust(80))
    uhl[20:28] = b"00300030"
    uhl[47:55] = b"%04d%04d" % (SIDE, SIDE)
    dsi = bytearray(b"DSI".ljust(648))
    dsi[204:249] = b"340000N1200000W" + b"340600N1200000W" + b"340600N1195400W"
    out = bytes(uhl) + bytes(dsi) + b"ACC".ljust(2700)
    for i in range(SIDE):
        rec = bytearray(b"\xaa" + b"\0" * 7)
        for k in range(SIDE):
            v = height(i, k)
            word = (0x8000 | -v) if v < 0 else v
            rec += bytes((word >> 8, word & 0xFF))
        out += bytes(rec) + b"\0" * 4
    return out + b"EOF1".ljust(80)


# Ground nodes on samples (line/profile, point), so their altitudes are the
# file's own values.
NODES = [(1, 10, 10), (2, 70, 50), (3, 120, 120), (4, 0, 0), (5, 33, 97)]


def config(kind, file_key, file_name):
    lines = [
        "# Ground nodes on a %s terrain: each stands on a sample." % kind,
        "EXPERIMENT-NAME terrain-%s" % kind.lower(),
        "SIMULATION-TIME 60S",
        "SEED 1",
        "COORDINATE-SYSTEM LATLONALT",
        "TERRAIN-SOUTH-WEST-CORNER (34, -120)",
        "TERRAIN-NORTH-EAST-CORNER (34.1, -119.9)",
        "TERRAIN-DATA-TYPE %s" % kind,
        "%s %s" % (file_key, file_name),
        "SUBNET N8-192.168.0.0 { 1 thru %d }" % len(NODES),
        "NODE-PLACEMENT FILE",
        "NODE-POSITION-FILE terrain-%s.nodes" % kind.lower(),
        "MOBILITY-GROUND-NODE YES",
    ]
    return "\n".join(lines) + "\n"


def nodes():
    out = ["# node time (lat, lon, alt)"]
    for node, i, k in NODES:
        lat = (SOUTH + k * STEP) / 3600.0
        lon = (WEST + i * STEP) / 3600.0
        out.append("%d 0 (%r, %r, 0)" % (node, lat, lon))
    return "\n".join(out) + "\n"


CARTESIAN_SIDE = 101
# Cartesian ground nodes on samples (row, column).
CARTESIAN_NODES = [(1, 10, 80), (2, 70, 50), (3, 100, 100), (4, 50, 0)]


def cartesian_height(i, k):
    """Metres at row i (x, west to east), column k (y, south to north); below
    zero (water) where both are small."""
    hill = 600.0 * math.exp(-((i - 70) ** 2 + (k - 50) ** 2) / 300.0)
    return int(4 * i + 3 * k - 120 + hill)


def cartesian_bytes():
    lines = ["%d %d 1" % (CARTESIAN_SIDE, CARTESIAN_SIDE)]
    for i in range(CARTESIAN_SIDE):
        lines.append(" ".join(str(cartesian_height(i, k)) for k in range(CARTESIAN_SIDE)))
    return ("\n".join(lines) + "\n").encode()


def cartesian_config():
    # The grid is one scene unit a sample, centred on the terrain: sample
    # (i, k) lies at scenario point (i, k) of a 100 x 100 terrain.
    lines = [
        "# Ground nodes on a Cartesian grid: each stands on a sample.",
        "EXPERIMENT-NAME terrain-cartesian",
        "SIMULATION-TIME 60S",
        "SEED 1",
        "COORDINATE-SYSTEM CARTESIAN",
        "TERRAIN-DIMENSIONS (100, 100)",
        "TERRAIN-DATA-TYPE CARTESIAN",
        "CARTESIAN-FILENAME terrain-sample.grid",
        "SUBNET N8-192.168.0.0 { 1 thru %d }" % len(CARTESIAN_NODES),
        "NODE-PLACEMENT FILE",
        "NODE-POSITION-FILE terrain-cartesian.nodes",
        "MOBILITY-GROUND-NODE YES",
    ]
    return "\n".join(lines) + "\n"


def cartesian_nodes():
    out = ["# node time (x, y, z)"]
    for node, i, k in CARTESIAN_NODES:
        out.append("%d 0 (%d, %d, 0)" % (node, i, k))
    return "\n".join(out) + "\n"


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "data", "scenarios", "terrain")
    os.makedirs(folder, exist_ok=True)
    files = {
        "terrain-sample.dem": dem_bytes(),
        "terrain-sample.dt1": dted_bytes(),
        "terrain-dem.config": config("DEM", "DEM-FILENAME", "terrain-sample.dem").encode(),
        "terrain-dted.config": config("DTED", "DTED-FILENAME", "terrain-sample.dt1").encode(),
        "terrain-dem.nodes": nodes().encode(),
        "terrain-dted.nodes": nodes().encode(),
        "terrain-sample.grid": cartesian_bytes(),
        "terrain-cartesian.config": cartesian_config().encode(),
        "terrain-cartesian.nodes": cartesian_nodes().encode(),
    }
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
