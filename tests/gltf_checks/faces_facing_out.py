#!/usr/bin/env python3
"""Counts the triangles of GLB files that show their back: those whose front
faces away from the normals of their corners. By glTF's rule the front is
the side from which a triangle is counter-clockwise in its mesh's own
frame; under a node whose world matrix mirrors (a negative determinant) it
is clockwise once placed, and viewers turn their front face for such nodes.
A triangle showing its back is culled by a viewer drawing one side, or lit
from behind. Smoothed normals can lean past a face on sharp edges, so a
few triangles of any model may count; under mirroring nodes none may.

    faces_facing_out.py [--convert TESSALY_CONVERT --out FOLDER] FILE...

FILE is a GLB, or with --convert an ASE file (or a folder of them), which is
converted into FOLDER first. Prints each file's count of triangles, of
those under a mirroring node, of those showing their back and of those
among them under a mirroring node. Exit code 0 when no triangle under a
mirroring node shows its back, 1 otherwise.
"""

import json
import math
import os
import struct
import subprocess
import sys


def read_glb(path):
    with open(path, "rb") as fh:
        data = fh.read()
    magic, _, length = struct.unpack_from("<III", data, 0)
    if magic != 0x46546C67:
        raise ValueError("%s: not a GLB" % path)
    offset, doc, binary = 12, None, b""
    while offset < length:
        chunk_length, kind = struct.unpack_from("<II", data, offset)
        chunk = data[offset + 8:offset + 8 + chunk_length]
        if kind == 0x4E4F534A:
            doc = json.loads(chunk)
        elif kind == 0x004E4942:
            binary = chunk
        offset += 8 + chunk_length
    return doc, binary


FORMATS = {5126: "f", 5125: "I", 5123: "H", 5121: "B"}
WIDTHS = {"SCALAR": 1, "VEC2": 2, "VEC3": 3, "VEC4": 4}


def values(doc, binary, index):
    accessor = doc["accessors"][index]
    view = doc["bufferViews"][accessor["bufferView"]]
    width = WIDTHS[accessor["type"]]
    code = FORMATS[accessor["componentType"]]
    start = view.get("byteOffset", 0) + accessor.get("byteOffset", 0)
    count = accessor["count"] * width
    flat = struct.unpack_from("<%d%s" % (count, code), binary, start)
    return [flat[i:i + width] for i in range(0, count, width)] if width > 1 else list(flat)


def local_matrix(node):
    """The node's matrix, 3 rows of 4."""
    if "matrix" in node:
        m = node["matrix"]
        return [[m[c * 4 + r] for c in range(4)] for r in range(3)]
    tx, ty, tz = node.get("translation", [0, 0, 0])
    x, y, z, w = node.get("rotation", [0, 0, 0, 1])
    sx, sy, sz = node.get("scale", [1, 1, 1])
    r = [[1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)],
         [2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)],
         [2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)]]
    s = [sx, sy, sz]
    return [[r[i][0] * s[0], r[i][1] * s[1], r[i][2] * s[2], [tx, ty, tz][i]] for i in range(3)]


def multiply(a, b):
    out = []
    for i in range(3):
        row = [sum(a[i][k] * b[k][j] for k in range(3)) for j in range(4)]
        row[3] += a[i][3]
        out.append(row)
    return out


def determinant(m):
    return (m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
            m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
            m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]))


def count(path):
    doc, binary = read_glb(path)
    nodes = doc.get("nodes", [])
    parent = {}
    for i, node in enumerate(nodes):
        for child in node.get("children", []):
            parent[child] = i

    def world(i):
        m = local_matrix(nodes[i])
        while i in parent:
            i = parent[i]
            m = multiply(local_matrix(nodes[i]), m)
        return m

    triangles = mirrored = back = mirrored_back = 0
    for i, node in enumerate(nodes):
        if "mesh" not in node:
            continue
        sign = 1 if determinant(world(i)) >= 0 else -1
        for primitive in doc["meshes"][node["mesh"]]["primitives"]:
            attributes = primitive["attributes"]
            if "NORMAL" not in attributes or "indices" not in primitive:
                continue
            positions = values(doc, binary, attributes["POSITION"])
            normals = values(doc, binary, attributes["NORMAL"])
            indices = values(doc, binary, primitive["indices"])
            for t in range(0, len(indices) - 2, 3):
                a, b, c = (positions[k] for k in indices[t:t + 3])
                u = [b[k] - a[k] for k in range(3)]
                v = [c[k] - a[k] for k in range(3)]
                g = [u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]]
                n = [sum(normals[k][j] for k in indices[t:t + 3]) for j in range(3)]
                dot = sum(g[j] * n[j] for j in range(3))
                triangles += 1
                mirrored += sign < 0
                if math.isfinite(dot) and dot < 0:
                    back += 1
                    mirrored_back += sign < 0
    return triangles, mirrored, back, mirrored_back


def main(argv):
    args = argv[1:]
    convert = out = None
    while args and args[0] in ("--convert", "--out"):
        if len(args) < 2:
            print(__doc__, file=sys.stderr)
            return 2
        if args[0] == "--convert":
            convert = args[1]
        else:
            out = args[1]
        args = args[2:]
    if not args or (convert is None) != (out is None):
        print(__doc__, file=sys.stderr)
        return 2
    files = args
    if convert:
        os.makedirs(out, exist_ok=True)
        subprocess.run([convert, "-o", out + "/"] + args, check=True, capture_output=True)
        files = sorted(os.path.join(root, name) for root, _, names in os.walk(out)
                       for name in names if name.endswith(".glb"))
    total = total_mirrored = 0
    for path in files:
        triangles, mirrored, back, mirrored_back = count(path)
        total += back
        total_mirrored += mirrored_back
        print("%s: %d triangles, %d under a mirroring node; %d showing their back, %d of them "
              "under a mirroring node" % (os.path.basename(path), triangles, mirrored, back,
                                          mirrored_back))
    print("%d triangles showing their back in %d files, %d of them under a mirroring node"
          % (total, len(files), total_mirrored))
    return 1 if total_mirrored else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
