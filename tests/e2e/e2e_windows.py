#!/usr/bin/env python3
"""End-to-end tests of the Windows viewer, tessaly.exe, under Wine on a
private Xvfb: Wine's windows are X11 windows with the same titles, so the
Linux tests' screenshots and X input work on them. What X11 cannot see (the
window class, the outer window size, WM_APP, the error box's text) goes
through win32_helper.exe, run in the same Wine prefix.

    e2e_windows.py input   BIN_DIR           spin, colours, keys, drags, WM_APP, close
    e2e_windows.py errors  BIN_DIR           missing and malformed models
    e2e_windows.py bundled BIN_DIR MODELS    the six shipped models on screen
    e2e_windows.py files   BIN_DIR CORPUS    file mode: command line, titles, keys,
                                             a broken file, reload on save,
                                             a non-ASCII file name

BIN_DIR holds tessaly.exe and win32_helper.exe. WINEPREFIX names the prefix
(scripts/test-windows.sh makes one per run). Exit code 0 on success, 1 on
failure, 77 when the test cannot run here.
"""

import os
import re
import shutil
import subprocess
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import e2e_file_mode as efm  # noqa: E402
import e2e_viewer as ev  # noqa: E402
import models  # noqa: E402
import xharness as xh  # noqa: E402
from xharness import check, log  # noqa: E402

# A cold Wine start on a busy machine takes many seconds.
START_TIMEOUT = 180


def wine():
    path = shutil.which("wine") or shutil.which("wine64")
    if not path:
        raise xh.Unavailable("wine is not installed")
    return path


class Helper:
    """win32_helper.exe, one run per call."""

    def __init__(self, bin_dir):
        self.path = os.path.join(bin_dir, "win32_helper.exe")
        check(os.path.exists(self.path), "no " + self.path)

    def run(self, *args, timeout=60):
        done = subprocess.run([wine(), self.path] + list(args), stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=timeout)
        # The helper writes in text mode: CR LF line ends.
        return done.returncode, done.stdout.decode("utf-8", "replace").replace("\r\n", "\n").strip()

    def window_size(self):
        """The outer size of the window of class "Morvane" with the viewer's
        title, or None when there is none."""
        code, out = self.run("find")
        m = re.fullmatch(r"(\d+)x(\d+)", out)
        return (int(m.group(1)), int(m.group(2))) if code == 0 and m else None

    def app_poster(self, count):
        """A running helper that posts `count` WM_APP messages to the viewer
        window each time the returned function is called: started ahead, so
        that the posting itself takes no Wine start-up."""
        proc = subprocess.Popen([wine(), self.path, "post-app", str(count)], stdin=subprocess.PIPE,
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        line = proc.stdout.readline().strip()
        check(line == b"ready", "the WM_APP helper did not find the window (%r)" % line)

        def post():
            proc.stdin.write(b"\n")
            proc.stdin.flush()
            check(proc.stdout.readline().startswith(b"posted"), "the WM_APP helper stopped")

        def stop():
            proc.stdin.close()
            try:
                proc.wait(30)
            except subprocess.TimeoutExpired:
                proc.kill()
        return post, stop


def start_viewer(display, bin_dir, folder):
    return xh.Viewer(display, [wine(), os.path.join(bin_dir, "tessaly.exe")], folder)


# --- input -------------------------------------------------------------------

def test_input(bin_dir):
    shots = ev.shots_for("windows-input")
    helper = Helper(bin_dir)
    display = xh.open_display()
    folder = xh.temp_folder("tessaly-wine-input-")
    models.write_test_models(folder)
    viewer = start_viewer(display, bin_dir, folder)
    try:
        window = viewer.wait_window(START_TIMEOUT)
        size = helper.window_size()
        check(size == (800, 600), "the Morvane window's outer size is %s, not 800x600" % (size,))
        log("window %#x: class Morvane, outer size 800x600" % window)

        first = ev.wait_first_frame(display, viewer, START_TIMEOUT)
        shots.save(first, "01-model1")
        w, h = first.width, first.height
        border = [first.at(x, y) for x in range(0, w, 7) for y in (0, h - 1)]
        border += [first.at(x, y) for y in range(0, h, 7) for x in (0, w - 1)]
        bad = [c for c in border if not xh.near(c, ev.BG, ev.BG_TOLERANCE)]
        check(not bad, "border pixels differ from the clear colour %s: %s" % (ev.BG, bad[:5]))
        fraction = first.foreground_fraction(ev.BG, ev.BG_TOLERANCE)
        check(0.005 < fraction < 0.3, "model covers %.3f of the window" % fraction)
        log("background %s, model covers %.1f%%" % (first.at(0, 0), 100 * fraction))

        # Lit in its material's colours, and spinning.
        dark, bright = models.shade_range(1)
        series, brightest, shades_seen = [], 0, 0
        deadline = time.time() + 60
        while len(series) < 8 or (time.time() < deadline
                                  and (brightest < 0.85 * bright[0] or shades_seen < 2)):
            shot = display.screenshot(window)
            series.append(shot)
            share, total = ev.model_share(shot, 1)
            check(share > 0.99, "frame %d: only %.3f of %d model pixels are model 1's shades; %s"
                  % (len(series) - 1, share, total, ev.top_colours(shot)))
            fg = shot.foreground(ev.BG, ev.BG_TOLERANCE)
            brightest = max([brightest] + [xh.rgb(v)[0] for v in fg])
            shades_seen = max(shades_seen, len([v for v, n in fg.items() if n >= 50]))
            time.sleep(0.12)
        check(brightest >= 0.85 * bright[0], "the brightest red is %d, not about %d" % (brightest, bright[0]))
        check(shades_seen >= 2, "no frame shows two faces of different shade")
        distinct = len({bytes(s.pixels) for s in series})
        check(distinct >= 3, "only %d different pictures in %d frames: no spin" % (distinct, len(series)))
        log("lit and spinning: brightest red %d, %d different pictures of %d"
            % (brightest, distinct, len(series)))

        # "[" and "]" with wrap-around.
        ox, oy = display.origin(window)
        display.move(ox + 400, oy + 300)
        display.focus(window)
        steps = [("bracketleft", 6), ("bracketright", 1), ("bracketright", 2), ("bracketright", 3),
                 ("bracketright", 4), ("bracketright", 5), ("bracketright", 6), ("bracketright", 1)]
        for key, number in steps:
            display.key(key)
            shots.save(ev.wait_model(display, viewer, number, 60), "03-%s-model%d" % (key, number))
        log("keys: " + " ".join("%s->%d" % (k[7:], n) for k, n in steps))

        # Half turns by posted WM_APP messages and by a left drag.
        display.key("bracketright")
        ev.wait_model(display, viewer, 2, 60)
        post, stop = helper.app_poster(180)
        try:
            ev.check_half_turns(display, viewer, shots, post_app=post)
        finally:
            stop()
        display.key("bracketleft")
        ev.wait_model(display, viewer, 1, 60)

        # Tilt and distance by vertical left and right drags, on model 1's
        # height.
        h0 = ev.median_height(display, viewer)
        check(h0 > 50, "model 1 is only %d pixels high" % h0)
        same = lambda hh: abs(hh - h0) < 0.1 * h0  # noqa: E731
        drags = [
            ("tilt +90", 1, (400, 150), (400, 240), lambda hh: hh < 0.75 * h0),
            ("tilt back", 1, (400, 240), (400, 150), same),
            ("nearer 15->10", 3, (400, 300), (400, 305), lambda hh: hh > 1.3 * h0),
            ("farther 10->35", 3, (400, 300), (400, 275), lambda hh: hh < 0.6 * h0),
            ("nearest, clamped at 1", 3, (400, 40), (400, 540), None),
            ("1->15", 3, (400, 314), (400, 300), same),
        ]
        heights = {"start": h0}
        for i, (name, button, start, end, expect) in enumerate(drags):
            display.drag(window, button, start, end)
            if expect is None:
                continue
            seen = []

            def measured():
                seen.append(ev.median_height(display, viewer, 3))
                return seen[-1] if expect(seen[-1]) else None
            try:
                heights[name] = xh.wait_for("the height after '%s'" % name, measured, 20, interval=0.05)
            except xh.TestFailure as failure:
                raise xh.TestFailure("%s: start height %d, now %s" % (failure, h0, seen[-3:]))
            shots.save(display.screenshot(window), "04-drag-%d" % i)
        log("drag heights: " + ", ".join("%s %d" % kv for kv in heights.items()))

        display.close_window(window)
        code = viewer.wait_exit(60)
        check(code == 0, "closing the window gave exit code %s\n%s" % (code, viewer.stderr()))
        log("closed: exit code 0")
    finally:
        viewer.kill()
        display.close()
        shutil.rmtree(folder, ignore_errors=True)


# --- errors ------------------------------------------------------------------

ADDRESS = r"Exception EParseError in module tessaly\.exe at [0-9A-F]{16}\.\n"


def stop_icon_shown(shot):
    """The stop icon is a red disc: a patch of strongly red pixels."""
    red = sum(n for v, n in shot.histogram().items()
              if xh.rgb(v)[0] > 180 and xh.rgb(v)[1] < 90 and xh.rgb(v)[2] < 90)
    return red >= 50


def test_errors(bin_dir):
    shots = ev.shots_for("windows-errors")
    helper = Helper(bin_dir)
    display = xh.open_display()
    try:
        for i, (name, skip, replace, keys, failing, patterns) in enumerate(ev.ERROR_CASES):
            log("case: " + name)
            folder = xh.temp_folder("tessaly-wine-errors-")
            models.write_test_models(folder, skip=skip, replace=replace)
            viewer = start_viewer(display, bin_dir, folder)
            try:
                if keys:
                    window = viewer.wait_window(START_TIMEOUT)
                    ev.wait_model(display, viewer, 1, START_TIMEOUT)
                    ox, oy = display.origin(window)
                    display.move(ox + 400, oy + 300)
                    display.focus(window)
                    for key in keys:
                        display.key(key)
                box = display.wait_window(xh.ERROR_TITLE, START_TIMEOUT, viewer.alive)
                check(box, "no '%s' box (exit code %s)\n%s" % (xh.ERROR_TITLE, viewer.proc.poll(),
                                                              viewer.stderr()))
                time.sleep(0.5)
                shot = display.screenshot(box)
                shots.save(shot, "%d-box" % i)
                check(stop_icon_shown(shot), "the box shows no stop icon")
                code, text = helper.run("box", xh.ERROR_TITLE)
                check(code == 0, "the helper found no box")
                wanted = [ADDRESS] + patterns + [re.escape(failing)]
                missing = [p for p in wanted if not re.search(p, text)]
                check(not missing, "the box's text does not match %s:\n%s" % (missing, text))
                check(viewer.alive(), "the viewer ended before the box was dismissed")
                helper.run("close-box", xh.ERROR_TITLE)
                code = viewer.wait_exit(60)
                check(code == 1, "exit code %s after the box, not 1" % code)
                log("  box with stop icon: " + " | ".join(text.splitlines()) + "; exit code 1")
            finally:
                viewer.kill()
                shutil.rmtree(folder, ignore_errors=True)
    finally:
        display.close()


# --- bundled -----------------------------------------------------------------

def test_bundled(bin_dir, models_dir):
    """The six shipped models, each as the first one shown."""
    shots = ev.shots_for("windows-bundled")
    display = xh.open_display()
    try:
        for name in models.MODEL_FILES:
            folder = xh.temp_folder("tessaly-wine-bundled-")
            for other in models.MODEL_FILES:
                shutil.copy(os.path.join(models_dir, other), os.path.join(folder, other))
            shutil.copy(os.path.join(models_dir, name), os.path.join(folder, "AH64.ASE"))
            viewer = start_viewer(display, bin_dir, folder)
            try:
                window = viewer.wait_window(START_TIMEOUT)
                ev.wait_first_frame(display, viewer, START_TIMEOUT)
                fractions = []
                for i in range(4):
                    shot = display.screenshot(window)
                    shots.save(shot, "%s-%d" % (name.split(".")[0], i))
                    fractions.append(shot.foreground_fraction(ev.BG, ev.BG_TOLERANCE))
                    time.sleep(0.3)
                log("%-9s covers %.1f..%.1f%% of the window" % (name, 100 * min(fractions),
                                                              100 * max(fractions)))
                check(0.003 <= max(fractions) <= 0.70, "%s covers %.3f of the window" % (name, max(fractions)))
                display.close_window(window)
                check(viewer.wait_exit(60) == 0, "closing the window did not end the viewer with 0")
            finally:
                viewer.kill()
                shutil.rmtree(folder, ignore_errors=True)
    finally:
        display.close()


# --- files: the file mode ------------------------------------------------------

# Sorted after the other files of the folder; outside every ANSI code page.
WIDE_NAME = "d_mod\u00e8le_\u98db\u884c\u6a5f.ase"


class FileModeViewer(efm.FileModeViewer):
    """Under Wine the X11 class is the program's name: the viewer's window is
    the one whose title ends as the file mode's titles do."""

    def wait_window(self, timeout=60):
        def probe():
            check(self.alive(), "the viewer ended (exit code %s)\n%s" % (self.proc.poll(), self.stderr()))
            for w in self.display.windows():
                title = self.display.title(w) or ""
                attrs = self.display.attributes(w)
                if re.search(r" - Tessaly( - .*)?$", title) and attrs and attrs.map_state == xh.IsViewable:
                    return w
            return None
        self.window = xh.wait_for("the viewer window", probe, timeout)
        return self.window


def check_command_line(bin_dir, folder):
    """Bad command lines end with exit code 2 and a message on stderr, before
    any window; --version prints the version."""
    exe = os.path.join(bin_dir, "tessaly.exe")
    os.makedirs(os.path.join(folder, "empty"))
    cases = [(["--bogus"], "unknown option '--bogus'"),
             ([os.path.join(folder, "missing.ase")], "no such file or folder"),
             ([os.path.join(folder, "empty")], "no ASE file")]
    for arguments, message in cases:
        run = subprocess.run([wine(), exe] + arguments, stdin=subprocess.DEVNULL, capture_output=True,
                             timeout=120)
        err = run.stderr.decode("utf-8", "replace")
        check(run.returncode == 2 and message in err,
              "tessaly.exe %s: exit code %s, stderr %r" % (" ".join(arguments), run.returncode, err))
    run = subprocess.run([wine(), exe, "--version"], capture_output=True, timeout=120)
    check(run.returncode == 0 and re.fullmatch(rb"tessaly \d+\.\d+\.\d+\r?\n", run.stdout),
          "--version: exit code %s, %r" % (run.returncode, run.stdout))
    log("command line: unknown option, missing path, empty folder give exit code 2; --version %s"
        % run.stdout.decode().strip())


def test_files(bin_dir, corpus):
    for name in efm.CORPUS_FILES:
        if not os.path.exists(os.path.join(corpus, name)):
            raise xh.Unavailable("no %s in %s" % (name, corpus))
    shots = ev.shots_for("windows-files")
    folder = xh.temp_folder("tessaly-wine-files-")
    display = viewer = None
    try:
        check_command_line(bin_dir, folder)
        display = xh.open_display()
        more = os.path.join(folder, "more")
        os.makedirs(more)
        texts = {"a_pyramid.ase": efm.pyramid(4), "b_broken.ase": efm.BROKEN, "c_saved.ASE": efm.pyramid(1),
                 WIDE_NAME: efm.pyramid(6), "notes.txt": "not a model"}
        for name, text in texts.items():
            with open(os.path.join(more, name), "w", newline="\n") as fh:
                fh.write(text)
        ring = efm.CORPUS_FILES + efm.FOLDER_FILES + [WIDE_NAME]
        arguments = [os.path.join(corpus, name) for name in efm.CORPUS_FILES] + [more]
        viewer = FileModeViewer(display, [wine(), os.path.join(bin_dir, "tessaly.exe")] + arguments, folder)
        viewer.wait_window(START_TIMEOUT)
        n = len(ring)
        ring_title = lambda k, rest="": re.escape("%s (%d/%d) - Tessaly" % (ring[k - 1], k, n)) + rest  # noqa: E731
        efm.wait_title(viewer, ring_title(1), START_TIMEOUT)
        size = Helper(bin_dir).window_size()
        check(size == (800, 600), "the Morvane window's outer size is %s, not 800x600" % (size,))
        efm.check_framed(display, viewer, shots, "1-corpus")

        ox, oy = display.origin(viewer.window)
        display.move(ox + 400, oy + 300)
        display.focus(viewer.window)
        display.key("bracketright")
        efm.wait_title(viewer, ring_title(2))
        efm.check_framed(display, viewer, shots, "2-corpus")
        display.key("bracketright")
        efm.wait_title(viewer, ring_title(3))

        # Home puts the view back after a tilt.
        h0 = ev.median_height(display, viewer)
        display.drag(viewer.window, 1, (400, 150), (400, 240))
        tilted = xh.wait_for("a tilted model", lambda: (lambda h: h if abs(h - h0) > 0.2 * h0 else None)(
            ev.median_height(display, viewer, 3)), 20)
        display.key("Home")
        back = xh.wait_for("the starting view after Home", lambda: (lambda h: h if abs(h - h0) < 0.1 * h0 else None)(
            ev.median_height(display, viewer, 3)), 20)
        log("Home: height %d, tilted %d, after Home %d" % (h0, tilted, back))

        # The broken file: its error in the title, nothing drawn, still running.
        display.key("bracketright")
        title = efm.wait_title(viewer, ring_title(4, " - .*"))
        check(efm.BROKEN_TEXT in title and "(line %d)" % efm.BROKEN_LINE in title,
              "the title %r does not give the error at line %d" % (title, efm.BROKEN_LINE))
        log("title: " + title)
        time.sleep(2)
        check(viewer.alive(), "the viewer ended on the broken file\n%s" % viewer.stderr())
        shot = display.screenshot(viewer.window)
        shots.save(shot, "4-broken")
        check(shot.bbox(ev.BG, ev.BG_TOLERANCE) is None, "the broken file shows something")
        check("b_broken.ase:%d: " % efm.BROKEN_LINE in viewer.stderr(), "stderr does not name the broken file")

        # Saved again with another colour: the picture changes.
        display.key("bracketright")
        efm.wait_title(viewer, ring_title(5))
        xh.wait_for("the red test model", lambda: efm.shows_model(display.screenshot(viewer.window), 1), 30)
        saved = os.path.join(more, "c_saved.ASE")
        with open(saved + ".new", "w", newline="\n") as fh:
            fh.write(efm.pyramid(3))
        os.replace(saved + ".new", saved)
        start = time.time()
        xh.wait_for("the rewritten file's colour",
                    lambda: efm.shows_model(display.screenshot(viewer.window), 3), efm.RELOAD_TIMEOUT, 0.05)
        log("rewritten file shown after %.2f s" % (time.time() - start))

        # A name outside the ANSI code page: opened, and in the title as it is.
        display.key("bracketright")
        log("title: " + efm.wait_title(viewer, ring_title(6)))
        xh.wait_for("the file with the wide name", lambda: efm.shows_model(display.screenshot(viewer.window), 6), 30)
        shots.save(display.screenshot(viewer.window), "6-wide-name")

        display.key("bracketright")
        efm.wait_title(viewer, ring_title(1))
        display.close_window(viewer.window)
        code = viewer.wait_exit(60)
        check(code == 0, "closing the window gave exit code %s\n%s" % (code, viewer.stderr()))
        log("closed: exit code 0")
    finally:
        if viewer is not None:
            viewer.kill()
        if display is not None:
            display.close()
        shutil.rmtree(folder, ignore_errors=True)


def main(argv):
    tests = {"input": test_input, "errors": test_errors, "bundled": test_bundled, "files": test_files}
    if len(argv) < 3 or argv[1] not in tests:
        print(__doc__, file=sys.stderr)
        return 2
    args = [os.path.abspath(a) for a in argv[2:]]
    return xh.run_test(tests[argv[1]], args, skips=(ev.Skip,))


if __name__ == "__main__":
    sys.exit(main(sys.argv))
