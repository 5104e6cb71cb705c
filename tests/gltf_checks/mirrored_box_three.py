#!/usr/bin/env python3
"""A closed box under a *NODE_TM that mirrors X, converted and drawn by
three.js single-sided, must look as the same box under the identity: whole,
and with its lit side out. three.js, as glTF asks, turns the front face of
a node whose determinant is negative; a mesh whose winding was left as the
file's world winding shows its back faces there (the far sides, dark).

    mirrored_box_three.py CONVERT NODE [CHROMIUM]

Exit code 0 when the pictures agree, 1 otherwise, 77 when there is no
browser.
"""

import json
import os
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import compare_shots as cs  # noqa: E402

RENDERER = os.path.join(HERE, "render_three.mjs")
BG = cs.DEFAULT_BACKGROUND
# Three sides of the box in view, the light from the eye.
CAMERA = {"eye": [3, 2.5, 4], "target": [0, 0, 0], "up": [0, 1, 0], "fov": 45, "near": 0.1, "far": 100}


def box_text(rows):
    """The box from -1 to 1, its faces counter-clockwise seen from outside
    in the file's world, under a *NODE_TM of the given rows."""
    corners = [(x, y, z) for z in (-1, 1) for y in (-1, 1) for x in (-1, 1)]
    quads = [(0, 1, 3, 2), (4, 5, 7, 6), (0, 1, 5, 4), (2, 3, 7, 6), (0, 2, 6, 4), (1, 3, 7, 5)]
    faces = []
    for quad in quads:
        p = [corners[i] for i in quad]
        u = [p[1][k] - p[0][k] for k in range(3)]
        v = [p[2][k] - p[0][k] for k in range(3)]
        n = [u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]]
        centre = [sum(c[k] for c in p) / 4 for k in range(3)]
        if sum(n[k] * centre[k] for k in range(3)) < 0:
            quad = tuple(reversed(quad))
        faces += [(quad[0], quad[1], quad[2]), (quad[0], quad[2], quad[3])]
    lines = ["*3DSMAX_ASCIIEXPORT\t200",
             "*MATERIAL_LIST {", "*MATERIAL_COUNT 1", "*MATERIAL 0 {", '*MATERIAL_NAME "paint"',
             "*MATERIAL_DIFFUSE 0.9 0.4 0.1", "}", "}",
             "*GEOMOBJECT {", '*NODE_NAME "box"', "*NODE_TM {", '*NODE_NAME "box"']
    lines += ["*TM_ROW%d %g %g %g" % ((r,) + tuple(row)) for r, row in enumerate(rows)]
    lines += ["}", "*MESH {", "*MESH_NUMVERTEX 8", "*MESH_NUMFACES 12", "*MESH_VERTEX_LIST {"]
    lines += ["*MESH_VERTEX %d %g %g %g" % ((i,) + c) for i, c in enumerate(corners)]
    lines += ["}", "*MESH_FACE_LIST {"]
    lines += ["*MESH_FACE %d: A: %d B: %d C: %d AB: 1 BC: 1 CA: 1 *MESH_SMOOTHING 0 *MESH_MTLID 0"
              % ((i,) + f) for i, f in enumerate(faces)]
    lines += ["}", "}", "*MATERIAL_REF 0", "}"]
    return "\n".join(lines) + "\n"


IDENTITY = [(1, 0, 0), (0, 1, 0), (0, 0, 1), (0, 0, 0)]
MIRRORED_X = [(-1, 0, 0), (0, 1, 0), (0, 0, 1), (0, 0, 0)]


def main(argv):
    if len(argv) not in (3, 4):
        print(__doc__, file=sys.stderr)
        return 2
    convert, node = argv[1], argv[2]
    chromium = argv[3] if len(argv) == 4 else "/usr/bin/chromium"
    if not os.path.exists(chromium):
        print("skipped: no browser at %s" % chromium)
        return 77
    pictures = {}
    with tempfile.TemporaryDirectory(prefix="tessaly-mirrored-") as folder:
        for name, rows in (("plain", IDENTITY), ("mirrored", MIRRORED_X)):
            ase = os.path.join(folder, name + ".ase")
            with open(ase, "w") as fh:
                fh.write(box_text(rows))
            subprocess.run([convert, ase], check=True, timeout=120)
            out = os.path.join(folder, name + ".png")
            proc = subprocess.run([node, RENDERER, "--camera", json.dumps(CAMERA), "--out", out,
                                   "--chromium", chromium, os.path.join(folder, name + ".glb")],
                                  capture_output=True, text=True, timeout=300)
            if proc.returncode != 0:
                print(proc.stdout + proc.stderr)
                return 1
            pictures[name] = cs.read_png(out)
    plain, mirrored = pictures["plain"], pictures["mirrored"]
    model = [i for i, v in enumerate(plain.pixels) if cs.is_model(v, BG)]
    covered = sum(1 for i in model if cs.is_model(mirrored.pixels[i], BG))
    lit = sum(1 for i in model if cs.is_lit(plain.pixels[i]))
    differing = sum(1 for i in model if not cs.near_colour(mirrored.pixels[i], cs.rgb(plain.pixels[i]), 6))
    print("box: %d pixels, %d lit; mirrored: %d of them covered, %d of another colour"
          % (len(model), lit, covered, differing))
    problems = []
    if len(model) < 10000 or lit < len(model) // 2:
        problems.append("the plain box is not drawn lit")
    if covered < len(model) * 0.995:
        problems.append("the mirrored box is not whole")
    if differing > len(model) * 0.01:
        problems.append("the mirrored box shows other colours than the plain one: its back faces")
    for p in problems:
        print("FAIL: " + p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
