#!/usr/bin/env python3
"""Writes the default low-poly models as 3D Studio mesh files from the mesh
descriptions in tools/models/default_models.txt. Only the chunks the model
reader understands are written: main, version, editor with its mesh version,
materials (name, diffuse colour), objects with their mesh (vertices, faces,
face materials, texture coordinates). Run from the repository root."""

import math
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join("data", "gui", "icons", "3Dmodels")
MAX_TRIANGLES = 500


def chunk(ident, payload):
    return struct.pack("<HI", ident, 6 + len(payload)) + payload


def cstring(text):
    return text.encode("ascii") + b"\0"


def box(cx, cy, cz, sx, sy, sz):
    hx, hy, hz = sx / 2, sy / 2, sz / 2
    v = [(cx + x * hx, cy + y * hy, cz + z * hz) for x in (-1, 1) for y in (-1, 1) for z in (-1, 1)]
    # Corner index: x * 4 + y * 2 + z; faces wound counter-clockwise outside.
    quads = [(0, 1, 3, 2), (4, 6, 7, 5), (0, 4, 5, 1), (2, 3, 7, 6), (0, 2, 6, 4), (1, 5, 7, 3)]
    faces = []
    for a, b, c, d in quads:
        faces += [(a, b, c), (a, c, d)]
    return v, faces


def ring(cx, cy, z, r, n):
    return [(cx + r * math.cos(2 * math.pi * i / n), cy + r * math.sin(2 * math.pi * i / n), z) for i in range(n)]


def cylinder(cx, cy, cz, r, h, n):
    n = int(n)
    v = ring(cx, cy, cz, r, n) + ring(cx, cy, cz + h, r, n) + [(cx, cy, cz), (cx, cy, cz + h)]
    bottom, top = 2 * n, 2 * n + 1
    faces = []
    for i in range(n):
        j = (i + 1) % n
        faces += [(i, j, n + j), (i, n + j, n + i), (bottom, j, i), (top, n + i, n + j)]
    return v, faces


def cone(cx, cy, cz, r, h, n):
    n = int(n)
    v = ring(cx, cy, cz, r, n) + [(cx, cy, cz), (cx, cy, cz + h)]
    base, tip = n, n + 1
    faces = []
    for i in range(n):
        j = (i + 1) % n
        faces += [(i, j, tip), (base, j, i)]
    return v, faces


def sphere(cx, cy, cz, r, rings, n):
    rings, n = int(rings), int(n)
    v = [(cx, cy, cz - r)]
    for k in range(1, rings):
        phi = math.pi * k / rings - math.pi / 2
        v += ring(cx, cy, cz + r * math.sin(phi), r * math.cos(phi), n)
    v.append((cx, cy, cz + r))
    top = len(v) - 1
    faces = []
    for i in range(n):
        j = (i + 1) % n
        faces.append((0, 1 + j, 1 + i))
        last = 1 + (rings - 2) * n
        faces.append((top, last + i, last + j))
    for k in range(rings - 2):
        a, b = 1 + k * n, 1 + (k + 1) * n
        for i in range(n):
            j = (i + 1) % n
            faces += [(a + i, a + j, b + j), (a + i, b + j, b + i)]
    return v, faces


SHAPES = {"box": box, "cylinder": cylinder, "cone": cone, "sphere": sphere}


AXES = {"xy": (0, 1), "xz": (0, 2)}


def read_descriptions(path):
    materials, models, current = [], [], None
    with open(path, encoding="ascii") as source:
        for number, line in enumerate(source, 1):
            words = line.split("#", 1)[0].split()
            if not words:
                continue
            if words[0] == "material":
                materials.append((words[1], tuple(int(w) for w in words[2:5])))
            elif words[0] == "model":
                current = (words[1], [], {"axes": AXES["xy"]})
                models.append(current)
            elif words[0] == "mapping" and current and len(words) == 2 and words[1] in AXES:
                current[2]["axes"] = AXES[words[1]]
            elif words[0] in SHAPES and current:
                current[1].append((words[0], words[1], words[2], [float(w) for w in words[3:]]))
            else:
                sys.exit("%s:%d: cannot read %r" % (path, number, line.strip()))
    return materials, models


def object_chunk(name, material, vertices, faces, axes=(0, 1)):
    lo = [min(v[i] for v in vertices) for i in range(3)]
    hi = [max(v[i] for v in vertices) for i in range(3)]
    span = [max(hi[i] - lo[i], 1e-6) for i in range(3)]
    u, w = axes
    points = struct.pack("<H", len(vertices)) + b"".join(struct.pack("<3f", *v) for v in vertices)
    mapping = struct.pack("<H", len(vertices)) + b"".join(
        struct.pack("<2f", (v[u] - lo[u]) / span[u], (v[w] - lo[w]) / span[w]) for v in vertices)
    used = struct.pack("<H", len(faces)) + b"".join(struct.pack("<H", i) for i in range(len(faces)))
    face_list = struct.pack("<H", len(faces)) + b"".join(struct.pack("<4H", a, b, c, 0) for a, b, c in faces)
    face_list += chunk(0x4130, cstring(material) + used)
    mesh = chunk(0x4110, points) + chunk(0x4120, face_list) + chunk(0x4140, mapping)
    return chunk(0x4000, cstring(name) + chunk(0x4100, mesh))


def write_model(path, materials, parts, options):
    triangles = 0
    used = {material for _, _, material, _ in parts}
    editor = chunk(0x3D3E, struct.pack("<I", 3))
    for name, (r, g, b) in materials:
        if name in used:
            colour = chunk(0x0011, struct.pack("<3B", r, g, b))
            editor += chunk(0xAFFF, chunk(0xA000, cstring(name)) + chunk(0xA020, colour))
    # Shapes of one name make one object: the views leave out objects of a
    # far model of more than four, so a model is kept to a few objects
    # however many shapes it takes to build.
    objects = {}
    for shape, name, material, numbers in parts:
        object_material, vertices, faces = objects.setdefault(name, (material, [], []))
        if material != object_material:
            sys.exit("%s: %s is both %s and %s" % (path, name, object_material, material))
        shape_vertices, shape_faces = SHAPES[shape](*numbers)
        base = len(vertices)
        vertices += shape_vertices
        faces += [(a + base, b + base, c + base) for a, b, c in shape_faces]
    for name, (material, vertices, faces) in objects.items():
        triangles += len(faces)
        editor += object_chunk(name, material, vertices, faces, options["axes"])
    if triangles >= MAX_TRIANGLES:
        sys.exit("%s: %d triangles, the limit is %d" % (path, triangles, MAX_TRIANGLES))
    with open(path, "wb") as out:
        out.write(chunk(0x4D4D, chunk(0x0002, struct.pack("<I", 3)) + chunk(0x3D3D, editor)))
    return triangles


def main():
    materials, models = read_descriptions(os.path.join(HERE, "models", "default_models.txt"))
    os.makedirs(OUT, exist_ok=True)
    for file_name, parts, options in models:
        print("%-16s %4d triangles" % (file_name, write_model(os.path.join(OUT, file_name), materials, parts, options)))


if __name__ == "__main__":
    main()
