#!/usr/bin/env python3
"""Tessaly's page (out/tessaly-web/, opened from file://) in headless
Chromium, against the native programs on the same files.

    web_page_test.py ROOT VIEWER CONVERTER DUMP NODE CHROMIUM CORPUS MODEL...

Builds the page (scripts/build-web.sh, which does nothing when it is up to
date), then drops each case's files on it through its own drop handler
(page_driver.mjs) and checks, per case of the table below:
- the page's title is the title file mode shows for the file (less the
  frame an animated file is playing), and its
  panel names the file and its place in the ring ("k/n");
- the warnings and errors it lists are the lines `tessaly-dump --recover`
  prints for the file;
- its picture matches file mode's screenshot of the file (--no-spin, the
  same starting view; compare_shots.py: outlines and colours), where there
  is anything to draw;
- the GLB it downloads is byte for byte tessaly-convert's output;
- an animated GLB plays (two pictures apart differ, its time runs), and the
  page finds as many animations as the GLB carries;
then the keys ([ and ] around the ring, T, S and W change the picture,
Home gives the starting picture back after a drag, Space pauses); that
without WebGL the page says so and still saves the GLB; and that every
request the page made stayed inside its own folder.

Pictures and their differences go to $TESSALY_E2E_SHOTS/web/. Exit code 0,
1, or 77 when it cannot run here (no emscripten, no browser, no X server).
"""

import json
import os
import re
import shutil
import struct
import subprocess
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "gltf_checks"))
sys.path.insert(0, os.path.join(HERE, "..", "support", "python"))

import compare_shots as cs  # noqa: E402
from tessaly_testlib import images, programs  # noqa: E402
from tessaly_testlib import viewer_harness as vh  # noqa: E402
from tessaly_testlib import xharness as xh  # noqa: E402
from tessaly_testlib.xharness import check, log  # noqa: E402

DRIVER = os.path.join(HERE, "page_driver.mjs")
# Seconds any one program may take: building the page, or a browser on a
# busy machine.
LONG = 1800
TEXTURED = "06_assimp_uvtransform_rot72_mirror.ase"
ANIMATED = "03_assimp_anim2.ase"
BROKEN = "35_trenchbroom_player_missing_brace.ase"
# The switches and a file each changes the picture of: (key, the page's
# state it switches, the file).
KEYS = [("S", "smoothing", "F16.ASE"), ("W", "wireframe", "F16.ASE"),
        ("T", "textures", TEXTURED)]


def cases(root, folder, corpus, models):
    """The table: (label, the drops (each a list of files dropped
    together), the model shown, what is checked). Each case's files lie in a
    folder of their own, as the viewer and the converter see them."""
    table = [(os.path.splitext(os.path.basename(m))[0], [[m]], m, "picture") for m in models]
    # A corpus file with its texture: the image its *BITMAP names (a
    # coloured checker written here; the search finds it by its name beside
    # the model), dropped after the model, which is then read again.
    textured = os.path.join(folder, "textured")
    os.makedirs(textured)
    shutil.copy(os.path.join(corpus, TEXTURED), textured)
    image = os.path.join(textured, "UVTransformTestImg.png")
    images.write_png(image, 64, 64, lambda x, y: (220, 40, 30) if (x // 8 + y // 8) % 2 else (40, 60, 200))
    table.append(("textured", [[os.path.join(textured, TEXTURED)], [image]], os.path.join(textured, TEXTURED),
                  "picture"))
    table.append(("animated", [[os.path.join(corpus, ANIMATED)]], os.path.join(corpus, ANIMATED), "animation"))
    # A generated file of a few megabytes: many objects and numbers of
    # every form, so that the browser build's number reading (fast_float)
    # meets what the native one reads.
    generated = os.path.join(folder, "generated", "generated_2M.ase")
    os.makedirs(os.path.dirname(generated))
    subprocess.run([sys.executable, os.path.join(root, "tools", "gen_large_ase.py"), "2M", generated, "--seed", "7"],
                   check=True, capture_output=True)
    table.append(("generated", [[generated]], generated, "bytes"))
    # Broken files, read as file mode reads them: a real one (a block left
    # open, mended with a warning) and one cut off in its first vertex, so
    # that nothing is left to draw (the title names why).
    table.append(("broken", [[os.path.join(corpus, BROKEN)]], os.path.join(corpus, BROKEN), "broken"))
    cut = os.path.join(folder, "cut", "cut_off.ase")
    os.makedirs(os.path.dirname(cut))
    with open(cut, "w", newline="\n") as fh:
        fh.write("*3DSMAX_ASCIIEXPORT\t200\n*GEOMOBJECT {\n\t*MESH {\n\t\t*MESH_NUMVERTEX 3\n"
                 "\t\t*MESH_VERTEX_LIST {\n\t\t\t*MESH_VERTEX 0 0 0 x\n")
    table.append(("cut", [[cut]], cut, "broken"))
    return table


def dump_lines(dump, model):
    """The lines `tessaly-dump --recover` prints for the file, named by its
    file name as the page names a dropped file."""
    proc = programs.run([dump, "--recover", os.path.basename(model)], timeout=LONG, cwd=os.path.dirname(model))
    return [line for line in proc.stderr.splitlines() if line]


def converted(converter, model, folder):
    out = os.path.join(folder, os.path.splitext(os.path.basename(model))[0] + ".glb")
    proc = programs.run([converter, "-o", out, model], timeout=LONG)
    return out if proc.returncode == 0 and os.path.exists(out) else None


def glb_animations(path):
    """How many animations a GLB's JSON lists."""
    with open(path, "rb") as fh:
        data = fh.read()
    length = struct.unpack_from("<I", data, 12)[0]
    return len(json.loads(data[20:20 + length]).get("animations", []))


def file_mode_title(launcher, display, folder, model):
    """The title file mode shows for the file, once it has read it."""
    name = os.path.basename(model)
    with launcher.run(display, folder, ["--no-spin", model], file_mode=True) as viewer:
        viewer.wait_window(launcher.profile.start)
        return vh.wait_title(viewer, re.escape("%s (1/1) - Tessaly" % name) + "( - .*)?", launcher.profile.frame)


def drive(node, chromium, page, plan, out):
    os.makedirs(out, exist_ok=True)
    plan_file = os.path.join(out, "plan.json")
    with open(plan_file, "w") as fh:
        json.dump(plan, fh, indent=1)
    proc = programs.run([node, DRIVER, "--page", page, "--plan", plan_file, "--out", out, "--chromium", chromium],
                        timeout=LONG)
    report_file = os.path.join(out, "report.json")
    check(proc.returncode == 0 and os.path.exists(report_file),
          "page_driver.mjs gave exit code %d:\n%s%s" % (proc.returncode, proc.stdout, proc.stderr))
    with open(report_file) as fh:
        report = json.load(fh)
    check(not report["problems"], "the page reported:\n" + "\n".join(report["problems"]))
    return {step["label"]: step for step in report["steps"]}, report


def test_page(root, viewer_path, converter, dump, node, chromium, corpus, *models):
    if not shutil.which("emcc"):
        raise xh.Unavailable("emscripten (emcc) is not installed: the page cannot be built")
    if not os.path.exists(chromium):
        raise xh.Unavailable("no browser at %s" % chromium)
    build = programs.run([os.path.join(root, "scripts", "build-web.sh")], timeout=LONG)
    check(build.returncode == 0, "scripts/build-web.sh failed:\n%s%s" % (build.stdout, build.stderr))
    page = os.path.join(root, "out", "tessaly-web", "index.html")
    launcher = vh.Launcher(viewer_path)
    shots = launcher.shots("web")
    failures = []

    def expect(condition, message):
        if not condition:
            failures.append(message)
        return condition

    with xh.temp_folder("web") as folder, xh.open_display() as display:
        table = cases(root, folder, corpus, models)
        out = os.path.join(folder, "page")
        # Every case dropped in turn, each pictured and downloaded; then the
        # keys, on the ring they made.
        steps = []
        for label, drops, _, kind in table:
            steps += [{"label": "%s-drop-%d" % (label, i), "drop": [{"disk": f} for f in files]}
                      for i, files in enumerate(drops[:-1])]
            steps.append({"label": label, "drop": [{"disk": f} for f in drops[-1]], "snapshot": True,
                          "screenshot": label in ("textured", "broken"), "download": True,
                          "frames": kind == "animation", "time": 0 if kind == "animation" else None})
        ring = [os.path.basename(model) for _, _, model, _ in table]
        steps += [
            {"label": "wrap-next", "key": "]"},
            {"label": "wrap-previous", "key": "["},
            {"label": "space", "key": " "},
            {"label": "space-again", "key": " "},
        ]
        # Each key of KEYS on its file, reached with ] from where the ring
        # stands: the picture before, with the key, and the key again.
        at = len(ring) - 1
        for key, switch, name in KEYS:
            target = ring.index(name)
            steps += [{"label": "to-%s-%d" % (key, i), "key": "]"} for i in range((target - at) % len(ring))]
            at = target
            steps += [{"label": "before-" + key, "snapshot": True},
                      {"label": "key-" + key, "key": key.lower() if len(key) == 1 else key, "snapshot": True},
                      {"label": "again-" + key, "key": key.lower() if len(key) == 1 else key, "snapshot": True}]
        steps += [{"label": "dragged", "drag": [120, 40], "snapshot": True},
                  {"label": "key-Home", "key": "Home", "snapshot": True}]
        # A folder: its own models join the ring in name order (not its
        # subfolder's), the first of them shown, named by its path in the
        # folder.
        shelf = os.path.join(folder, "shelf")
        os.makedirs(os.path.join(shelf, "deeper"))
        for name, where in (("MIG21.ASE", shelf), ("A10.ASE", shelf), ("F22.ASE", os.path.join(shelf, "deeper"))):
            shutil.copy([m for m in models if os.path.basename(m) == name][0], where)
        steps.append({"label": "folder", "uploadFolder": shelf})
        by_label, report = drive(node, chromium, page, {"hash": "#no-spin", "steps": steps}, out)

        for index, (label, files, model, kind) in enumerate(table):
            name = os.path.basename(model)
            state = by_label[label]["state"]
            log("%s: shown in %d ms; title %r" % (name, by_label[label]["milliseconds"], state["title"]))
            expect(state["name"] == name and state["position"] == "%d/%d" % (index + 1, index + 1),
                   "%s: the panel shows %r %r" % (name, state["name"], state["position"]))
            viewer_title = file_mode_title(launcher, display, folder, model)
            viewer_title = viewer_title.replace("(1/1)", "(%d/%d)" % (index + 1, index + 1))
            # The frame file mode is playing is not part of the page's title.
            viewer_title = re.sub(r" - frame \d+/\d+$", "", viewer_title)
            expect(state["title"] == viewer_title,
                   "%s: the page's title is %r, file mode's %r" % (name, state["title"], viewer_title))
            shown = [line["text"] for line in state["lines"] if line["kind"] in ("warning", "error")]
            dumped = dump_lines(dump, model)
            expect(shown == dumped, "%s: the page lists %r, tessaly-dump --recover %r" % (name, shown, dumped))

            native = converted(converter, model, folder)
            download = by_label[label].get("download")
            if expect(native and download, "%s: no GLB (native %r, page %r)" % (name, native, download)):
                with open(native, "rb") as a, open(download["file"], "rb") as b:
                    same = a.read() == b.read()
                expect(same, "%s: the downloaded GLB differs from tessaly-convert's" % name)
                expect(download["name"] == os.path.splitext(name)[0] + ".glb",
                       "%s: downloaded as %r" % (name, download["name"]))
                animations = glb_animations(native)
                expect(state["animations"] == animations,
                       "%s: the page plays %d animations, the GLB has %d" % (name, state["animations"], animations))
                if kind == "animation":
                    frames = [cs.read_png(p).pixels for p in by_label[label]["frames"]]
                    if animations:
                        expect(frames[0] != frames[1] and by_label[label]["framesState"]["animationTime"] > 0,
                               "%s: the animation does not play" % name)
                    else:
                        log("%s: its GLB carries no animation; playing is not checked" % name)

            if kind == "bytes" or state["glbBytes"] == 0 or "nothing to draw" in state["title"]:
                continue
            gl = vh.file_mode_shot(launcher, display, folder, model, " - .*" if kind == "broken" else "")
            picture = cs.read_png(by_label[label]["picture"])
            result = cs.compare(gl, picture, vh.BG)
            log("%s: %s" % (name, cs.summary(result)))
            if shots.folder:
                shots.save(gl, label + "-file-mode")
                shutil.copy(by_label[label]["picture"], os.path.join(shots.folder, label + "-page.png"))
                if "iou" in result:
                    cs.write_diff(os.path.join(shots.folder, label + "-diff.png"), gl, picture, vh.BG, result)
            failures.extend("%s: %s" % (name, p) for p in result["problems"])

        # The ring: ] from the last file wraps to the first, [ back.
        n = len(ring)
        for label, position in (("wrap-next", 1), ("wrap-previous", n)):
            state = by_label[label]["state"]
            expect(state["position"] == "%d/%d" % (position, n) and state["name"] == ring[position - 1]
                   and state["title"].startswith("%s (%d/%d) - Tessaly" % (ring[position - 1], position, n)),
                   "%s: the page shows %r %r, title %r" % (label, state["name"], state["position"], state["title"]))
        expect(by_label["space"]["state"]["playing"] is False and by_label["space-again"]["state"]["playing"],
               "Space does not pause and play")
        for key, switch, name in KEYS:
            before, step, again = (by_label[k + key] for k in ("before-", "key-", "again-"))
            expect(before["state"]["name"] == name, "] did not reach %s: %r" % (name, before["state"]["name"]))
            expect(step["state"][switch] != before["state"][switch], "%s does not switch %s" % (key, switch))
            expect(again["state"][switch] == before["state"][switch],
                   "%s pressed again does not switch %s back" % (key, switch))
            pictures = [cs.read_png(s["picture"]).pixels for s in (before, step, again)]
            expect(pictures[1] != pictures[0] and pictures[2] == pictures[0],
                   "%s on %s: the picture does not change and come back" % (key, name))
        last = by_label["again-" + KEYS[-1][0]]
        base = cs.read_png(last["picture"]).pixels
        expect(cs.read_png(by_label["dragged"]["picture"]).pixels != base, "a drag does not turn the model")
        expect(cs.read_png(by_label["key-Home"]["picture"]).pixels == base,
               "Home does not give the starting view back")

        if shots.folder:
            for label in ("textured", "broken"):
                shutil.copy(by_label[label]["screenshot"], os.path.join(shots.folder, label + "-window.png"))

        # Without WebGL the page says so, and still converts and saves.
        f16 = [model for _, _, model, _ in table if os.path.basename(model) == "F16.ASE"][0]
        nogl, _ = drive(node, chromium, page, {"hash": "#no-spin", "chromiumArgs": ["--disable-3d-apis"],
                        "steps": [{"label": "no-webgl", "drop": [{"disk": f16}], "download": True,
                                   "screenshot": True}]}, os.path.join(folder, "no-webgl"))
        state = nogl["no-webgl"]["state"]
        expect(not state["webgl"] and state["noWebgl"] and "WebGL" in state["noWebgl"],
               "without WebGL the page does not say so: %r" % state["noWebgl"])
        with open(converted(converter, f16, folder), "rb") as a, open(nogl["no-webgl"]["download"]["file"], "rb") as b:
            expect(a.read() == b.read(), "without WebGL the downloaded GLB differs from tessaly-convert's")
        if shots.folder:
            shutil.copy(nogl["no-webgl"]["screenshot"], os.path.join(shots.folder, "no-webgl-window.png"))

        state = by_label["folder"]["state"]
        expect(state["ring"] == ring + ["shelf/A10.ASE", "shelf/MIG21.ASE"] and state["name"] == "A10.ASE"
               and state["position"] == "%d/%d" % (n + 1, n + 2),
               "the folder gave the ring %r, showing %r %r" % (state["ring"][n:], state["name"], state["position"]))

        # Nothing beyond the page's own folder: the page, its script, the
        # WebAssembly inlined as data and the worker's blob.
        requests = report["requests"]
        outside = [r["url"] for r in requests if not r["allowed"]]
        seen = [r["url"] for r in requests if r["url"].startswith(report["folder"])]
        log("requests: %d, in the page's folder: %s; outside it: %d" %
            (len(requests), ", ".join(u[len(report["folder"]):] for u in seen), len(outside)))
        expect(any(u.endswith("/index.html") or "/index.html#" in u for u in seen),
               "the request guard saw no request for the page itself")
        expect(not outside, "requests outside the page's folder: %s" % outside)
    check(not failures, "\n".join(failures))


if __name__ == "__main__":
    sys.exit(xh.run_on_paths(__doc__, test_page, sys.argv, 8))
