#!/usr/bin/env python3
"""End-to-end test of the viewer's file mode on an X display: the viewer
started with paths, real keys, window titles and screenshots.

    e2e_file_mode.py VIEWER CORPUS

CORPUS is the folder of real ASE files. The viewer opens two of them and a
folder of small test models (models.py) holding a broken file and a file the
test rewrites. Checked: the command line's errors end with exit code 2
before any window; the title names the file and its place in the ring; in
every screenshot while it spins, each model lies inside the window, neither
filling it nor tiny; "]" steps to the next file; a broken file puts its error
in the title and the viewer keeps running; rewriting the shown file with
another colour changes the picture. Like e2e_viewer.py: a private Xvfb
(TESSALY_E2E_DISPLAY=existing for $DISPLAY), screenshots into
$TESSALY_E2E_SHOTS/file_mode/, exit code 0, 1, or 77 when it cannot run here.
"""

import os
import re
import shutil
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import models  # noqa: E402
import xharness as xh  # noqa: E402
from xharness import check, log  # noqa: E402

BG = models.BACKGROUND
BG_TOLERANCE = 3
SHADE_TOLERANCE = 5

CORPUS_FILES = ["30_cafu_regal_dirt_lightray3d.ase", "31_vreng_liberty.ase"]
# The broken file: a colour that is not a number on line 4, before any object.
BROKEN_LINE = 4
BROKEN_TEXT = "'red' is not a valid floating point value"
BROKEN = ("*3DSMAX_ASCIIEXPORT\t200\n*MATERIAL_LIST {\n\t*MATERIAL 0 {\n"
          "\t\t*MATERIAL_DIFFUSE 1.0 red 0.0\n\t}\n}\n")
# The ring: the two corpus files, then the folder's files sorted by name.
FOLDER_FILES = ["a_pyramid.ase", "b_broken.ase", "c_saved.ASE"]
RING = CORPUS_FILES + FOLDER_FILES
# Seconds the rewritten file may take to show; the viewer looks twice a
# second, the rest is the time to read, draw and take screenshots on a busy
# machine.
RELOAD_TIMEOUT = 20


class FileModeViewer(xh.Viewer):
    """The viewer in file mode, whose window is found by its class: its title
    names the file shown."""

    def wait_window(self, timeout=60):
        def probe():
            check(self.alive(), "the viewer ended (exit code %s)\n%s" % (self.proc.poll(), self.stderr()))
            for w in self.display.windows():
                hint = self.display.class_hint(w)
                attrs = hint and self.display.attributes(w)
                if hint and xh.WINDOW_CLASS in hint and attrs and attrs.map_state == xh.IsViewable:
                    return w
            return None
        self.window = xh.wait_for("the viewer window", probe, timeout)
        return self.window

    def title(self):
        return self.display.title(self.window) or ""


def pyramid(number):
    """Test model `number` of models.py (its colours) as an ASE text."""
    sides, shape, diffuse, ambient = models.TEST_MODELS[number - 1]
    return models.pyramid_ase(sides, shape, diffuse, ambient, "pyramid%d" % number)


# The file mode's light: a global ambient of 0.2 and a white light of 0.8
# from the viewer; the test models have no specular colour.
FILE_MODE_AMBIENT_GAIN = 0.2
FILE_MODE_DIFFUSE_GAIN = 0.8


def shade_range(number):
    """The colours, in bytes, of a face of test model `number` seen edge-on
    and face-on in the file mode."""
    _, _, diffuse, ambient = models.TEST_MODELS[number - 1]
    dark = tuple(FILE_MODE_AMBIENT_GAIN * a * 255 for a in ambient)
    bright = tuple(min(255.0, d + FILE_MODE_DIFFUSE_GAIN * c * 255) for d, c in zip(dark, diffuse))
    return dark, bright


def shows_model(shot, number):
    """Whether nearly all foreground pixels are shades of test model `number`."""
    dark, bright = shade_range(number)
    fg = shot.foreground(BG, BG_TOLERANCE)
    total = sum(fg.values())
    if total < 200:
        return False
    d = [b - a for a, b in zip(dark, bright)]
    length2 = sum(x * x for x in d)

    def on_segment(colour):
        t = min(1.0, max(0.0, sum((c - a) * x for c, a, x in zip(colour, dark, d)) / length2))
        return all(abs(c - (a + t * x)) <= SHADE_TOLERANCE for c, a, x in zip(colour, dark, d))
    match = sum(n for v, n in fg.items() if on_segment(xh.rgb(v)))
    return match >= 0.97 * total


def wait_title(viewer, expected, timeout=30):
    """Polls until the title matches the pattern; the title."""
    def probe():
        check(viewer.alive(), "the viewer ended (exit code %s)\n%s" % (viewer.proc.poll(), viewer.stderr()))
        title = viewer.title()
        return title if re.fullmatch(expected, title) else None
    try:
        return xh.wait_for("a title like %r" % expected, probe, timeout)
    except xh.TestFailure as failure:
        raise xh.TestFailure("%s; the title is %r" % (failure, viewer.title()))


def check_framed(display, viewer, shots, name, count=8, pause=0.25):
    """Screenshots while the model spins: each shows a frame (the corners
    are the clear colour), and the model lies inside the window with a
    margin, covering neither most of it nor only a speck."""
    def first_frame():
        shot = display.screenshot(viewer.window)
        w, h = shot.width, shot.height
        corners = [shot.at(x, y) for x in (0, w - 1) for y in (0, h - 1)]
        return shot if all(xh.near(c, BG, BG_TOLERANCE) for c in corners) and shot.bbox(BG, BG_TOLERANCE) else None
    xh.wait_for("a frame of " + name, first_frame, 30)
    sizes = []
    for i in range(count):
        shot = display.screenshot(viewer.window)
        shots.save(shot, "%s-%d" % (name, i))
        w, h = shot.width, shot.height
        box = shot.bbox(BG, BG_TOLERANCE)
        check(box is not None, "%s: screenshot %d shows nothing" % (name, i))
        left, top, right, bottom = box
        check(left > 0 and top > 0 and right < w - 1 and bottom < h - 1,
              "%s: screenshot %d: the model reaches the window's edge, box %s in %dx%d"
              % (name, i, box, w, h))
        extent = max(right - left + 1, bottom - top + 1)
        fraction = shot.foreground_fraction(BG, BG_TOLERANCE)
        check(extent >= 0.15 * h, "%s: screenshot %d: the model is tiny, %d pixels across" % (name, i, extent))
        check(fraction <= 0.5, "%s: screenshot %d: the model fills %.2f of the window" % (name, i, fraction))
        sizes.append((bottom - top + 1) / h)
        time.sleep(pause)
    log("%s: height %.0f..%.0f%% of the window while it spins"
        % (name, 100 * min(sizes), 100 * max(sizes)))


def test_command_line(viewer_path, folder):
    """Bad command lines end with exit code 2 and a message, before any window."""
    cases = [(["--bogus"], "unknown option '--bogus'"),
             ([os.path.join(folder, "missing.ase")], "no such file or folder"),
             ([os.path.join(folder, "empty")], "no ASE file")]
    os.makedirs(os.path.join(folder, "empty"))
    for arguments, message in cases:
        run = subprocess.run([viewer_path] + arguments, stdin=subprocess.DEVNULL, capture_output=True,
                             timeout=60)
        err = run.stderr.decode("latin-1")
        check(run.returncode == 2 and message in err,
              "tessaly %s: exit code %s, stderr %r" % (" ".join(arguments), run.returncode, err))
    run = subprocess.run([viewer_path, "--version"], capture_output=True, timeout=60)
    check(run.returncode == 0 and re.fullmatch(rb"tessaly \d+\.\d+\.\d+\n", run.stdout),
          "--version: exit code %s, %r" % (run.returncode, run.stdout))
    log("command line: unknown option, missing path, empty folder give exit code 2; --version %s"
        % run.stdout.decode().strip())


def test_file_mode(viewer_path, corpus):
    for name in CORPUS_FILES:
        if not os.path.exists(os.path.join(corpus, name)):
            raise xh.Unavailable("no %s in %s" % (name, corpus))
    root = os.environ.get("TESSALY_E2E_SHOTS")
    shots = xh.ShotLog(os.path.join(root, "file_mode") if root else None)
    folder = xh.temp_folder("tessaly-e2e-files-")
    display = None
    viewer = None
    try:
        test_command_line(viewer_path, folder)
        display = xh.open_display()
        more = os.path.join(folder, "more")
        os.makedirs(more)
        texts = {"a_pyramid.ase": pyramid(4), "b_broken.ase": BROKEN, "c_saved.ASE": pyramid(1),
                 "notes.txt": "not a model"}
        for name, text in texts.items():
            with open(os.path.join(more, name), "w", newline="\n") as fh:
                fh.write(text)
        arguments = [os.path.join(corpus, name) for name in CORPUS_FILES] + [more]
        viewer = FileModeViewer(display, [viewer_path] + arguments, folder)
        viewer.wait_window()
        n = len(RING)
        ring_title = lambda k, rest="": re.escape("%s (%d/%d) - Tessaly" % (RING[k - 1], k, n)) + rest
        wait_title(viewer, ring_title(1))
        check(xh.WINDOW_CLASS in display.class_hint(viewer.window), "the window class changed")
        check_framed(display, viewer, shots, "1-" + RING[0])

        ox, oy = display.origin(viewer.window)
        display.move(ox + 400, oy + 300)
        display.focus(viewer.window)
        display.key("bracketright")
        log("title: " + wait_title(viewer, ring_title(2)))
        check_framed(display, viewer, shots, "2-" + RING[1])

        display.key("bracketright")
        wait_title(viewer, ring_title(3))
        check_framed(display, viewer, shots, "3-" + RING[2])

        # The broken file: its error in the title, the clear colour, still running.
        display.key("bracketright")
        title = wait_title(viewer, ring_title(4, " - .*"))
        check(BROKEN_TEXT in title and "(line %d)" % BROKEN_LINE in title,
              "the title %r does not give the error %r at line %d" % (title, BROKEN_TEXT, BROKEN_LINE))
        log("title: " + title)
        time.sleep(2)
        check(viewer.alive(), "the viewer ended on the broken file (exit code %s)\n%s"
              % (viewer.proc.poll(), viewer.stderr()))
        shot = display.screenshot(viewer.window)
        shots.save(shot, "4-broken")
        check(shot.bbox(BG, BG_TOLERANCE) is None, "the broken file shows something")
        err = viewer.stderr()
        where = "%s:%d: " % (os.path.join(more, "b_broken.ase"), BROKEN_LINE)
        check(where in err, "stderr does not name %r:\n%s" % (where, err))

        # Saved again with another colour: the picture changes.
        display.key("bracketright")
        wait_title(viewer, ring_title(5))
        xh.wait_for("the red test model", lambda: shows_model(display.screenshot(viewer.window), 1), 30)
        saved = os.path.join(more, "c_saved.ASE")
        with open(saved + ".new", "w", newline="\n") as fh:
            fh.write(pyramid(3))
        os.replace(saved + ".new", saved)
        start = time.time()
        shot = xh.wait_for("the rewritten file's colour",
                           lambda: (lambda s: s if shows_model(s, 3) else None)(display.screenshot(viewer.window)),
                           RELOAD_TIMEOUT, interval=0.05)
        delay = time.time() - start
        shots.save(shot, "5-saved")
        log("rewritten file shown after %.2f s" % delay)
        wait_title(viewer, ring_title(5))

        # And round to the first file again.
        display.key("bracketright")
        wait_title(viewer, ring_title(1))

        display.close_window(viewer.window)
        code = viewer.wait_exit(30)
        check(code == 0, "closing the window gave exit code %s\n%s" % (code, viewer.stderr()))
        log("closed: exit code 0")
    finally:
        if viewer is not None:
            viewer.kill()
        if display is not None:
            display.close()
        shutil.rmtree(folder, ignore_errors=True)


def main(argv):
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    return xh.run_test(test_file_mode, [os.path.abspath(argv[1]), os.path.abspath(argv[2])])


if __name__ == "__main__":
    sys.exit(main(sys.argv))
