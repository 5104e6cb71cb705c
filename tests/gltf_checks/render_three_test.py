#!/usr/bin/env python3
"""Tests the three.js renderer (render_three.mjs) in headless Chromium on
small glTF files written here: the camera puts a triangle where the
projection says, the light gives a surface facing it its own colour, a
texture shows, a .gltf's files beside it are served, the clear colour is
taken, and a request for anything but the local files fails the run.

    render_three_test.py NODE [CHROMIUM]

Exit code 0 when every case passed, 1 otherwise, 77 when there is no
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
sys.path.insert(0, os.path.join(HERE, "..", "support", "python"))

import compare_shots as cs  # noqa: E402
from tessaly_testlib import gltf_samples as gs  # noqa: E402
from tessaly_testlib.case_table import report, run_problems  # noqa: E402

RENDERER = os.path.join(HERE, "render_three.mjs")
BG = cs.DEFAULT_BACKGROUND

# The triangle (0,0,0), (1,0,0), (0,1,0) seen from 2 in front of the point
# (0.4, 0.4): a unit spans 300 / tan(30 degrees) / 2 = 259.8 pixels, so the
# right angle lies 0.4 units left of and below the middle.
FRONT = {"eye": [0.4, 0.4, 2], "target": [0.4, 0.4, 0], "up": [0, 1, 0], "fov": 60, "near": 0.1,
         "far": 100}
FRONT_BOX = (296, 144, 556, 404)  # left, top, right, bottom
# The same with +X up on the screen: +Y then points left.
TURNED = dict(FRONT, up=[1, 0, 0])
TURNED_BOX = (244, 144, 504, 404)


def to_display(c):
    return 12.92 * c if c <= 0.0031308 else 1.055 * c ** (1 / 2.4) - 0.055


# The plain triangle's base colour (linear) facing the light: lit by 0.8 +
# 0.2 it shows that colour, encoded; the specular term adds a little.
PLAIN_FACING = tuple(round(255 * to_display(c)) for c in (0.8, 0.2, 0.1))


def bbox(picture):
    xs, ys = [], []
    for i, v in enumerate(picture.pixels):
        if cs.is_model(v, BG):
            xs.append(i % picture.width)
            ys.append(i // picture.width)
    return (min(xs), min(ys), max(xs), max(ys)) if xs else None


def near_box(box, expected, slack=2):
    return box is not None and all(abs(a - b) <= slack for a, b in zip(box, expected))


def share(picture, test):
    fg = [cs.rgb(v) for v in picture.pixels if cs.is_model(v, BG)]
    return sum(1 for c in fg if test(c)) / len(fg) if fg else 0.0


def yellowish(c):
    return c[0] > 150 and c[1] > 150 and c[2] < 110


def bluish(c):
    return c[2] > 150 and c[0] < 110


def write_files(folder, files):
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as fh:
            fh.write(data)


def textured_gltf(image_uri="checker.png"):
    doc, buffer, image = gs.triangle()
    doc["buffers"][0]["uri"] = "model.bin"
    doc["images"][0]["uri"] = image_uri
    return {"model.gltf": json.dumps(doc).encode(), "model.bin": buffer, "checker.png": image}


# (name, files, model, camera, extra arguments, exit code, check of the
# picture (None: no picture is looked at), texts the output must hold)
CASES = [
    ("a textured GLB, front view", {"model.glb": gs.glb(*gs.triangle(embed_image=True)[:2])}, "model.glb",
     FRONT, [], 0, lambda p: (near_box(bbox(p), FRONT_BOX), "box %s, not %s" % (bbox(p), FRONT_BOX)),
     ["1 meshes, 1 triangles, 1 materials, 1 textures", "0 refused"]),
    ("the checker shows", {"model.glb": gs.glb(*gs.triangle(embed_image=True)[:2])}, "model.glb",
     FRONT, [], 0, lambda p: (share(p, yellowish) > 0.1 and share(p, bluish) > 0.1,
                              "%.2f yellow, %.2f blue" % (share(p, yellowish), share(p, bluish))), []),
    ("the camera's up", {"model.glb": gs.glb(*gs.triangle(embed_image=True)[:2])}, "model.glb",
     TURNED, [], 0, lambda p: (near_box(bbox(p), TURNED_BOX), "box %s, not %s" % (bbox(p), TURNED_BOX)), []),
    ("a plain surface facing the light shows its colour",
     {"plain.glb": gs.glb(*gs.triangle(texture=False)[:2])}, "plain.glb", FRONT, [], 0,
     lambda p: (cs.near_colour(p.pixels[330 * 800 + 340], PLAIN_FACING, 8),
                "%s, not about %s" % (cs.rgb(p.pixels[330 * 800 + 340]), PLAIN_FACING)),
     ["0 textures"]),
    ("the clear colour", {"plain.glb": gs.glb(*gs.triangle(texture=False)[:2])}, "plain.glb", FRONT,
     ["--clear", "0,0,0.2"], 0, lambda p: (p.pixels[0] == 0x000033, "corner %06x" % p.pixels[0]), []),
    ("a .gltf with its files beside it", textured_gltf(), "model.gltf", FRONT, [], 0,
     lambda p: (share(p, yellowish) > 0.1 and share(p, bluish) > 0.1, "no checker"),
     ["1 textures", "0 refused"]),
    ("an image from elsewhere is refused", textured_gltf("http://tessaly.invalid/checker.png"),
     "model.gltf", FRONT, [], 1, None, ["request outside", "http://tessaly.invalid/checker.png"]),
    ("no such model", {}, "none.glb", FRONT, [], 1, None, ["none.glb: no such file"]),
    ("a camera without near and far", {}, "none.glb", {"eye": [0, 0, 1], "target": [0, 0, 0], "up": [0, 1, 0],
                                                        "fov": 60}, [], 2, None, ['"near" and "far"']),
    ("a model that is not glTF", {"text.glb": b"*3DSMAX_ASCIIEXPORT\t200\n"}, "text.glb", FRONT, [], 1, None,
     ["text.glb:"]),
]


def main(argv):
    if len(argv) not in (2, 3):
        print(__doc__, file=sys.stderr)
        return 2
    node = argv[1]
    chromium = argv[2] if len(argv) == 3 else "/usr/bin/chromium"
    if not os.path.exists(chromium):
        print("skipped: no browser at %s" % chromium)
        return 77
    results = []
    for name, files, model, camera, extra, code, check, texts in CASES:
        with tempfile.TemporaryDirectory(prefix="tessaly-three-") as folder:
            write_files(folder, files)
            out = os.path.join(folder, "out.png")
            proc = subprocess.run([node, RENDERER, "--camera", json.dumps(camera), "--out", out,
                                   "--chromium", chromium] + extra + [os.path.join(folder, model)],
                                  capture_output=True, text=True, timeout=300)
            output = proc.stdout + proc.stderr
            problems = run_problems(proc.returncode, code, output, texts)
            if check and not problems:
                picture = cs.read_png(out)
                if (picture.width, picture.height) != (800, 600):
                    problems.append("picture of %dx%d" % (picture.width, picture.height))
                else:
                    ok, detail = check(picture)
                    if not ok:
                        problems.append(detail)
        results.append((name, problems, output))
    return report(results)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
