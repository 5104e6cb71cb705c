"""Writes ASE (ASCII Scene Export) text: the one writer behind the bundled
models, the large benchmark files and the tests' small scenes.

Each function returns a list of lines without line ends, indented for the
top level; `block` nests them. `document` joins them into a file's text. The
layout is an exporter's: tabs between numbers, four decimals, face lines with
their edge flags, smoothing group and material number.
"""

import math


def num(value):
    """A real number with four decimals; negative zero is written as zero."""
    text = "%.4f" % value
    return "0.0000" if text == "-0.0000" else text


def nums(values, sep="\t"):
    return sep.join(num(v) for v in values)


def quoted(text):
    return '"%s"' % text


def block(head, body):
    """`head {`, the body's lines one tab deeper, `}`."""
    return [head + " {"] + ["\t" + line for line in body] + ["}"]


def document(*parts):
    """The text of a file: the parts' lines, each ended by a newline."""
    return "".join(line + "\n" for part in parts for line in part)


def write(path, text):
    with open(path, "w", encoding="ascii", newline="\n") as fh:
        fh.write(text)


# --- The header and the scene ------------------------------------------------

def header(comment=None):
    lines = ["*3DSMAX_ASCIIEXPORT\t200"]
    if comment is not None:
        lines.append("*COMMENT %s" % quoted(comment))
    return lines


def scene(filename=None, first=0, last=100, speed=30, ticks=160, background=None, ambient=None):
    body = [] if filename is None else ["*SCENE_FILENAME %s" % quoted(filename)]
    body += ["*SCENE_FIRSTFRAME %d" % first, "*SCENE_LASTFRAME %d" % last]
    if speed is not None:
        body += ["*SCENE_FRAMESPEED %d" % speed, "*SCENE_TICKSPERFRAME %d" % ticks]
    if background is not None:
        body.append("*SCENE_BACKGROUND_STATIC %s" % nums(background))
    if ambient is not None:
        body.append("*SCENE_AMBIENT_STATIC %s" % nums(ambient))
    return block("*SCENE", body)


# --- Materials ---------------------------------------------------------------

class Material:
    """One material. `exported` writes the fixed fields an exporter adds
    (shine strength, transparency, shading and so on) and a diffuse
    map with all its placement fields; without it only the colours, the shine
    and, for a bitmap, its class, path and offsets are written. `subs` are
    further Materials written as its sub-materials."""

    def __init__(self, name, diffuse, ambient=None, specular=(0.0, 0.0, 0.0), shine=0.0,
                 shine_strength=0.1, bitmap=None, map_name=None, subs=(), exported=False):
        self.name = name
        self.diffuse = tuple(diffuse)
        self.ambient = tuple(ambient if ambient is not None else diffuse)
        self.specular = tuple(specular)
        self.shine = shine
        self.shine_strength = shine_strength
        self.bitmap = bitmap
        self.map_name = map_name
        self.subs = list(subs)
        self.exported = exported


def _diffuse_map(m):
    if not m.exported:
        return block("*MAP_DIFFUSE", ['*MAP_CLASS "Bitmap"', "*BITMAP %s" % quoted(m.bitmap),
                                      "*UVW_U_OFFSET 0.0000", "*UVW_V_OFFSET 0.0000"])
    return block("*MAP_DIFFUSE", [
        "*MAP_NAME %s" % quoted(m.map_name or m.name + "Map"), '*MAP_CLASS "Bitmap"',
        "*MAP_SUBNO 1", "*MAP_AMOUNT 1.0000", "*BITMAP %s" % quoted(m.bitmap), "*MAP_TYPE Screen",
        "*UVW_U_OFFSET 0.0000", "*UVW_V_OFFSET 0.0000", "*UVW_U_TILING 1.0000",
        "*UVW_V_TILING 1.0000", "*UVW_ANGLE 0.0000", "*UVW_BLUR 1.0000",
        "*UVW_BLUR_OFFSET 0.0000", "*UVW_NOUSE_AMT 1.0000", "*UVW_NOISE_SIZE 1.0000",
        "*UVW_NOISE_LEVEL 1", "*UVW_NOISE_PHASE 0.0000", "*BITMAP_FILTER Pyramidal"])


def _material_body(m):
    body = ["*MATERIAL_NAME %s" % quoted(m.name), '*MATERIAL_CLASS "Standard"']
    body += ["*MATERIAL_AMBIENT %s" % nums(m.ambient), "*MATERIAL_DIFFUSE %s" % nums(m.diffuse),
             "*MATERIAL_SPECULAR %s" % nums(m.specular), "*MATERIAL_SHINE %s" % num(m.shine)]
    if m.exported:
        body += ["*MATERIAL_SHINESTRENGTH %s" % num(m.shine_strength),
                 "*MATERIAL_TRANSPARENCY 0.0000", "*MATERIAL_WIRESIZE 1.0000",
                 "*MATERIAL_SHADING Blinn", "*MATERIAL_XP_FALLOFF 0.0000",
                 "*MATERIAL_SELFILLUM 0.0000", "*MATERIAL_FALLOFF In", "*MATERIAL_XP_TYPE Filter"]
    if m.bitmap:
        body += _diffuse_map(m)
    if m.subs:
        body.append("*NUMSUBMTLS %d" % len(m.subs))
        for k, sub in enumerate(m.subs):
            body += block("*SUBMATERIAL %d" % k, _material_body(sub))
    return body


def material_list(materials):
    body = ["*MATERIAL_COUNT %d" % len(materials)]
    for i, m in enumerate(materials):
        body += block("*MATERIAL %d" % i, _material_body(m))
    return block("*MATERIAL_LIST", body)


# --- Objects -----------------------------------------------------------------

def node_tm(name, position=(0.0, 0.0, 0.0), rotation_axis=(0.0, 0.0, 0.0), inherit=True):
    """An unrotated, unscaled node transform at `position`."""
    body = ["*NODE_NAME %s" % quoted(name)]
    if inherit:
        body += ["*INHERIT_POS 0 0 0", "*INHERIT_ROT 0 0 0", "*INHERIT_SCL 0 0 0"]
    body += ["*TM_ROW0 1.0000\t0.0000\t0.0000", "*TM_ROW1 0.0000\t1.0000\t0.0000",
             "*TM_ROW2 0.0000\t0.0000\t1.0000", "*TM_ROW3 %s" % nums(position),
             "*TM_POS %s" % nums(position), "*TM_ROTAXIS %s" % nums(rotation_axis),
             "*TM_ROTANGLE 0.0000", "*TM_SCALE 1.0000\t1.0000\t1.0000",
             "*TM_SCALEAXIS 0.0000\t0.0000\t0.0000", "*TM_SCALEAXISANG 0.0000"]
    return block("*NODE_TM", body)


def face_line(index, face, edges=(1, 1, 1), smoothing="1", mtlid=0):
    """One *MESH_FACE line; `smoothing` is the text after *MESH_SMOOTHING
    (empty for none)."""
    a, b, c = face
    return ("*MESH_FACE %4d:    A: %4d B: %4d C: %4d AB: %4d BC: %4d CA: %4d"
            "\t *MESH_SMOOTHING %s \t*MESH_MTLID %d" % (index, a, b, c, edges[0], edges[1], edges[2],
                                                       smoothing, mtlid))


def mesh(vertices, faces, tverts=None, tfaces=None, normals=None, timevalue=True, cvertex=False):
    """A *MESH block. `faces` are face_line texts (see mesh_faces); `tverts`
    are (u, v, w); `normals` are (face normal, ((vertex, normal) x 3)) per
    face."""
    body = ["*TIMEVALUE 0"] if timevalue else []
    body += ["*MESH_NUMVERTEX %d" % len(vertices), "*MESH_NUMFACES %d" % len(faces)]
    body += block("*MESH_VERTEX_LIST",
                  ["*MESH_VERTEX %4d\t%s" % (i, nums(v)) for i, v in enumerate(vertices)])
    body += block("*MESH_FACE_LIST", faces)
    if tverts is not None:
        body.append("*MESH_NUMTVERTEX %d" % len(tverts))
        body += block("*MESH_TVERTLIST", ["*MESH_TVERT %d\t%s" % (i, nums(t)) for i, t in enumerate(tverts)])
        body.append("*MESH_NUMTVFACES %d" % len(tfaces))
        body += block("*MESH_TFACELIST", ["*MESH_TFACE %d\t%d\t%d\t%d" % (i, a, b, c)
                                          for i, (a, b, c) in enumerate(tfaces)])
    if cvertex:
        body.append("*MESH_NUMCVERTEX 0")
    if normals is not None:
        lines = []
        for i, (face_normal, corners) in enumerate(normals):
            lines.append("*MESH_FACENORMAL %d\t%s" % (i, nums(face_normal)))
            lines += ["\t*MESH_VERTEXNORMAL %d\t%s" % (k, nums(n)) for k, n in corners]
        body += block("*MESH_NORMALS", lines)
    return block("*MESH", body)


def mesh_faces(faces, edges=(1, 1, 1), smoothing="1", mtlids=None):
    """Face lines for (a, b, c) triangles with the same edge flags and
    smoothing, and per face material numbers (0 for all by default)."""
    return [face_line(i, f, edges, smoothing, mtlids[i] if mtlids else 0) for i, f in enumerate(faces)]


def geomobject(name, mesh_lines, material_ref=0, tm=None, props=True, after_mesh=()):
    """A *GEOMOBJECT: its name, its node transform (lines of node_tm, or
    none), the mesh, `after_mesh` (a *TM_ANIMATION, say), the shadow and
    motion-blur properties an exporter writes, its material."""
    body = ["*NODE_NAME %s" % quoted(name)] + list(tm or []) + mesh_lines + list(after_mesh)
    if props:
        body += ["*PROP_MOTIONBLUR 0", "*PROP_CASTSHADOW 1", "*PROP_RECVSHADOW 1"]
    body.append("*MATERIAL_REF %d" % material_ref)
    return block("*GEOMOBJECT", body)


def group(name, objects):
    """A *GROUP holding the objects' lines."""
    return block("*GROUP %s" % quoted(name), [line for o in objects for line in o])


# --- Geometry ----------------------------------------------------------------

def sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def normalize(v):
    length = math.sqrt(dot(v, v))
    if length == 0.0:
        return (0.0, 0.0, 0.0)
    return (v[0] / length, v[1] / length, v[2] / length)


def face_normal(a, b, c):
    """The unit normal of triangle abc, counter-clockwise seen from its front."""
    return normalize(cross(sub(b, a), sub(c, a)))


# --- Small scenes --------------------------------------------------------------

def triangles(name, verts, faces, smoothing="1", mtlids=None, uvs=None, tfaces=None, material_ref=0,
              tm=None, after_mesh=()):
    """A *GEOMOBJECT of (a, b, c) faces, every edge visible, in one
    smoothing group ("" for none), with per face material numbers and
    texture coordinates (u, v) when given."""
    tverts = [(u, v, 0.0) for u, v in uvs] if uvs else None
    mesh_lines = mesh(verts, mesh_faces(faces, smoothing=smoothing, mtlids=mtlids), tverts=tverts,
                      tfaces=tfaces)
    return geomobject(name, mesh_lines, material_ref, tm=tm, props=False, after_mesh=after_mesh)


def scene_text(materials, objects, scene_lines=()):
    """A whole file: the header, the scene block if given, the materials
    and the objects (lists of lines)."""
    return document(header(), list(scene_lines), material_list(materials), *objects)
