"""The bundled models' parts as ASE objects: their normals, texture
coordinates and pivots, written with the shared ASE writer
(tests/support/python/tessaly_testlib/ase_text.py).

Vertices are written in world space, as exporters do; the node transform only
records the part's pivot. Every real number is written with four decimals, so
the same input always gives the same bytes.
"""

import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                                "tests", "support", "python"))

from tessaly_testlib import ase_text as ase  # noqa: E402
from tessaly_testlib.ase_text import cross, normalize, sub  # noqa: E402

# Faces meeting at a sharper angle than this keep a crease between them.
SMOOTH_ANGLE = 50.0


def material(name, diffuse, ambient_ratio=0.15, specular=(0.3, 0.3, 0.3), shine=0.25,
             shine_strength=0.1, bitmap=None):
    """One entry of the material list, with the fields an exporter writes.
    The ambient colour is a small fraction of the diffuse one: the viewer's
    light multiplies the ambient colour by three."""
    return ase.Material(name, diffuse, tuple(c * ambient_ratio for c in diffuse), specular, shine,
                        shine_strength, bitmap, exported=True)


class MeshPart:
    """One closed triangle mesh with one material.

    `faces` holds (a, b, c, edge_flags) with vertex indices counter-clockwise
    seen from outside and edge_flags a triple of 0/1 for AB, BC, CA (the
    diagonals of split quads are hidden edges). `smooth` selects smoothing
    group 1 with averaged vertex normals, or group 0 with faceted normals.
    """

    def __init__(self, name, material, vertices, faces, smooth=True):
        self.name = name
        self.material = material
        self.vertices = [tuple(v) for v in vertices]
        self.faces = list(faces)
        self.smooth = smooth

    def face_normal(self, face):
        a, b, c = (self.vertices[i] for i in face[:3])
        return normalize(cross(sub(b, a), sub(c, a)))


def _rounded(part):
    """The part with its vertices rounded to what the file will hold, so that
    the normals written are those of the triangles as read back."""
    verts = [tuple(float(ase.num(c)) for c in v) for v in part.vertices]
    return MeshPart(part.name, part.material, verts, part.faces, part.smooth)


def _corner_normals(part, face_normals):
    """The normal of each face corner. Smooth parts average, weighted by area,
    the normals of the faces around the corner's vertex that turn less than
    `SMOOTH_ANGLE` from the face itself, so creases such as the rim of an end
    cap stay sharp; faceted parts use the face normal."""
    if not part.smooth:
        return [(fn, fn, fn) for fn in face_normals]
    around = [[] for _ in part.vertices]
    weighted = []
    for i, face in enumerate(part.faces):
        a, b, c = (part.vertices[k] for k in face[:3])
        area = math.sqrt(sum(x * x for x in cross(sub(b, a), sub(c, a))))
        weighted.append(tuple(x * area for x in face_normals[i]))
        for k in face[:3]:
            around[k].append(i)
    limit = math.cos(math.radians(SMOOTH_ANGLE))
    out = []
    for i, face in enumerate(part.faces):
        fn = face_normals[i]
        corners = []
        for k in face[:3]:
            total = [0.0, 0.0, 0.0]
            for j in around[k]:
                other = face_normals[j]
                if fn[0] * other[0] + fn[1] * other[1] + fn[2] * other[2] >= limit:
                    for d in range(3):
                        total[d] += weighted[j][d]
            corners.append(normalize(total))
        out.append(tuple(corners))
    return out


def _uv(part):
    """Planar texture coordinates: the side view (Y, Z) fitted into 0..1."""
    ys = [v[1] for v in part.vertices]
    zs = [v[2] for v in part.vertices]
    y0, z0 = min(ys), min(zs)
    span = max(max(ys) - y0, max(zs) - z0, 1e-6)
    return [((v[1] - y0) / span, (v[2] - z0) / span, 0.0) for v in part.vertices]


def _geomobject(part, material_index):
    part = _rounded(part)
    xs, ys, zs = zip(*part.vertices)
    pivot = ((min(xs) + max(xs)) / 2, (min(ys) + max(ys)) / 2, (min(zs) + max(zs)) / 2)
    face_normals = [part.face_normal(f) for f in part.faces]
    corner_normals = _corner_normals(part, face_normals)
    smoothing = "1" if part.smooth else "0"
    faces = [ase.face_line(i, f[:3], f[3], smoothing, material_index) for i, f in enumerate(part.faces)]
    normals = [(fn, list(zip(f[:3], corners)))
               for f, fn, corners in zip(part.faces, face_normals, corner_normals)]
    mesh = ase.mesh(part.vertices, faces, tverts=_uv(part), tfaces=[f[:3] for f in part.faces],
                    normals=normals, cvertex=True)
    return ase.geomobject(part.name, mesh, material_index, tm=ase.node_tm(part.name, pivot))


def write_ase(path, scene_name, materials, parts):
    """Writes `parts` (MeshPart list) with `materials` (ase_text.Material
    list) to `path`. A part's material is looked up by identity in
    `materials`."""
    objects = []
    for part in parts:
        index = next(i for i, m in enumerate(materials) if m is part.material)
        objects.append(_geomobject(part, index))
    ase.write(path, ase.document(
        ase.header("AsciiExport Version  2.00 - generated by tools/gen_models.py"),
        ase.scene(scene_name, background=(0, 0, 0), ambient=(0, 0, 0)),
        ase.material_list(materials), *objects))
