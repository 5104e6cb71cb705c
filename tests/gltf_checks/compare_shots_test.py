#!/usr/bin/env python3
"""Tests the picture comparer (compare_shots.py) on pictures drawn here: a
lit ball, whole or in two materials, textured or not, drawn once with
OpenGL's fixed-function light (computed on display values) and once with
three.js's (computed on linear values, then encoded, with a specular
rim). The same model under the two lights must pass; moved, scaled,
recoloured, a part in the wrong material or a texture left out must fail.
Also runs the command line on PNG files.

    compare_shots_test.py

Exit code 0 when every case passed, 1 otherwise.
"""

import math
import os
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "support", "python"))

import compare_shots as cs  # noqa: E402
from tessaly_testlib import images  # noqa: E402
from tessaly_testlib.case_table import report, run_problems  # noqa: E402

W, H = 240, 180
BG = cs.DEFAULT_BACKGROUND


def to_linear(c):
    return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4


def to_display(c):
    c = min(1.0, max(0.0, c))
    return 12.92 * c if c <= 0.0031308 else 1.055 * c ** (1 / 2.4) - 0.055


def gl_light(colour, n_dot_l):
    """File mode's light: 0.2 ambient (the ambient colour taken as a fifth
    of the diffuse one, as exporters write it) and 0.8 diffuse, on display
    values."""
    return tuple(0.2 * 0.2 * c + 0.8 * n_dot_l * c for c in colour)


def three_light(colour, n_dot_l):
    """three.js's: the same intensities on linear values, then encoded, with
    a little white from the specular term, most towards the rim (Fresnel).
    As in three.js, a surface facing the light shows nearly its own colour:
    three.js draws the linear colour (0.8, 0.2, 0.1) as (229, 124, 91)
    where its encoding is (231, 124, 89)."""
    white = 0.002 + 0.02 * (1 - n_dot_l) ** 5
    return tuple(to_display((0.2 + 0.8 * n_dot_l) * to_linear(c) * (1 - white) + white) for c in colour)


def checker(u, v):
    return (1.0, 1.0, 0.0) if (int(u * 8) + int(v * 8)) % 2 else (0.0, 0.25, 1.0)


def ball(light=gl_light, dx=0, dy=0, scale=1.0, material=lambda u, v: (0.30, 0.33, 0.21)):
    """A ball of radius 60 pixels (times scale) about the middle (moved by
    dx, dy), lit from the viewer; material(u, v) gives the colour at a
    point, u and v from 0 to 1 across the ball."""
    cx, cy, radius = W / 2 + dx, H / 2 + dy, 60 * scale
    pixels = []
    for y in range(H):
        for x in range(W):
            px, py = (x + 0.5 - cx) / radius, (y + 0.5 - cy) / radius
            d2 = px * px + py * py
            if d2 >= 1:
                pixels.append((BG[0] << 16) | (BG[1] << 8) | BG[2])
                continue
            colour = light(material((px + 1) / 2, (py + 1) / 2), math.sqrt(1 - d2))
            r, g, b = (min(255, int(round(255 * c))) for c in colour)
            pixels.append((r << 16) | (g << 8) | b)
    return cs.Picture(W, H, pixels)


def blurred(picture):
    """The picture with each model pixel averaged with its model
    neighbours: another texture filter."""
    out = list(picture.pixels)
    for y in range(1, H - 1):
        for x in range(1, W - 1):
            near = [picture.pixels[(y + j) * W + x + i] for j in (-1, 0, 1) for i in (-1, 0, 1)]
            near = [v for v in near if cs.is_model(v, BG)]
            if cs.is_model(picture.pixels[y * W + x], BG) and near:
                out[y * W + x] = sum((sum((v >> s) & 255 for v in near) // len(near)) << s
                                     for s in (16, 8, 0))
    return cs.Picture(W, H, out)


def two_materials(upper, lower, border=0.6):
    return lambda u, v: upper if v < border else lower


RED, GREEN, OLIVE, BLUE = (0.8, 0.1, 0.1), (0.1, 0.7, 0.15), (0.30, 0.33, 0.21), (0.16, 0.22, 0.60)
NEAR_BLACK = (0.10, 0.10, 0.11)
GLASS = (0.16, 0.22, 0.28)

# (name, picture A, picture B, passes?, the problem a failure must name)
CASES = [
    ("the same olive ball under both lights", lambda: ball(), lambda: ball(three_light), True, None),
    ("two materials under both lights", lambda: ball(material=two_materials(RED, GREEN)),
     lambda: ball(three_light, material=two_materials(RED, GREEN)), True, None),
    ("a near-black ball under both lights", lambda: ball(material=lambda u, v: NEAR_BLACK),
     lambda: ball(three_light, material=lambda u, v: NEAR_BLACK), True, None),
    ("a muted blue-grey ball under both lights", lambda: ball(material=lambda u, v: GLASS),
     lambda: ball(three_light, material=lambda u, v: GLASS), True, None),
    ("a texture filtered otherwise", lambda: ball(material=checker),
     lambda: blurred(ball(three_light, material=checker)), True, None),
    ("moved by 6 pixels", lambda: ball(), lambda: ball(three_light, dx=6), False, "outlines"),
    ("moved by 3 pixels up", lambda: ball(), lambda: ball(three_light, dy=-3), False, "outlines"),
    ("scaled by 0.95", lambda: ball(), lambda: ball(three_light, scale=0.95), False, "outlines"),
    ("recoloured olive to blue", lambda: ball(), lambda: ball(three_light, material=lambda u, v: BLUE),
     False, "colours"),
    ("a part in the wrong material", lambda: ball(material=two_materials(RED, GREEN)),
     lambda: ball(three_light, material=lambda u, v: RED), False, "colours differ in places"),
    ("a small part in the wrong material", lambda: ball(material=two_materials(RED, GREEN, 0.85)),
     lambda: ball(three_light, material=lambda u, v: RED), False, "colours differ in places"),
    ("the texture left out", lambda: ball(material=checker),
     lambda: ball(three_light, material=lambda u, v: (1.0, 1.0, 1.0)), False, "colours"),
    ("sizes differ", lambda: ball(), lambda: cs.Picture(W, H - 1, ball().pixels[:W * (H - 1)]), False, "sizes"),
    ("nothing drawn", lambda: cs.Picture(W, H, [0x80B3CC] * (W * H)),
     lambda: cs.Picture(W, H, [0x80B3CC] * (W * H)), False, "background"),
]


def write_png(path, picture):
    rows = [[cs.rgb(v) for v in picture.pixels[y * W:(y + 1) * W]] for y in range(picture.height)]
    with open(path, "wb") as fh:
        fh.write(images.png(picture.width, picture.height, rows))


def command_line_cases(folder):
    """The command line on PNG files: (name, problems, output)."""
    a, b, moved, diff = (os.path.join(folder, n) for n in ("a.png", "b.png", "moved.png", "diff.png"))
    write_png(a, ball())
    write_png(b, ball(three_light))
    write_png(moved, ball(three_light, dx=8))
    cases = [
        ("command line: a match", [a, b, "--diff", diff], 0, ["IoU 1.000"]),
        ("command line: a mismatch", [a, moved], 1, ["FAILED: the outlines differ"]),
        ("command line: a missing file", [a, os.path.join(folder, "none.png")], 2, ["cannot be read"]),
        ("command line: a bad option", [a, b, "--background", "1,2"], 2, ["R,G,B expected"]),
    ]
    results = []
    for name, args, code, texts in cases:
        p = subprocess.run([sys.executable, os.path.join(HERE, "compare_shots.py")] + args,
                           capture_output=True, text=True, timeout=300)
        output = p.stdout + p.stderr
        results.append((name, run_problems(p.returncode, code, output, texts), output))
    if not os.path.isfile(diff):
        results.append(("command line: the difference picture", ["no %s" % diff], ""))
    return results


def main():
    results = []
    for name, make_a, make_b, passes, problem in CASES:
        result = cs.compare(make_a(), make_b())
        problems = []
        if result["passed"] != passes:
            problems.append("passed" if result["passed"] else "failed")
        if not passes and problem and not any(problem in p for p in result["problems"]):
            problems.append("no problem naming %r among %s" % (problem, result["problems"]))
        results.append((name, problems, cs.summary(result)))
    with tempfile.TemporaryDirectory(prefix="tessaly-compare-") as folder:
        results += command_line_cases(folder)
    return report(results)


if __name__ == "__main__":
    sys.exit(main())
