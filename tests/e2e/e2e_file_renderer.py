#!/usr/bin/env python3
"""End-to-end test of the file mode's renderer on an X display: the viewer
started on a folder of small models made here, stepped through with "]",
checked by screenshots while the models spin.

    e2e_file_renderer.py VIEWER

Checked, one model each: a cube with a checkerboard texture (found from a
Windows path written in another letter case) shows both checker colours,
and only its diffuse colour once "T" switches textures off; a cube with two
sub-materials shows both colours; a sphere in one smoothing group shows a
smooth gradient, the same sphere without groups shows facets, and so does
the smooth one after "S"; an object inside a group whose material has its
ambient colour equal to its red diffuse colour is drawn, and red; "W" draws
black edges; a texture that cannot be found is named on stderr. Like the
other end-to-end tests: a private Xvfb (TESSALY_E2E_DISPLAY=existing for
$DISPLAY), screenshots into $TESSALY_E2E_SHOTS/file_renderer/, exit code
0, 1, or 77 when it cannot run here.
"""

import math
import os
import re
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support", "python"))

from tessaly_testlib import ase_text as ase  # noqa: E402
from tessaly_testlib import images  # noqa: E402
from tessaly_testlib import viewer_harness as vh  # noqa: E402
from tessaly_testlib import xharness as xh  # noqa: E402
from tessaly_testlib.viewer_harness import BG, BG_TOLERANCE, wait_title  # noqa: E402
from tessaly_testlib.xharness import check, log  # noqa: E402

# The checker's two colours, in bytes.
CHECKER_A = (255, 255, 0)  # yellow
CHECKER_B = (0, 64, 255)   # blue


def tga_checkerboard(path, size=8, square=2):
    """An uncompressed 24-bit TGA file: squares of the two checker colours."""
    images.write_tga(path, size, size, lambda x, y: CHECKER_A if (x // square + y // square) % 2 == 0
                     else CHECKER_B)


def cube():
    """A cube of side 2 about the origin: 8 corners, 12 faces wound
    counter-clockwise seen from outside, in the order -Z, +Z, -Y, +X, +Y, -X."""
    verts = [(x, y, z) for z in (-1, 1) for y in (-1, 1) for x in (-1, 1)]
    quads = [(0, 2, 3, 1), (4, 5, 7, 6), (0, 1, 5, 4), (1, 3, 7, 5), (3, 2, 6, 7), (2, 0, 4, 6)]
    faces = []
    for a, b, c, d in quads:
        faces += [(a, b, c), (a, c, d)]
    return verts, faces


SQUARE_UVS = [(0, 0), (1, 0), (1, 1), (0, 1)]
SQUARE_TFACES = [(0, 1, 2), (0, 2, 3)] * 6


def cube_with_texture(bitmap):
    verts, faces = cube()
    return ase.scene_text([ase.Material("m0", (1, 1, 1), bitmap=bitmap)],
                          [ase.triangles("checker", verts, faces, "", uvs=SQUARE_UVS, tfaces=SQUARE_TFACES)])


def cube_with_sub_materials():
    verts, faces = cube()
    # Red on the X sides, top and bottom; green on the Y sides: whichever
    # way it turns, both show. MTLID 2 is 0 again (2 mod 2).
    mtlids = [2, 2, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0]
    subs = [ase.Material("red", (1, 0, 0)), ase.Material("green", (0, 1, 0))]
    return ase.scene_text([ase.Material("m0", (1, 1, 1), subs=subs)],
                          [ase.triangles("box", verts, faces, "1", mtlids=mtlids)])


def sphere(smoothing):
    """A low sphere of 16 slices and 8 stacks, grey-blue, in smoothing group
    1 or in none."""
    slices, stacks = 16, 8
    verts = [(0.0, 0.0, 1.0)]
    for i in range(1, stacks):
        theta = math.pi * i / stacks
        for j in range(slices):
            phi = 2 * math.pi * j / slices
            verts.append((math.sin(theta) * math.cos(phi), math.sin(theta) * math.sin(phi), math.cos(theta)))
    verts.append((0.0, 0.0, -1.0))
    ring = lambda i, j: 1 + (i - 1) * slices + j % slices
    bottom = len(verts) - 1
    faces = []
    for j in range(slices):
        faces.append((0, ring(1, j), ring(1, j + 1)))
        faces.append((bottom, ring(stacks - 1, j + 1), ring(stacks - 1, j)))
    for i in range(1, stacks - 1):
        for j in range(slices):
            faces.append((ring(i, j), ring(i + 1, j), ring(i + 1, j + 1)))
            faces.append((ring(i, j), ring(i + 1, j + 1), ring(i, j + 1)))
    return ase.scene_text([ase.Material("m0", (0.6, 0.7, 1.0))],
                          [ase.triangles("sphere", verts, faces, "1" if smoothing else "")])


def red_cube_in_group():
    verts, faces = cube()
    grouped = ase.triangles("grouped", verts, faces, "1", uvs=SQUARE_UVS, tfaces=SQUARE_TFACES)
    return ase.scene_text([ase.Material("m0", (1, 0, 0), ambient=(1, 0, 0), bitmap="maps\\nothere.tga")],
                          [ase.group("outer", [ase.group("inner", [grouped])])])


FILES = ["1_checker.ase", "2_sub_materials.ase", "3_smooth_sphere.ase", "4_faceted_sphere.ase",
         "5_grouped_red.ase"]


def colours(shot):
    return [(xh.rgb(v), n) for v, n in shot.foreground(BG, BG_TOLERANCE).items()]


def share(shot, test):
    """The fraction of the model's pixels whose colour passes `test`."""
    fg = colours(shot)
    total = sum(n for _, n in fg)
    return sum(n for c, n in fg if test(c)) / total if total else 0.0


def yellowish(c):
    return c[0] > 60 and c[1] > 60 and c[2] < 0.35 * min(c[0], c[1])


def bluish(c):
    return c[2] > 60 and c[0] < 0.25 * c[2] and c[1] < 0.5 * c[2]


def reddish(c):
    return c[0] > 40 and c[1] < 0.15 * c[0] and c[2] < 0.15 * c[0]


def greenish(c):
    return c[1] > 40 and c[0] < 0.15 * c[1] and c[2] < 0.15 * c[1]


def whitish(c):
    return min(c) > 40 and max(c) - min(c) < 0.1 * max(c) + 3


def distinct(shot):
    return len(shot.foreground(BG, BG_TOLERANCE))


def test_renderer(viewer_path):
    launcher = vh.Launcher(viewer_path)
    timeout = launcher.profile.frame
    shots = launcher.shots("file_renderer")
    with xh.temp_folder("renderer") as folder, xh.open_display() as display:
        scenes = os.path.join(folder, "scenes")
        os.makedirs(os.path.join(scenes, "Maps"))
        tga_checkerboard(os.path.join(scenes, "Maps", "checker.tga"))
        vh.write_files(scenes, {
            FILES[0]: cube_with_texture("C:\\3dsmax\\MAPS\\Checker.TGA"), FILES[1]: cube_with_sub_materials(),
            FILES[2]: sphere(True), FILES[3]: sphere(False), FILES[4]: red_cube_in_group()})
        with launcher.run(display, folder, [scenes], file_mode=True) as viewer:
            def wait_shot(what, test):
                return vh.wait_shot(display, viewer, what, test, timeout, interval=0.2)

            viewer.wait_window(launcher.profile.start)
            title = lambda k: re.escape("%s (%d/%d) - Tessaly" % (FILES[k - 1], k, len(FILES)))  # noqa: E731
            wait_title(viewer, title(1), timeout)
            display.point_at(viewer.window)

            # 1. The textured cube: both checker colours, then without
            # texture the diffuse white only.
            shot = wait_shot("both checker colours",
                             lambda s: share(s, yellowish) > 0.15 and share(s, bluish) > 0.15)
            shots.save(shot, "1-checker")
            log("checker: %.0f%% yellow, %.0f%% blue" % (100 * share(shot, yellowish), 100 * share(shot, bluish)))
            display.key("t")
            shot = wait_shot("the cube without its texture", lambda s: share(s, whitish) > 0.95)
            shots.save(shot, "1-checker-no-texture")
            display.key("t")
            wait_shot("the texture back", lambda s: share(s, bluish) > 0.15)
            # W: black edges over the faces.
            display.key("w")
            shot = wait_shot("black edges", lambda s: share(s, lambda c: max(c) < 20) > 0.002)
            shots.save(shot, "1-checker-wireframe")
            display.key("w")
            log("checker: T hides the texture, W draws the edges")

            # 2. Two sub-materials: red and green.
            display.key("bracketright")
            wait_title(viewer, title(2), timeout)
            shot = wait_shot("both sub-material colours",
                             lambda s: share(s, reddish) > 0.1 and share(s, greenish) > 0.1)
            shots.save(shot, "2-sub-materials")
            check(share(shot, lambda c: reddish(c) or greenish(c)) > 0.97,
                  "the box shows colours other than its two sub-materials'")
            log("sub-materials: %.0f%% red, %.0f%% green"
                % (100 * share(shot, reddish), 100 * share(shot, greenish)))

            # 3 and 4. The sphere: a gradient of many shades when smooth, a
            # few flat facets without groups or after S.
            display.key("bracketright")
            wait_title(viewer, title(3), timeout)
            time.sleep(1)
            smooth = display.screenshot(viewer.window)
            shots.save(smooth, "3-smooth-sphere")
            display.key("s")
            time.sleep(1)
            switched = display.screenshot(viewer.window)
            shots.save(switched, "3-smooth-sphere-after-s")
            display.key("s")
            display.key("bracketright")
            wait_title(viewer, title(4), timeout)
            time.sleep(1)
            faceted = display.screenshot(viewer.window)
            shots.save(faceted, "4-faceted-sphere")
            log("sphere: %d shades smooth, %d after S, %d without groups"
                % (distinct(smooth), distinct(switched), distinct(faceted)))
            # About 64 faces face the viewer: as many shades when flat; a
            # smooth sphere of this size shows hundreds.
            check(distinct(faceted) <= 90, "the sphere without groups is not faceted")
            check(distinct(switched) <= 90, "S does not switch smoothing off")
            check(distinct(smooth) >= 2 * max(distinct(faceted), 60), "the sphere in one group is not smooth")

            # 5. The object inside nested groups: drawn, and red although its
            # ambient colour is red too.
            display.key("bracketright")
            wait_title(viewer, title(5), timeout)
            wait_shot("the grouped red cube", lambda s: s.bbox(BG, BG_TOLERANCE) is not None)
            time.sleep(0.5)
            shot = display.screenshot(viewer.window)
            shots.save(shot, "5-grouped-red")
            check(share(shot, reddish) > 0.97, "the cube with ambient equal to diffuse red is not red")
            check(max(c[0] for c, _ in colours(shot)) > 150, "the red cube is dark")
            log("grouped cube: drawn, %.0f%% red" % (100 * share(shot, reddish)))

            err = viewer.stderr()
            check('texture "maps\\nothere.tga" not found' in err,
                  "stderr does not name the missing texture:\n" + err)
            check("checker" not in err.lower(), "the checker texture was reported:\n" + err)


if __name__ == "__main__":
    sys.exit(xh.run_on_paths(__doc__, test_renderer, sys.argv, 1, 1))
