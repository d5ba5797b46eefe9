#!/usr/bin/env python3
"""Writes the urban terrain samples of data/scenarios/urban: one small town
(buildings with walls and flat roofs, a grove, two streets crossing at a
signalled junction and split where a park and a station meet them) as

- town-cartesian.xml: local metres ("cartesian") for a Cartesian scenario;
- town-geodetic.xml: the same town in longitude, latitude, altitude;
- town-blocks.xml (local metres from the site's reference point) and
  town-streets.xml (geodetic), named by the feature list town-list.txt;
- shape-buildings.shp/.shx/.dbf (polygons, a HEIGHT column) and
  shape-foliage.shp/.shx/.dbf (polygons, HEIGHT and DENSITY columns);
- urban-ground.dem, the DEM under the geographic scenarios, so that the
  features are set onto sloping ground;

and the scenarios urban-cartesian.config, urban-xml.config,
urban-filelist.config and urban-shapefile.config. Standard library only;
run from the repository root: tools/make_urban_samples.py"""

import math
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_terrain_samples import block, dem_int, dem_real  # noqa: E402

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "scenarios", "urban")

# The town, in metres east (x) and north (y) of its south-west corner.
TOWN_SIDE = 400.0

# id, name, footprint (counter-clockwise seen from above), height in metres.
# The files list every face clockwise seen from outside: the views take a
# face's normal as (p2 - p0) x (p1 - p0) of its first three vertices, so
# that roofs face up and walls out, lit from the outside, and a grove's
# canopy faces up (trees are scattered over the first face that does not
# face down). Shapefile rings are clockwise anyway.
BUILDINGS = [
    ("B01", "Mill House", [(30, 345), (90, 345), (90, 390), (30, 390)], 12),
    ("B02", "Granary", [(110, 345), (170, 345), (170, 390), (110, 390)], 18),
    # An L: a concave roof, so the roof needs the tessellator.
    ("B03", "Town Hall", [(220, 220), (290, 220), (290, 260), (255, 260), (255, 300), (220, 300)], 30),
    ("B04", "Post Office", [(310, 220), (380, 220), (380, 280), (310, 280)], 15),
    ("B05", "Tower", [(310, 300), (380, 300), (380, 380), (310, 380)], 45),
    ("B06", "Depot", [(220, 20), (300, 20), (300, 110), (220, 110)], 25),
    ("B07", "School", [(320, 20), (390, 20), (390, 110), (320, 110)], 12),
    ("B08", "Bakery", [(20, 110), (90, 110), (90, 180), (20, 180)], 9),
    ("B09", "Library", [(110, 110), (180, 110), (180, 180), (110, 180)], 14),
]

FOLIAGE = [("G01", "Grove", [(50, 240), (150, 240), (150, 310), (50, 310)], 8, 0.3)]

# id, (x, y): the two streets meet at the signalled junction X; the park's
# gate P and the station's forecourt T sit on the main street, which is
# split there.
INTERSECTIONS = {
    "XW": (0, 200), "XC": (200, 200), "XE": (400, 200), "XS": (200, 0), "XN": (200, 400),
    "XP": (100, 200), "XT": (300, 200),
}

# id, name, intersections in order (first, nodes, last), width in metres.
STREETS = [
    ("S01", "Main Street West", ["XW", "XP", "XC"], 12),
    ("S02", "Main Street East", ["XC", "XT", "XE"], 12),
    ("S03", "North Avenue", ["XC", "XN"], 10),
    ("S04", "South Avenue", ["XS", "XC"], 10),
]

# Street references of each intersection. At the junction the segment that
# starts there comes last: a segment's own first node ends the search for
# split pieces.
INTERSECTION_STREETS = {
    "XW": ["S01"], "XC": ["S01", "S03", "S04", "S02"], "XE": ["S02"], "XS": ["S04"], "XN": ["S03"],
    "XP": ["S01"], "XT": ["S02"],
}
SIGNALS = {"XC": [["S01", "S02"], ["S03", "S04"]]}
AREA_OF = {"XP": "P01", "XT": "T01"}

# id, vertices with the exit intersection where there is one, representative.
PARKS = [("P01", [((30, 215), None), ((100, 215), "XP"), ((170, 215), None), ((170, 330), None),
                  ((30, 330), None)], (100, 270))]
STATIONS = [("T01", [((260, 140), None), ((340, 140), None), ((340, 185), None), ((300, 185), "XT"),
                     ((260, 185), None)], (300, 160))]

# The geographic scenarios: a tenth of a degree square of 121 x 121
# three-second samples, the town within its south-west hundredth of a
# degree, clear of the subnet icon in the middle. The 3D view draws the
# ground from every 20th sample by default, so the square has room for
# several of its cells.
GROUND_SOUTH, GROUND_WEST, GROUND_STEP, GROUND_SIDE = 34 * 3600, -120 * 3600, 3, 121
EARTH_RADIUS = 6375000.0
DEGREE = math.pi / 180


def ground_height(i, k):
    """Metres at profile i (west to east), point k (south to north): a
    gentle slope up to the north-east under the town and a steep hill in
    the north-east corner, so that the town stands on the low ground's
    colours and the hill shows that the ground is not flat."""
    hill = 300.0 * math.exp(-((i - 120) ** 2 + (k - 120) ** 2) / 800.0)
    return int(30 + (i + k) / 10 + hill)


def town_origin():
    """Latitude and longitude of the town's south-west corner."""
    return GROUND_SOUTH / 3600.0 + 0.004, GROUND_WEST / 3600.0 + 0.004


def geodetic(origin, x, y):
    """Longitude and latitude of local point (x, y), the way the feature
    reader turns local metres into geodetic positions."""
    lat = (y / EARTH_RADIUS) / DEGREE + origin[0]
    lon = (x / (EARTH_RADIUS * math.cos(lat * DEGREE))) / DEGREE + origin[1]
    return lon, lat


class Writer:
    """Feature XML in one of the two coordinate types; points are given in
    local metres and written as such or as geodetic positions."""

    def __init__(self, kind, origin):
        self.kind, self.origin, self.lines = kind, origin, []

    def point(self, x, y, z):
        if self.kind == "cartesian":
            return "%g %g %g" % (x, y, z)
        lon, lat = geodetic(self.origin, x, y)
        return "%.7f %.7f %g" % (lon, lat, z)

    def add(self, text):
        self.lines.append(text)

    def start_site(self, region_kind):
        lat, lon = self.origin
        reference = "0.0 0.0 0.0" if self.origin == (0.0, 0.0) else "%.7f %.7f 0.0" % (lon, lat)
        self.add('<?xml version="1.0"?>')
        self.add('<Site Name="Lowtown" id="Lowtown" ReferencePoint="%s" CoordinateType="%s">' % (reference, self.kind))
        region = Writer(region_kind, self.origin)
        self.add('  <Region id="Region0" CoordinateType="%s">' % region_kind)
        for x, y in ((0, 0), (0, TOWN_SIDE), (TOWN_SIDE, TOWN_SIDE), (TOWN_SIDE, 0)):
            self.add("    <position>%s</position>" % region.point(x, y, 0))
        self.add("  </Region>")

    def prism(self, element, ident, name, ring, height, extra="", roof_first=False):
        self.add('  <%s id="%s" Name="%s"%s>' % (element, ident, name, extra))
        ring = list(reversed(ring))
        faces = []
        for i, (x0, y0) in enumerate(ring):
            x1, y1 = ring[(i + 1) % len(ring)]
            faces.append([(x0, y0, 0), (x1, y1, 0), (x1, y1, height), (x0, y0, height)])
        roof = [(x, y, height) for x, y in ring]
        # Trees are scattered over the first face that does not face down:
        # the canopy comes first, so they spread over the whole grove.
        faces = [roof] + faces if roof_first else faces + [roof]
        for n, face in enumerate(faces):
            self.add('    <face Name="F%d" id="%s-F%d">' % (n, ident, n))
            for p in face:
                self.add("      <position>%s</position>" % self.point(*p))
            self.add("    </face>")
        self.add("  </%s>" % element)

    def area(self, element, ident, vertices, representative):
        self.add('  <%s id="%s">' % (element, ident))
        for (x, y), exit_id in reversed(vertices):
            attribute = ' ExitIntersectionId="%s"' % exit_id if exit_id else ""
            self.add("    <position%s>%s</position>" % (attribute, self.point(x, y, 0)))
        self.add("    <representative>%s</representative>" % self.point(representative[0], representative[1], 0))
        self.add("  </%s>" % element)

    def blocks(self):
        for ident, name, ring, height in BUILDINGS:
            self.prism("Building", ident, name, ring, height)
        for ident, name, ring, height, density in FOLIAGE:
            self.prism("Foliage", ident, name, ring, height, ' density="%.2f"' % density, roof_first=True)
        for ident, vertices, representative in PARKS:
            self.area("Park", ident, vertices, representative)
        for ident, vertices, representative in STATIONS:
            self.area("Station", ident, vertices, representative)

    def streets(self):
        for ident, name, nodes, width in STREETS:
            self.add('  <Street_Segment id="%s" Name="%s">' % (ident, name))
            for n, node in enumerate(nodes):
                tag = "firstNode" if n == 0 else "lastNode" if n == len(nodes) - 1 else "node"
                x, y = INTERSECTIONS[node]
                self.add('    <%s objectRef="%s">%s</%s>' % (tag, node, self.point(x, y, 0), tag))
            self.add("    <width>%g</width>" % width)
            self.add("  </Street_Segment>")
        for ident, (x, y) in INTERSECTIONS.items():
            self.add('  <Intersection id="%s">' % ident)
            self.add("    <location>%s</location>" % self.point(x, y, 0))
            for group in SIGNALS.get(ident, []):
                self.add("    <synchronizedSignals>")
                for street in group:
                    self.add("      <reference>%s</reference>" % street)
                self.add("    </synchronizedSignals>")
            self.add("    <objects>")
            for reference in INTERSECTION_STREETS[ident] + ([AREA_OF[ident]] if ident in AREA_OF else []):
                self.add("      <reference>%s</reference>" % reference)
            self.add("    </objects>")
            self.add("  </Intersection>")

    def text(self):
        return "\n".join(self.lines + ["</Site>", ""])


def town_file(kind, origin, region_kind, parts):
    writer = Writer(kind, origin)
    writer.start_site(region_kind)
    for part in parts:
        getattr(writer, part)()
    return writer.text().encode("ascii")


def dbf_bytes(fields, records):
    """dBase III table; fields are (name, type "N", width, decimals)."""
    header_size = 32 + 32 * len(fields) + 1
    record_size = 1 + sum(f[2] for f in fields)
    out = struct.pack("<BBBBIHH20x", 3, 126, 12, 17, len(records), header_size, record_size)
    for name, kind, width, decimals in fields:
        out += struct.pack("<11sc4xBB14x", name.encode("ascii"), kind.encode("ascii"), width, decimals)
    out += b"\r"
    for values in records:
        out += b" "
        for (name, kind, width, decimals), value in zip(fields, values):
            out += (("%.*f" % (decimals, value)) if decimals else "%d" % value).rjust(width).encode("ascii")
    return out + b"\x1a"


def shapefile_bytes(rings):
    """Polygon .shp and .shx for single-ring shapes given as (x, y) lists,
    each ring closed and clockwise as the format wants outer rings."""
    records, index = b"", b""
    offset = 50  # in 16-bit words, after the 100-byte header
    box_all = [min(x for r in rings for x, _ in r), min(y for r in rings for _, y in r),
               max(x for r in rings for x, _ in r), max(y for r in rings for _, y in r)]
    for number, ring in enumerate(rings, 1):
        xs, ys = [p[0] for p in ring], [p[1] for p in ring]
        content = struct.pack("<i4dii", 5, min(xs), min(ys), max(xs), max(ys), 1, len(ring))
        content += struct.pack("<i", 0) + b"".join(struct.pack("<2d", x, y) for x, y in ring)
        records += struct.pack(">ii", number, len(content) // 2) + content
        index += struct.pack(">ii", offset, len(content) // 2)
        offset += 4 + len(content) // 2

    def header(length_words):
        return (struct.pack(">i20xi", 9994, length_words) + struct.pack("<ii", 1000, 5)
                + struct.pack("<4d", *box_all) + struct.pack("<4d", 0, 0, 0, 0))
    return header(50 + len(records) // 2) + records, header(50 + len(index) // 2) + index


def shape_ring(origin, ring):
    points = [geodetic(origin, x, y) for x, y in reversed(ring)]
    return points + [points[0]]


def dem_bytes():
    south, west, step, side = GROUND_SOUTH, GROUND_WEST, GROUND_STEP, GROUND_SIDE
    north, east = south + step * (side - 1), west + step * (side - 1)
    heights = [ground_height(i, k) for i in range(side) for k in range(side)]
    a = "KELIO URBAN GROUND".ljust(144)
    a += dem_int(1) + dem_int(1) + dem_int(0) + dem_int(0)
    a += dem_real(0.0) * 15
    a += dem_int(3) + dem_int(2) + dem_int(4)
    for c in (west, south, west, north, east, north, east, south):
        a += dem_real(c)
    a += dem_real(min(heights)) + dem_real(max(heights)) + dem_real(0.0) + dem_int(0)
    a += dem_real(step, 12) + dem_real(step, 12) + dem_real(1.0, 12)
    a += dem_int(1) + dem_int(side)
    out = block(a)
    for p in range(side):
        b = dem_int(1) + dem_int(p + 1) + dem_int(side) + dem_int(1)
        b += dem_real(west + p * step) + dem_real(south) + dem_real(0.0)
        b += dem_real(min(heights)) + dem_real(max(heights))
        b += "".join(dem_int(ground_height(p, k)) for k in range(side))
        out += block(b)
    return out.encode("ascii")


def geographic_config(name, comment, feature_lines):
    south, west = GROUND_SOUTH / 3600.0, GROUND_WEST / 3600.0
    side = GROUND_STEP * (GROUND_SIDE - 1) / 3600.0
    lines = [
        "# %s" % comment,
        "EXPERIMENT-NAME %s" % name,
        "SIMULATION-TIME 60S",
        "SEED 1",
        "COORDINATE-SYSTEM LATLONALT",
        "TERRAIN-SOUTH-WEST-CORNER (%g, %g)" % (south, west),
        "TERRAIN-NORTH-EAST-CORNER (%g, %g)" % (south + side, west + side),
        "TERRAIN-DATA-TYPE DEM",
        "DEM-FILENAME urban-ground.dem",
    ] + feature_lines + [
        "SUBNET N8-192.168.0.0 { 1 thru 2 }",
        "NODE-PLACEMENT FILE",
        "NODE-POSITION-FILE urban-geographic.nodes",
        "MOBILITY-GROUND-NODE YES",
    ]
    return ("\n".join(lines) + "\n").encode("ascii")


def main():
    origin = town_origin()
    files = {}
    files["town-cartesian.xml"] = town_file("cartesian", (0.0, 0.0), "cartesian", ["blocks", "streets"])
    files["town-geodetic.xml"] = town_file("geodetic", origin, "geodetic", ["blocks", "streets"])
    # One town over two files: ids refer across them, and both name the
    # same site at the same reference point.
    files["town-blocks.xml"] = town_file("cartesian", origin, "geodetic", ["blocks"])
    files["town-streets.xml"] = town_file("geodetic", origin, "geodetic", ["streets"])
    files["town-list.txt"] = b"town-blocks.xml\ntown-streets.xml\n"

    shp, shx = shapefile_bytes([shape_ring(origin, ring) for _, _, ring, _ in BUILDINGS])
    files["shape-buildings.shp"], files["shape-buildings.shx"] = shp, shx
    # Heights in metres; the bakery's 0 takes the configured default.
    heights = [0 if ident == "B08" else height for ident, _, _, height in BUILDINGS]
    files["shape-buildings.dbf"] = dbf_bytes([("HEIGHT", "N", 6, 0)], [[h] for h in heights])
    shp, shx = shapefile_bytes([shape_ring(origin, ring) for _, _, ring, _, _ in FOLIAGE])
    files["shape-foliage.shp"], files["shape-foliage.shx"] = shp, shx
    files["shape-foliage.dbf"] = dbf_bytes([("HEIGHT", "N", 6, 0), ("DENSITY", "N", 8, 3)],
                                           [[h, d] for _, _, _, h, d in FOLIAGE])

    files["urban-ground.dem"] = dem_bytes()
    files["urban-geographic.nodes"] = (
        "# node time (lat, lon, alt): north-west of the town, their subnet's icon clear of it too\n"
        "1 0 (34.08, -119.99, 0)\n2 0 (34.08, -119.97, 0)\n").encode("ascii")
    files["urban-cartesian.nodes"] = b"# node time (x, y, z): in the north-west corner, clear of the buildings\n" \
                                     b"1 0 (5, 395, 0)\n2 0 (15, 395, 0)\n"

    files["urban-xml.config"] = geographic_config(
        "urban-xml", "A town from one geodetic feature file, set onto a DEM.",
        ["TERRAIN-FEATURES-SOURCE FILE", "TERRAIN-FEATURES-FILENAME town-geodetic.xml"])
    files["urban-filelist.config"] = geographic_config(
        "urban-filelist", "A town from two feature files named by a list, set onto a DEM.",
        ["TERRAIN-FEATURES-SOURCE FILE", "TERRAIN-FEATURES-FILELIST town-list.txt"])
    files["urban-shapefile.config"] = geographic_config(
        "urban-shapefile", "Buildings and a grove from shapefiles, converted on loading, set onto a DEM.",
        ["TERRAIN-FEATURES-SOURCE SHAPEFILE",
         "SHAPEFILE-PATH[0] shape-buildings.shp",
         "SHAPEFILE-DEFAULT-SHAPE-TYPE[0] BUILDING",
         "SHAPEFILE-DEFAULT-MSMT-UNIT[0] METERS",
         "SHAPEFILE-DEFAULT-BLDG-HEIGHT[0] 10",
         "SHAPEFILE-DBF-FILE-MSMT-UNIT[0] METERS",
         "SHAPEFILE-DBF-BLDG-HEIGHT-TAG-NAME[0] HEIGHT",
         "SHAPEFILE-PATH[1] shape-foliage.shp",
         "SHAPEFILE-DEFAULT-SHAPE-TYPE[1] FOLIAGE",
         "SHAPEFILE-DEFAULT-FOLIAGE-HEIGHT[1] 8",
         "SHAPEFILE-DEFAULT-FOLIAGE-DENSITY[1] 0.2",
         "SHAPEFILE-DBF-FOLIAGE-HEIGHT-TAG-NAME[1] HEIGHT",
         "SHAPEFILE-DBF-FOLIAGE-DENSITY-TAG-NAME[1] DENSITY"])
    files["urban-cartesian.config"] = ("\n".join([
        "# A town from one local-metre feature file on a flat Cartesian terrain.",
        "EXPERIMENT-NAME urban-cartesian",
        "SIMULATION-TIME 60S",
        "SEED 1",
        "COORDINATE-SYSTEM CARTESIAN",
        "TERRAIN-DIMENSIONS (%g, %g)" % (TOWN_SIDE, TOWN_SIDE),
        "TERRAIN-FEATURES-SOURCE FILE",
        "TERRAIN-FEATURES-FILENAME town-cartesian.xml",
        "SUBNET N8-192.168.0.0 { 1 thru 2 }",
        "NODE-PLACEMENT FILE",
        "NODE-POSITION-FILE urban-cartesian.nodes",
    ]) + "\n").encode("ascii")

    os.makedirs(OUT, exist_ok=True)
    for name, data in sorted(files.items()):
        with open(os.path.join(OUT, name), "wb") as out:
            out.write(data)


if __name__ == "__main__":
    main()
