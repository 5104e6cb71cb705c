#!/usr/bin/env python3
"""Each bundled model as file mode shows it and as three.js shows the GLB
that tessaly-convert writes of it, from the same view: the outlines and the
colours must match (compare_shots.py).

    e2e_three_compare.py VIEWER CONVERTER STARTING_VIEW NODE CHROMIUM MODEL...

Per model: file mode on a private Xvfb with --no-spin, photographed once
its frame is steady; the model converted to GLB; its starting view from
STARTING_VIEW (the viewer's own camera code, printed as JSON in glTF's
Y-up world); the GLB rendered by render_three.mjs with that camera and the
viewer's clear colour; the two pictures compared. Prints the figures per
model. Screenshots, renders and difference pictures go to
$TESSALY_E2E_SHOTS/three_compare/. Exit code 0, 1, or 77 when it cannot run
here (no X server, no browser).
"""

import json
import os
import subprocess
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "support", "python"))

import compare_shots as cs  # noqa: E402
from tessaly_testlib import viewer_harness as vh  # noqa: E402
from tessaly_testlib import xharness as xh  # noqa: E402
from tessaly_testlib.programs import run  # noqa: E402
from tessaly_testlib.xharness import check, log  # noqa: E402

RENDERER = os.path.join(HERE, "render_three.mjs")
# The viewer's clear colour, as OpenGL takes it and in bytes.
CLEAR = "0.5,0.7,0.8"


def test_models(viewer_path, converter, starting_view, node, chromium, *models):
    if not os.path.exists(chromium):
        raise xh.Unavailable("no browser at %s" % chromium)
    launcher = vh.Launcher(viewer_path)
    shots = launcher.shots("three_compare")
    failures = []
    with xh.temp_folder("three") as folder, xh.open_display() as display:
        for model in models:
            name = os.path.splitext(os.path.basename(model))[0]
            gl = vh.file_mode_shot(launcher, display, folder, model)
            shots.save(gl, name + "-file-mode")

            glb = os.path.join(folder, name + ".glb")
            run([converter, "-o", glb, model], "tessaly-convert " + model)
            camera = json.loads(run([starting_view, model], "the starting view of " + model))
            picture = os.path.join(folder, name + "-three.png")
            run([node, RENDERER, "--camera", json.dumps(camera), "--clear", CLEAR, "--out", picture,
                 "--chromium", chromium, glb], "render_three.mjs " + glb)
            three = cs.read_png(picture)
            if shots.folder:
                subprocess.run(["cp", picture, os.path.join(shots.folder, name + "-three.png")], check=True)

            result = cs.compare(gl, three, vh.BG)
            log("%s: %s" % (os.path.basename(model), cs.summary(result)))
            if shots.folder and "iou" in result:
                cs.write_diff(os.path.join(shots.folder, name + "-diff.png"), gl, three, vh.BG, result)
            failures += ["%s: %s" % (os.path.basename(model), p) for p in result["problems"]]
    check(not failures, "\n".join(failures))


if __name__ == "__main__":
    sys.exit(xh.run_on_paths(__doc__, test_models, sys.argv, 6))
