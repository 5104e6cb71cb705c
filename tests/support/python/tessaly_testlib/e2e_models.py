"""Small ASE files for the viewer's end-to-end tests.

Each test model is an n-sided pyramid with one face normal per face and one
material whose colours tell the models apart on screen. Most stand upright on
the model's Z axis (which the viewer shows pointing up), taller than wide;
model 2 lies along +X from the origin, an arm that the spin swings from one
side of the window to the other.
"""

import math
import os

from . import ase_text as ase

BACKGROUND = (128, 179, 204)  # the clear colour 0.5, 0.7, 0.8 in bytes

# The light's ambient term is 3.0 and the light model adds its default 0.2, so a
# face shows 3.2 x ambient plus 0.5 x diffuse x (cosine of the normal against
# the view axis); the specular colour is black, so nothing else adds to it.
AMBIENT_GAIN = 3.2
DIFFUSE_GAIN = 0.5

UPRIGHT = dict(base=-3.0, apex=3.0, radius=1.5, lying=False)
ARM = dict(base=0.0, apex=5.0, radius=0.5, lying=True)

# Per model: (sides, shape, diffuse, ambient). Model 1's ambient is blue while
# its diffuse is red, so a frame shows whether both colours reached the
# material.
TEST_MODELS = [
    (4, UPRIGHT, (1.0, 0.0, 0.0), (0.0, 0.0, 0.15)),
    (4, ARM, (0.0, 1.0, 0.0), (0.0, 0.1, 0.0)),
    (5, UPRIGHT, (0.0, 0.0, 1.0), (0.0, 0.0, 0.1)),
    (6, UPRIGHT, (1.0, 1.0, 0.0), (0.1, 0.1, 0.0)),
    (7, UPRIGHT, (1.0, 0.0, 1.0), (0.1, 0.0, 0.1)),
    (8, UPRIGHT, (0.0, 1.0, 1.0), (0.0, 0.1, 0.1)),
]

MODEL_FILES = ["AH64.ASE", "A10.ASE", "MIG21.ASE", "F16.ASE", "F117A.ASE", "F22.ASE"]

# The file mode's light: a global ambient of 0.2 and a white light of 0.8
# from the viewer; the test models have no specular colour.
FILE_MODE_AMBIENT_GAIN = 0.2
FILE_MODE_DIFFUSE_GAIN = 0.8


def shade_range(number, file_mode=False):
    """The colours, in bytes, of a face of model `number` (1-based) seen
    edge-on and seen face-on, in the default view or in the file mode, whose
    light differs: every pixel of the model lies between them."""
    _, _, diffuse, ambient = TEST_MODELS[number - 1]
    ambient_gain, diffuse_gain = ((FILE_MODE_AMBIENT_GAIN, FILE_MODE_DIFFUSE_GAIN) if file_mode
                                  else (AMBIENT_GAIN, DIFFUSE_GAIN))
    dark = tuple(ambient_gain * a * 255 for a in ambient)
    bright = tuple(min(255.0, d + diffuse_gain * c * 255) for d, c in zip(dark, diffuse))
    return dark, bright


def pyramid(number):
    """Test model `number` as an ASE text, named "pyramid<number>"."""
    sides, shape, diffuse, ambient = TEST_MODELS[number - 1]
    return pyramid_ase(sides, shape, diffuse, ambient, "pyramid%d" % number)


def pyramid_ase(sides, shape, diffuse, ambient, name="pyramid"):
    """The text of an ASE file holding one pyramid: counter-clockwise front
    faces seen from outside, a fan for the base. A lying pyramid is the
    upright one turned 90 degrees about Y, its apex on +X."""
    verts = [(0.0, 0.0, shape["apex"])]
    for k in range(sides):
        angle = 2 * math.pi * k / sides + 0.3
        verts.append((shape["radius"] * math.cos(angle), shape["radius"] * math.sin(angle), shape["base"]))
    faces = []
    for k in range(sides):
        faces.append((0, 1 + k, 1 + (k + 1) % sides))
    for k in range(1, sides - 1):
        faces.append((1, 1 + k + 1, 1 + k))
    normals = [ase.face_normal(verts[a], verts[b], verts[c]) for a, b, c in faces]
    if shape["lying"]:
        turn = lambda p: (p[2], p[1], -p[0])
        verts, normals = [turn(v) for v in verts], [turn(n) for n in normals]
    mesh = ase.mesh(verts, ase.mesh_faces(faces), normals=[(n, ()) for n in normals])
    return ase.document(ase.header("Tessaly end-to-end test model"),
                        ase.scene("%s.max" % name, speed=None),
                        ase.material_list([ase.Material(name, diffuse, ambient)]),
                        ase.geomobject(name, mesh))


def write_test_models(folder, skip=(), replace=None):
    """Writes the six test models into `folder`, leaving out the file names in
    `skip` and writing the texts of `replace` (file name -> text) instead of
    the pyramids."""
    replace = replace or {}
    for (sides, shape, diffuse, ambient), name in zip(TEST_MODELS, MODEL_FILES):
        if name in skip:
            continue
        text = replace.get(name) or pyramid_ase(sides, shape, diffuse, ambient, name.split(".")[0].lower())
        with open(os.path.join(folder, name), "w", newline="\n") as fh:
            fh.write(text)
