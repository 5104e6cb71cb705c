#!/usr/bin/env python3
"""Writes a large ASE file of about the requested size, laid out the way the
common exporters write it: a scene block, a material list with texture maps,
then many geometric objects, each with a node transform and a mesh holding a
vertex list, a face list with tagged face lines, texture vertices and faces,
and face and vertex normals.

    tools/gen_large_ase.py SIZE OUT [--seed N]

SIZE is a byte count with an optional K, M or G suffix (powers of 1024), for
example 100M. The output is deterministic for a given size and seed. Objects
are regular grids of varying size (a few hundred to several thousand
vertices), so every face names vertices that exist.
"""

import argparse
import math
import os
import random
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                                "tests", "support", "python"))

from tessaly_testlib import ase_text as ase  # noqa: E402

MATERIAL_COUNT = 24


def parse_size(text):
    units = {"K": 1 << 10, "M": 1 << 20, "G": 1 << 30}
    text = text.strip().upper().rstrip("B")
    if text and text[-1] in units:
        return int(float(text[:-1]) * units[text[-1]])
    return int(text)


def header():
    return ase.document(ase.header("AsciiExport Version  2.00 - generated test scene"),
                        ase.scene("large_scene.max", background=(0, 0, 0),
                                  ambient=(0.0588, 0.0588, 0.0588)))


def materials(rng):
    listed = []
    for m in range(MATERIAL_COUNT):
        r, g, b = (rng.uniform(0.1, 0.9) for _ in range(3))
        listed.append(ase.Material("Material #%d" % (m + 1), (r, g, b), (r * 0.5, g * 0.5, b * 0.5),
                                   (0.9, 0.9, 0.9), rng.uniform(0.05, 0.5),
                                   bitmap="C:\\maps\\texture_%02d.tga" % m, map_name="Map #%d" % (m + 1),
                                   exported=True))
    return ase.document(ase.material_list(listed))


def geomobject(rng, number):
    """One object: a (cols x rows) grid bent over a random offset."""
    cols = rng.randint(6, 60)
    rows = rng.randint(6, 40)
    name = "Object%05d" % number
    offset = tuple(rng.uniform(-500.0, 500.0) for _ in range(3))
    ox, oy, oz = offset
    scale = rng.uniform(0.5, 20.0)
    material = rng.randrange(MATERIAL_COUNT)
    faces = []
    for r in range(rows - 1):
        for c in range(cols - 1):
            v = r * cols + c
            faces.append((v, v + 1, v + cols))
            faces.append((v + 1, v + cols + 1, v + cols))

    # Vertices on a wavy sheet, and their (approximate) normals.
    amp = rng.uniform(0.0, 0.3) * scale
    freq = rng.uniform(0.2, 1.5)
    pos = []
    nrm = []
    for r in range(rows):
        for c in range(cols):
            s = math.sin((c + r) * freq)
            pos.append((ox + c * scale, oy + r * scale, oz + amp * s))
            d = amp * freq * math.cos((c + r) * freq) / scale
            inv = 1.0 / math.sqrt(1.0 + 2.0 * d * d)
            nrm.append((-d * inv, -d * inv, inv))

    # Smoothing groups 1 to 4 and material numbers 0 to 2 in turn, the
    # diagonal of each quad hidden.
    face_lines = [ase.face_line(i, f, (1, 1, 0), str(1 + (i & 3)), i % 3) for i, f in enumerate(faces)]
    tverts = [(c / (cols - 1), r / (rows - 1), 0.0) for r in range(rows) for c in range(cols)]
    normals = [(nrm[f[0]], [(v, nrm[v]) for v in f]) for f in faces]
    mesh = ase.mesh(pos, face_lines, tverts=tverts, tfaces=faces, normals=normals, cvertex=True)
    return ase.document(ase.geomobject(name, mesh, material, tm=ase.node_tm(name, offset)))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("size", type=parse_size, help="approximate size, e.g. 10M, 100M, 500M")
    parser.add_argument("out", help="output file")
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()

    rng = random.Random(args.seed)
    written = 0
    objects = 0
    with open(args.out, "w", encoding="ascii", newline="\n") as f:
        for part in (header(), materials(rng)):
            f.write(part)
            written += len(part)
        while written < args.size:
            text = geomobject(rng, objects)
            f.write(text)
            written += len(text)
            objects += 1
    print("%s: %d bytes, %d objects" % (args.out, written, objects), file=sys.stderr)


if __name__ == "__main__":
    main()
