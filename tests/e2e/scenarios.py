"""The end-to-end scenarios, each written once for every platform the viewer
runs on. Each takes a launcher (viewer_harness.Launcher or a subclass), which
starts the viewer, gives the timeouts and reaches the viewer where the
platforms differ: its window's size and class, WM_APP, the error box.

    interactive    the default view: spin, colours, keys, drags, WM_APP, close
    load_errors    missing and malformed models: the error box, exit code 1
    bundled_models the six shipped models on screen
    file_mode      the command line's errors, titles, keys, Home, a broken
                   file, reload on save, the launcher's extra files
    file_mode_camera  file mode's camera and both sides of faces on made-up
                   scenes (scenes.py)
    file_mode_animation  an animated scene plays, pauses with Space while the
                   spin goes on, and steps with "." and ","; a real animated
                   file at two frames
"""

import os
import re
import shutil
import statistics
import subprocess
import time

import scenes
from tessaly_testlib import e2e_models as models
from tessaly_testlib import xharness as xh
from tessaly_testlib.viewer_harness import (BG, BG_TOLERANCE, check_alive, framed, median_height, model_share,
                            shows_file_mode_model, top_colours, wait_first_frame, wait_height, wait_model,
                            wait_shot, wait_title, write_files)
from tessaly_testlib.xharness import check, log


# --- interactive: the default view driven by real input ------------------------

def interactive(launcher):
    p = launcher.profile
    shots = launcher.shots("input")
    with xh.open_display() as display, xh.temp_folder("input") as folder:
        models.write_test_models(folder)
        with launcher.run(display, folder) as viewer:
            viewer.wait_window(p.start)
            launcher.check_window(display, viewer)
            first = wait_first_frame(display, viewer, p.start)
            shots.save(first, "01-model1")
            check_background(first)
            check_lit_and_spinning(display, viewer, shots, p.spin)
            check_model_keys(display, viewer, shots, p.frame)

            # Half turns by WM_APP and by a sideways drag, on model 2, which
            # the spin swings from side to side.
            display.key("bracketright")
            wait_model(display, viewer, 2, p.frame)
            with launcher.app_poster(display, viewer, 180) as post_app:
                check_half_turns(display, viewer, shots, post_app)
            display.key("bracketleft")
            wait_model(display, viewer, 1, p.frame)

            check_drags(display, viewer, shots, p.settle)


def check_background(first):
    """Every pixel of the border is the clear colour, and the model takes a
    modest part of the middle."""
    w, h = first.width, first.height
    border = [first.at(x, y) for x in range(0, w, 7) for y in (0, h - 1)]
    border += [first.at(x, y) for y in range(0, h, 7) for x in (0, w - 1)]
    bad = [c for c in border if not xh.near(c, BG, BG_TOLERANCE)]
    check(not bad, "border pixels differ from the clear colour %s: %s" % (BG, bad[:5]))
    fraction = first.foreground_fraction(BG, BG_TOLERANCE)
    check(0.005 < fraction < 0.3, "model covers %.3f of the window" % fraction)
    log("background %s, model covers %.1f%% of the window" % (first.at(0, 0), 100 * fraction))


def check_lit_and_spinning(display, viewer, shots, timeout):
    """Lit in its material's colours, and spinning: a series of frames, each
    made only of shades between the ambient-only colour and the fully lit
    one, at least one face nearly facing the viewer, faces of differing
    shade, and pictures that differ from frame to frame. Frames are taken
    until a face has come round to face the viewer (the spin is slow when
    the machine is busy), at least eight."""
    dark, bright = models.shade_range(1)
    dark_bytes, bright_bytes = tuple(round(c) for c in dark), tuple(round(c) for c in bright)
    series = []
    brightest = 0
    shades_seen = 0
    deadline = time.time() + timeout
    while len(series) < 8 or (time.time() < deadline
                              and (brightest < 0.85 * bright[0] or shades_seen < 2)):
        shot = display.screenshot(viewer.window)
        i = len(series)
        series.append(shot)
        if i < 8:
            shots.save(shot, "02-spin-%d" % i)
        share, total = model_share(shot, 1)
        check(share > 0.99, "frame %d: only %.3f of %d model pixels are shades of red diffuse "
              "over blue ambient %s..%s; colours %s" % (i, share, total, dark_bytes, bright_bytes,
                                                        top_colours(shot)))
        fg = shot.foreground(BG, BG_TOLERANCE)
        brightest = max([brightest] + [xh.rgb(v)[0] for v in fg])
        shades_seen = max(shades_seen, len([v for v, n in fg.items() if n >= 50]))
        time.sleep(0.12)
    check(brightest >= 0.85 * bright[0],
          "the brightest red is %d, a face seen head-on should reach about %d" % (brightest, bright[0]))
    check(shades_seen >= 2, "no frame shows two faces of different shade")
    distinct = len({bytes(s.pixels) for s in series})
    check(distinct >= 3, "only %d different pictures in %d frames: the model does not spin"
          % (distinct, len(series)))
    log("lit: shades from %s to %s, brightest red %d; %d different pictures of %d"
        % (dark_bytes, bright_bytes, brightest, distinct, len(series)))


def check_model_keys(display, viewer, shots, timeout):
    """"[" and "]" step through the six models, with wrap-around at both ends."""
    display.point_at(viewer.window)
    steps = [("bracketleft", 6), ("bracketright", 1), ("bracketright", 2), ("bracketright", 3),
             ("bracketright", 4), ("bracketright", 5), ("bracketright", 6), ("bracketright", 1)]
    for key, number in steps:
        display.key(key)
        shot = wait_model(display, viewer, number, timeout)
        shots.save(shot, "03-key-%s-model%d" % (key, number))
    log("keys: " + " ".join("%s->%d" % (k[7:], n) for k, n in steps))


def check_half_turns(display, viewer, shots, post_app):
    """180 WM_APP messages (`post_app` sends them), and a quick left drag 180
    pixels to the right, each add half a turn to the spin. Test model 2 lies
    along +X, so the spin swings it from the right of the middle to the left
    and back. The ticks turn it at most 100 degrees a second (one degree per
    tick, ticks at least 10 ms apart): from well off the middle that cannot
    take it to the other side within a quarter second (at full speed it
    takes 0.4 s); half a turn at once does, at the next frame."""
    window = viewer.window
    window_time = 0.25
    well_off = 70  # pixels; at most the middle of the arm is about 86 off
    ox, oy = display.origin(window)

    def offset(shot):
        box = shot.bbox(BG, BG_TOLERANCE)
        return None if box is None else (box[0] + box[2]) / 2 - shot.width / 2

    def quick_drag():
        display.move(ox + 300, oy + 500)
        display.button(1, True)
        display.move(ox + 480, oy + 500)
        display.button(1, False)

    def trial(action):
        """A frame, the action, and the frames of the next quarter second;
        the offsets from the middle are worked out afterwards, so that the
        frames are taken close together even on a busy machine."""
        for _ in range(40):
            start = time.time()
            first = display.screenshot(window)
            if action:
                action()
            later = []
            while time.time() - start < window_time:
                later.append(display.screenshot(window))
                time.sleep(0.02)
            before = offset(first)
            new_frames = [s for s in later if bytes(s.pixels) != bytes(first.pixels)]
            if before is None or abs(before) < well_off or not new_frames:
                continue
            return first, before, new_frames, [offset(s) for s in new_frames]
        raise xh.TestFailure("no frame with the model well off the middle followed by a new frame")

    def other_side(before, offsets):
        return [o for o in offsets if o is not None and (o > 0) != (before > 0)]

    def rounded(offsets):
        return [round(o) for o in offsets if o is not None]

    _, before, _, offsets = trial(None)
    check(not other_side(before, offsets),
          "by itself the model went from %+.0f to %s px off the middle within %.2f s: the spin is "
          "faster than 100 degrees a second" % (before, rounded(offsets), window_time))
    turns = [("WM_APP", "180 WM_APP messages", post_app),
             ("drag", "a left drag 180 pixels to the right", quick_drag)]
    for name, what, action in turns:
        first, before, frames, offsets = trial(action)
        crossed = other_side(before, offsets)
        check(crossed, "%s did not turn the model to the other side (%+.0f -> %s px)"
              % (what, before, rounded(offsets)))
        shots.save(first, "05-%s-before" % name)
        shots.save(frames[offsets.index(crossed[0])], "05-%s-after" % name)
        check(viewer.alive(), "the viewer ended after %s:\n%s" % (what, viewer.stderr()))
        log("%s turned the model across: %+.0f -> %+.0f px off the middle" % (what, before, crossed[0]))


def check_drags(display, viewer, shots, timeout):
    """Vertical left and right drags, measured on model 1's height, which
    the spin about the pyramid's own axis hardly changes: turning it 90
    degrees towards the viewer halves it, moving it nearer makes it taller.
    The distance starts at 15 and is clamped to 1..1000."""
    h0 = median_height(display, viewer)
    check(h0 > 50, "model 1 is only %d pixels high" % h0)
    heights = {"start": h0}
    same = lambda hh: abs(hh - h0) < 0.1 * h0  # noqa: E731
    drags = [
        # name, button, start, end, check of the new height against h0
        ("tilt +90", 1, (400, 150), (400, 240), lambda hh: hh < 0.75 * h0),
        ("tilt back", 1, (400, 240), (400, 150), same),
        ("nearer 15->10", 3, (400, 300), (400, 305), lambda hh: hh > 1.3 * h0),
        ("farther 10->35", 3, (400, 300), (400, 275), lambda hh: hh < 0.6 * h0),
        ("nearest, clamped at 1", 3, (400, 40), (400, 560), None),
        ("1->15", 3, (400, 314), (400, 300), same),
        ("15->515", 3, (300, 560), (300, 60), None),
        ("farthest, clamped at 1000", 3, (300, 560), (300, 60), None),
        ("1000->500", 3, (300, 50), (300, 550), None),
        ("500->15", 3, (300, 50), (300, 535), same),
    ]
    for i, (name, button, start, end, expect) in enumerate(drags):
        display.drag(viewer.window, button, start, end)
        if expect is None:
            continue
        heights[name] = wait_height(display, viewer, "the height after the drag '%s' (start height %d)"
                                    % (name, h0), expect, timeout)
        shots.save(display.screenshot(viewer.window), "04-drag-%d" % i)
    log("drag heights: " + ", ".join("%s %d" % kv for kv in heights.items()))


# --- load_errors: missing and malformed models -----------------------------------

# A model whose colour on line 37 is not a number.
BAD_LINE = 37
BAD_TEXT = "'0.8x' is not a valid floating point value"


def malformed_ase():
    lines = ["*3DSMAX_ASCIIEXPORT\t200"]
    lines += ['*COMMENT "filler %d"' % i for i in range(2, BAD_LINE - 2)]
    lines += ["*SCENE {", "\t*SCENE_FIRSTFRAME 0", "\t*SCENE_BACKGROUND_STATIC 0.5 0.6 0.8x", "}", ""]
    text = "\n".join(lines)
    assert text.split("\n")[BAD_LINE - 1].endswith("0.8x")
    return text


MISSING = ["Cannot open file"]
MALFORMED = [re.escape(BAD_TEXT), r"(?<!\d)%d(?!\d)" % BAD_LINE]

ERROR_CASES = [
    # name, files left out, files replaced, keys pressed, file that fails,
    # patterns that the report must match besides the file's name
    ("missing first model", ["AH64.ASE"], {}, [], "AH64.ASE", MISSING),
    ("malformed first model", [], {"AH64.ASE": malformed_ase()}, [], "AH64.ASE", MALFORMED),
    ("missing model reached by [", ["F22.ASE"], {}, ["bracketleft"], "F22.ASE", MISSING),
    ("malformed model reached by ]", [], {"A10.ASE": malformed_ase()}, ["bracketright"], "A10.ASE",
     MALFORMED),
]


def load_errors(launcher):
    """A model that cannot be read, first or reached by a key: an error box,
    the error reported, exit code 1 once the box is dismissed."""
    p = launcher.profile
    shots = launcher.shots("errors")
    with xh.open_display() as display:
        for i, (name, skip, replace, keys, failing, patterns) in enumerate(ERROR_CASES):
            log("case: " + name)
            check(not display.find_window(xh.ERROR_TITLE), "a message box is left from the case before")
            with xh.temp_folder("errors") as folder:
                models.write_test_models(folder, skip=skip, replace=replace)
                with launcher.run(display, folder, close=False) as viewer:
                    if keys:
                        viewer.wait_window(p.start)
                        wait_model(display, viewer, 1, p.start)
                        display.point_at(viewer.window)
                        for key in keys:
                            display.key(key)
                    box = display.wait_window(xh.ERROR_TITLE, p.start, viewer.alive)
                    check(box, "no '%s' box (exit code %s)\n%s" % (xh.ERROR_TITLE, viewer.proc.poll(),
                                                                  viewer.stderr()))
                    time.sleep(0.5)
                    shot = display.screenshot(box)
                    shots.save(shot, "%d-box" % i)
                    text = launcher.read_error_box(display, box, shot)
                    check(viewer.alive(), "the viewer ended before the box was dismissed")
                    launcher.dismiss_error_box(display, box)
                    code = viewer.wait_exit(p.exit)
                    check(code == 1, "exit code %s after the box, not 1" % code)
                    where = "the box's text"
                    if text is None:
                        where, text = "stderr", viewer.stderr()
                    wanted = launcher.report_patterns + patterns + [re.escape(failing)]
                    missing = [w for w in wanted if not re.search(w, text)]
                    check(not missing, "%s does not match %s:\n%s" % (where, missing, text))
                    log("  box shown, dismissed, exit code 1, %s: %s"
                        % (where, " | ".join(text.strip().splitlines())))


# --- bundled_models: the six shipped models ------------------------------------

def bundled_models(launcher, models_dir):
    """Each shipped model, shown first (as AH64.ASE) in a folder of its own,
    spins in view: never a speck, never the whole window, many shades."""
    if not os.path.exists(os.path.join(models_dir, "AH64.ASE")):
        raise xh.Unavailable("no bundled models in " + models_dir)
    p = launcher.profile
    shots = launcher.shots("bundled")
    with xh.open_display() as display:
        for name in models.MODEL_FILES:
            with xh.temp_folder("bundled") as folder:
                for other in models.MODEL_FILES:
                    shutil.copy(os.path.join(models_dir, other), os.path.join(folder, other))
                shutil.copy(os.path.join(models_dir, name), os.path.join(folder, "AH64.ASE"))
                with launcher.run(display, folder) as viewer:
                    viewer.wait_window(p.start)
                    wait_first_frame(display, viewer, p.start)
                    fractions, colours = [], []
                    for i in range(8):
                        shot = display.screenshot(viewer.window)
                        shots.save(shot, "%s-%d" % (name.split(".")[0], i))
                        fractions.append(shot.foreground_fraction(BG, BG_TOLERANCE))
                        # shades that cover a visible patch of the surface
                        colours.append(len([v for v, n in shot.foreground(BG, BG_TOLERANCE).items() if n >= 20]))
                        time.sleep(0.3)
                    shades = statistics.median(colours)
                    log("%-9s covers %.1f..%.1f%% of the window as it spins, %d shades"
                        % (name, 100 * min(fractions), 100 * max(fractions), shades))
                    # Thin aircraft seen nose-on at eye level cover little;
                    # seen from the side they must cover a fair part, and
                    # never all.
                    check(min(fractions) >= 0.003, "%s is a speck: %.4f of the window" % (name, min(fractions)))
                    check(0.015 <= max(fractions) <= 0.70,
                          "%s covers at most %.3f of the window" % (name, max(fractions)))
                    check(shades >= 8, "%s shows only %d shades" % (name, shades))
                    check(viewer.alive(), "the viewer ended showing %s:\n%s" % (name, viewer.stderr()))


# --- file_mode: the viewer started with paths ----------------------------------

CORPUS_FILES = ["30_cafu_regal_dirt_lightray3d.ase", "31_vreng_liberty.ase"]
# The broken file: a colour that is not a number on line 4, before any object.
BROKEN_LINE = 4
BROKEN_TEXT = "'red' is not a valid floating point value"
BROKEN = ("*3DSMAX_ASCIIEXPORT\t200\n*MATERIAL_LIST {\n\t*MATERIAL 0 {\n"
          "\t\t*MATERIAL_DIFFUSE 1.0 red 0.0\n\t}\n}\n")
# The ring: the two corpus files, then the folder's files sorted by name.
FOLDER_FILES = ["a_pyramid.ase", "b_broken.ase", "c_saved.ASE"]
# Seconds the rewritten file may take to show; the viewer looks twice a
# second, the rest is the time to read, draw and take screenshots on a busy
# machine.
RELOAD_TIMEOUT = 20


def command_line(launcher, folder):
    """Bad command lines end with exit code 2 and a message on stderr, before
    any window; --version prints the version."""
    timeout = launcher.profile.command
    os.makedirs(os.path.join(folder, "empty"))
    cases = [(["--bogus"], "unknown option '--bogus'"),
             ([os.path.join(folder, "missing.ase")], "no such file or folder"),
             ([os.path.join(folder, "empty")], "no ASE file")]
    for arguments, message in cases:
        run = subprocess.run(launcher.command(arguments), stdin=subprocess.DEVNULL, capture_output=True,
                             timeout=timeout)
        err = run.stderr.decode("utf-8", "replace")
        check(run.returncode == 2 and message in err,
              "%s %s: exit code %s, stderr %r" % (launcher.name, " ".join(arguments), run.returncode, err))
    run = subprocess.run(launcher.command(["--version"]), stdin=subprocess.DEVNULL, capture_output=True,
                         timeout=timeout)
    check(run.returncode == 0 and re.fullmatch(rb"tessaly \d+\.\d+\.\d+" + launcher.newline, run.stdout),
          "--version: exit code %s, %r" % (run.returncode, run.stdout))
    log("command line: unknown option, missing path, empty folder give exit code 2; --version %s"
        % run.stdout.decode().strip())


def check_framed(display, viewer, shots, name, timeout, count=8, pause=0.25):
    """Screenshots while the model spins: each shows a frame (the corners
    are the clear colour), and the model lies inside the window with a
    margin, covering neither most of it nor only a speck."""
    wait_shot(display, viewer, "a frame of " + name,
              lambda shot: framed(shot) and shot.bbox(BG, BG_TOLERANCE), timeout)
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


def file_mode(launcher, corpus):
    """The viewer opens two corpus files and a folder of small test models
    holding a broken file and a file the test rewrites: the title names the
    file and its place in the ring; in every screenshot while it spins, each
    model lies inside the window, neither filling it nor tiny; "]" steps to
    the next file; Home puts the view back after a tilt; a broken file puts
    its error in the title and the viewer keeps running; rewriting the shown
    file with another colour changes the picture."""
    for name in CORPUS_FILES:
        if not os.path.exists(os.path.join(corpus, name)):
            raise xh.Unavailable("no %s in %s" % (name, corpus))
    p = launcher.profile
    shots = launcher.shots("files")
    with xh.temp_folder("files") as folder:
        command_line(launcher, folder)
        more = os.path.join(folder, "more")
        os.makedirs(more)
        texts = {"a_pyramid.ase": models.pyramid(4), "b_broken.ase": BROKEN, "c_saved.ASE": models.pyramid(1),
                 "notes.txt": "not a model"}
        texts.update({name: models.pyramid(number) for name, number in launcher.extra_files.items()})
        write_files(more, texts)
        ring = CORPUS_FILES + FOLDER_FILES + sorted(launcher.extra_files)
        n = len(ring)
        ring_title = lambda k, rest="": re.escape("%s (%d/%d) - Tessaly" % (ring[k - 1], k, n)) + rest  # noqa: E731
        arguments = [os.path.join(corpus, name) for name in CORPUS_FILES] + [more]
        with xh.open_display() as display, launcher.run(display, folder, arguments, file_mode=True) as viewer:
            viewer.wait_window(p.start)
            wait_title(viewer, ring_title(1), p.start)
            launcher.check_window(display, viewer)
            check_framed(display, viewer, shots, "1-" + ring[0], p.frame)

            display.point_at(viewer.window)
            display.key("bracketright")
            log("title: " + wait_title(viewer, ring_title(2), p.frame))
            check_framed(display, viewer, shots, "2-" + ring[1], p.frame)

            display.key("bracketright")
            wait_title(viewer, ring_title(3), p.frame)
            check_framed(display, viewer, shots, "3-" + ring[2], p.frame)

            # Home puts the view back after a tilt.
            h0 = median_height(display, viewer)
            display.drag(viewer.window, 1, (400, 150), (400, 240))
            tilted = wait_height(display, viewer, "a tilted model", lambda h: abs(h - h0) > 0.2 * h0, p.settle)
            display.key("Home")
            back = wait_height(display, viewer, "the starting view after Home", lambda h: abs(h - h0) < 0.1 * h0,
                               p.settle)
            log("Home: height %d, tilted %d, after Home %d" % (h0, tilted, back))

            # The broken file: its error in the title, the clear colour, still running.
            display.key("bracketright")
            title = wait_title(viewer, ring_title(4, " - .*"), p.frame)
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
            where = "%s:%d: " % (launcher.reported_path(os.path.join(more, "b_broken.ase")), BROKEN_LINE)
            check(where in err, "stderr does not name %r:\n%s" % (where, err))

            # Saved again with another colour: the picture changes.
            display.key("bracketright")
            wait_title(viewer, ring_title(5), p.frame)
            wait_shot(display, viewer, "the red test model", lambda s: shows_file_mode_model(s, 1), p.frame)
            saved = os.path.join(more, "c_saved.ASE")
            write_files(more, {"c_saved.ASE.new": models.pyramid(3)})
            os.replace(saved + ".new", saved)
            start = time.time()
            shot = wait_shot(display, viewer, "the rewritten file's colour", lambda s: shows_file_mode_model(s, 3),
                             RELOAD_TIMEOUT, interval=0.05)
            log("rewritten file shown after %.2f s" % (time.time() - start))
            shots.save(shot, "5-saved")
            wait_title(viewer, ring_title(5), p.frame)

            # The launcher's extra files, each opened and shown under its name.
            for k in range(len(ring) - len(launcher.extra_files) + 1, len(ring) + 1):
                name = ring[k - 1]
                display.key("bracketright")
                log("title: " + wait_title(viewer, ring_title(k), p.frame))
                shot = wait_shot(display, viewer, "the file " + name,
                                 lambda s: shows_file_mode_model(s, launcher.extra_files[name]), p.frame)
                shots.save(shot, "%d-%s" % (k, os.path.splitext(name)[0]))

            # And round to the first file again.
            display.key("bracketright")
            wait_title(viewer, ring_title(1), p.frame)


# --- camera: file mode's camera and both sides of faces ------------------------

def settled(display, viewer, before, timeout, what):
    """The first screenshot that differs from `before` (None: any) and stays
    the same in the next one, the view having come to rest."""
    last = [None]

    def probe():
        check_alive(viewer)
        shot = display.screenshot(viewer.window)
        pixels = bytes(shot.pixels)
        rest = pixels == last[0] and (before is None or pixels != bytes(before.pixels))
        last[0] = pixels
        return shot if rest else None
    return xh.wait_for(what, probe, timeout, interval=0.15)


def share(shot, colour):
    return len(scenes.pixels_of(shot, colour)) / (shot.width * shot.height)


def inside_window(box, shot):
    left, top, right, bottom = box
    return left > 0 and top > 0 and right < shot.width - 1 and bottom < shot.height - 1


def wheel(display, window, at, notches):
    """Turns the wheel away from the user (up) `notches` times with the
    cursor at `at` in the window; towards the user for negative notches."""
    ox, oy = display.origin(window)
    display.move(ox + at[0], oy + at[1])
    time.sleep(0.1)
    for _ in range(abs(notches)):
        button = 4 if notches > 0 else 5
        display.button(button, True)
        display.button(button, False)
        time.sleep(0.05)


def check_both_sides(display, viewer, shots, timeout):
    """A single-sided quad facing the front: seen from the front, then
    turned 150 degrees, from behind, lit from its own side (brighter than
    the light's ambient part alone, which is all one-sided lighting gives
    a face seen from behind); with B from behind it is gone, and turned back
    to the front it is there again."""
    def orange(shot):
        return scenes.pixels_of(shot, "orange")

    def brightest(shot):
        return max((xh.rgb(shot.pixels[y * shot.width + x])[0] for x, y in orange(shot)), default=0)

    # The file mode's global ambient light on the quad's red of 1.0.
    ambient_only = models.FILE_MODE_AMBIENT_GAIN * 255
    front = settled(display, viewer, None, timeout, "the quad from the front")
    shots.save(front, "1-quad-front")
    steps = [("turned 150 degrees: from behind", 150, True), ("B: back faces culled", "b", False),
             ("turned back to the front", -150, True)]
    before = None
    for i, (what, action, seen) in enumerate([("from the front", None, True)] + steps):
        if isinstance(action, str):
            display.key(action)
        elif action:
            start = 250 if action > 0 else 600
            display.drag(viewer.window, 1, (start, 520), (start + action, 520))
        shot = settled(display, viewer, before, timeout, what) if before else front
        shots.save(shot, "1-quad-%d" % i)
        found = len(orange(shot)) / (shot.width * shot.height)
        log("quad, %s: %.1f%% of the window, brightest red %d" % (what, 100 * found, brightest(shot)))
        if seen:
            check(found > 0.02, "%s: the quad is not seen (%.4f of the window)" % (what, found))
            check(brightest(shot) > 2 * ambient_only,
                  "%s: the quad's brightest red is %d: not lit from its own side" % (what, brightest(shot)))
        else:
            check(found < 0.0005, "%s: the quad is still seen (%.4f of the window)" % (what, found))
        before = shot
    display.key("b")  # both sides again, which from the front looks the same


def check_level_horizon(display, viewer, shots, timeout):
    """The view tilted to 65 degrees from above, then turned a full turn in
    eight drags: in every view the pole stands upright on the screen and the
    disc's left and right ends are level."""
    first = settled(display, viewer, None, timeout, "the pole on the disc")
    display.drag(viewer.window, 1, (400, 150), (400, 190))
    before = settled(display, viewer, first, timeout, "the tilted view")
    shots.save(before, "2-tilt-0")
    leans, tilts = [], []
    for step in range(9):
        if step:
            display.drag(viewer.window, 1, (200, 560), (245, 560))
            before = settled(display, viewer, before, timeout, "the view after turn %d" % step)
            shots.save(before, "2-tilt-%d" % step)
        pole = scenes.pixels_of(before, "red")
        disc = scenes.pixels_of(before, "green")
        check(len(pole) > 100 and len(disc) > 2000, "turn %d: the pole or the disc is missing" % step)
        top, bottom = min(y for _, y in pole), max(y for _, y in pole)
        quarter = (bottom - top) / 4

        def mean_x(lo, hi):
            xs = [x for x, y in pole if lo <= y <= hi]
            return sum(xs) / len(xs)
        lean = mean_x(top, top + quarter) - mean_x(bottom - quarter, bottom)
        left, right = min(x for x, _ in disc), max(x for x, _ in disc)
        tilt = (statistics.mean(y for x, y in disc if x <= left + 1)
                - statistics.mean(y for x, y in disc if x >= right - 1))
        leans.append(lean)
        tilts.append(tilt)
        check(abs(lean) <= 2.5, "turn %d: the pole leans %.1f pixels over its height" % (step, lean))
        check(abs(tilt) <= 3, "turn %d: the disc's ends differ by %.1f pixels in height" % (step, tilt))
    log("level through a full turn: the pole leans %s px, the disc's ends differ by %s px"
        % (" ".join("%.1f" % x for x in leans), " ".join("%.1f" % x for x in tilts)))


def check_aircraft(display, viewer, shots, timeout):
    """Two small jets beside ribbons a thousand times their size: both jets
    whole and of a useful size at the start; the wheel zooms toward the
    point under the cursor, which stays there; a middle drag moves the
    picture with the cursor; Home goes back; F on the red jet fills the view
    with it."""
    window = viewer.window
    start = settled(display, viewer, None, timeout, "the aircraft scene")
    shots.save(start, "3-aircraft-start")
    jets = {c: scenes.box_of(scenes.pixels_of(start, c)) for c in ("red", "green")}
    for colour, box in jets.items():
        check(box is not None, "the %s jet is not seen" % colour)
        width = box[2] - box[0] + 1
        check(width > 0.12 * start.width, "the %s jet is %d pixels long" % (colour, width))
        check(inside_window(box, start), "the %s jet reaches the window's edge: %s" % (colour, box))
    log("jets at the start: red %s, green %s" % (jets["red"], jets["green"]))

    # The wheel, over the green jet: it grows, and what was under the
    # cursor stays under it.
    green = scenes.pixels_of(start, "green")
    cx, cy = (round(v) for v in scenes.centroid(green))
    wheel(display, window, (cx, cy), 2)
    zoomed = settled(display, viewer, start, timeout, "the view after the wheel")
    shots.save(zoomed, "3-aircraft-wheel")
    box = scenes.box_of(scenes.pixels_of(zoomed, "green"))
    grown = (box[2] - box[0]) / (jets["green"][2] - jets["green"][0])
    check(grown > 1.3, "two notches of the wheel grew the green jet %.2f times" % grown)
    near = [(cx + dx, cy + dy) for dx in (-2, 0, 2) for dy in (-2, 0, 2)]
    under = set(near) & set(scenes.pixels_of(zoomed, "green"))
    check(len(under) >= 7, "the point under the cursor moved away from the green jet")
    log("wheel: the green jet grew %.2f times about the cursor" % grown)

    # Home, then a middle drag: the jets move with the cursor.
    display.key("Home")
    home = settled(display, viewer, zoomed, timeout, "the starting view after Home")
    check(bytes(home.pixels) == bytes(start.pixels), "Home does not give the starting view back")
    display.drag(window, 2, (400, 450), (460, 490))
    panned = settled(display, viewer, home, timeout, "the view after a middle drag")
    shots.save(panned, "3-aircraft-pan")
    moved = scenes.box_of(scenes.pixels_of(panned, "red"))
    shift = (moved[0] - jets["red"][0], moved[1] - jets["red"][1])
    check(abs(shift[0] - 60) <= 8 and abs(shift[1] - 40) <= 8,
          "a middle drag of (60, 40) moved the red jet by %s" % (shift,))
    log("pan: a middle drag of (60, 40) moved the red jet by %s" % (shift,))

    # F over the red jet fills the view with it.
    display.key("Home")
    home = settled(display, viewer, panned, timeout, "the starting view after Home")
    rx, ry = (round(v) for v in scenes.centroid(scenes.pixels_of(home, "red")))
    ox, oy = display.origin(window)
    display.move(ox + rx, oy + ry)
    time.sleep(0.1)
    display.key("f")
    framed = settled(display, viewer, home, timeout, "the red jet framed")
    shots.save(framed, "3-aircraft-f")
    box = scenes.box_of(scenes.pixels_of(framed, "red"))
    width, height = box[2] - box[0] + 1, box[3] - box[1] + 1
    # The sphere around the jet takes 90 % of the shorter side; the jet, long
    # and seen at an angle, more than half the window across and three
    # times its length at the start.
    check((width >= 0.5 * framed.width or height >= 0.5 * framed.height)
          and width >= 3 * (jets["red"][2] - jets["red"][0] + 1),
          "F: the red jet takes %dx%d pixels" % (width, height))
    check(inside_window(box, framed), "F: the red jet reaches the window's edge: %s" % (box,))
    log("F: the red jet takes %dx%d pixels of %dx%d" % (width, height, framed.width, framed.height))


def check_track(display, viewer, shots, timeout):
    """A race track seen from outside: the walls, which face the track, and
    the tunnel roof, which faces down, are seen from behind; with B the
    roof is gone."""
    shot = settled(display, viewer, None, timeout, "the race track")
    shots.save(shot, "4-track")
    walls, roof = share(shot, "yellow"), share(shot, "blue")
    log("track from outside: outer wall %.2f%%, tunnel roof %.2f%% of the window" % (100 * walls, 100 * roof))
    check(walls > 0.01 and roof > 0.002, "the walls or the roof seen from outside are missing")
    display.key("b")
    culled = settled(display, viewer, shot, timeout, "the race track with back faces culled")
    shots.save(culled, "4-track-b")
    check(share(culled, "blue") < 0.0002, "with B the tunnel roof is still seen from above")
    check(share(culled, "yellow") < walls, "with B the outer wall seen from behind is still there")
    display.key("b")


def file_mode_camera(launcher):
    """File mode with --no-spin on the scenes of scenes.py, stepped through
    with "]": both sides of a single-sided quad and B; a level horizon
    through a full turn of a tilted view; the jets of the aircraft-like
    scene at a useful size, the wheel, a pan, Home and F; the race track's
    walls and roof from outside."""
    p = launcher.profile
    shots = launcher.shots("camera")
    with xh.temp_folder("camera") as folder:
        models_folder = os.path.join(folder, "scenes")
        os.makedirs(models_folder)
        write_files(models_folder, {name: make() for name, make in scenes.SCENES.items()})
        names = sorted(scenes.SCENES)
        title = lambda k: re.escape("%s (%d/%d) - Tessaly" % (names[k - 1], k, len(names)))  # noqa: E731
        with xh.open_display() as display, \
                launcher.run(display, folder, ["--no-spin", models_folder], file_mode=True) as viewer:
            viewer.wait_window(p.start)
            wait_title(viewer, title(1), p.start)
            display.point_at(viewer.window)
            checks = [check_both_sides, check_level_horizon, check_aircraft, check_track]
            for k, check_scene in enumerate(checks, 1):
                if k > 1:
                    display.key("bracketright")
                    wait_title(viewer, title(k), p.frame)
                check_scene(display, viewer, shots, p.frame)
            check(viewer.alive(), "the viewer ended:\n" + viewer.stderr())


# --- animation: an animated file plays, pauses and steps ---------------------------

# The real animated file shown at two frames, from the corpus.
ANIMATED_CORPUS_FILE = "04_assimp_motioncapturerom.ase"


def frame_of(viewer, name, count, timeout):
    """The frame the title gives, N of " - frame N/count"."""
    title = wait_title(viewer, re.escape("%s (1/1) - Tessaly - frame " % name) + r"\d+/%d" % count,
                       timeout)
    return int(re.search(r"frame (\d+)/", title).group(1))


def red_height(shot):
    """Where the red cube is up the window: the mean y of its pixels (smaller
    is higher), or None when it is not seen."""
    red = scenes.pixels_of(shot, "red")
    return scenes.centroid(red)[1] if len(red) > 200 else None


def settled_frame(display, viewer, name, count, timeout):
    """While the animation is paused: a screenshot and the title's frame
    taken when two screenshots in a row agree on the cube's height and the
    title did not change between them."""
    def probe():
        check_alive(viewer)
        before = frame_of(viewer, name, count, timeout)
        first = display.screenshot(viewer.window)
        time.sleep(0.2)
        second = display.screenshot(viewer.window)
        after = frame_of(viewer, name, count, timeout)
        a, b = red_height(first), red_height(second)
        if before != after or a is None or b is None or abs(a - b) > 1.5:
            return None
        return second, after
    return xh.wait_for("a paused frame", probe, timeout, interval=0.1)


def check_playing_fixture(display, viewer, shots, name, timeout):
    """The cube rises as it plays; Space keeps its pose while the spin
    turns the view; "." and "," step it one frame up and down, the title
    following."""
    count = 31
    start = wait_shot(display, viewer, "the red cube", lambda s: red_height(s) is not None, timeout)
    shots.save(start, "1-playing")
    first_frame = frame_of(viewer, name, count, timeout)
    h0 = red_height(start)

    # Playing: another pose at another time (the loop lasts a second).
    def moved():
        shot = display.screenshot(viewer.window)
        h = red_height(shot)
        return shot if h is not None and abs(h - h0) > 15 else None
    later = xh.wait_for("the cube at another height", moved, timeout, interval=0.05)
    shots.save(later, "2-playing-later")
    log("playing: the cube's height went from %.0f to %.0f px (title frame %d at the start)"
        % (h0, red_height(later), first_frame))

    # Space: the pose holds while the spin goes on. The plate's picture
    # changes as the view turns; the cube's height stays.
    display.key("space")
    paused, frame = settled_frame(display, viewer, name, count, timeout)
    shots.save(paused, "3-paused")
    plate = set(scenes.pixels_of(paused, "green"))
    spun = []

    def turned():
        shot = display.screenshot(viewer.window)
        h = red_height(shot)
        check(h is not None and abs(h - red_height(paused)) <= 2,
              "paused, the cube moved from %.1f to %s px" % (red_height(paused), h))
        spun.append(len(plate ^ set(scenes.pixels_of(shot, "green"))))
        return shot if spun[-1] > 500 else None
    again = xh.wait_for("the view turning while paused", turned, timeout, interval=0.2)
    time.sleep(0.5)
    frame_again = frame_of(viewer, name, count, timeout)
    shots.save(again, "4-paused-turned")
    check(frame_again == frame, "paused at frame %d, the title then says %d" % (frame, frame_again))
    log("Space: paused at frame %d/%d, the cube stays at %.1f px while the view turns (%d plate "
        "pixels changed)" % (frame, count, red_height(paused), spun[-1]))

    # "." three times, then "," three times: up three frames and back. Paused
    # between two frames, a step goes to a whole frame: "." and "," first
    # put the cube on the whole frame the title gives.
    for key in ("period", "comma"):
        display.key(key)
    wait_title(viewer, re.escape("%s (1/1) - Tessaly - frame %d/%d" % (name, frame, count)), timeout)
    whole, _ = settled_frame(display, viewer, name, count, timeout)
    heights = [red_height(whole)]
    for key, step in (("period", +1), ("comma", -1)):
        for _ in range(3):
            display.key(key)
            frame = (frame - 1 + step) % count + 1
            wait_title(viewer, re.escape("%s (1/1) - Tessaly - frame %d/%d" % (name, frame, count)), timeout)
        shot, _ = settled_frame(display, viewer, name, count, timeout)
        shots.save(shot, "5-stepped-%s" % key)
        heights.append(red_height(shot))
    log("'.' x3 then ',' x3: frame back to %d, cube at %s px" % (frame, ", ".join("%.1f" % h for h in heights)))
    # Three frames rise 0.8 units, several pixels at this size; the cube
    # rises only when it is not at the top of its loop.
    if frame <= count - 3:
        check(heights[0] - heights[1] >= 4, "three frames forward did not lift the cube: %s" % heights)
    check(abs(heights[2] - heights[0]) <= 2, "three frames back did not bring the cube back: %s" % heights)


def check_real_animation(display, viewer, shots, name, timeout):
    """A real animated file, still: two paused frames some way apart show
    different poses."""
    count = 1359
    wait_shot(display, viewer, "a frame of " + name,
              lambda shot: framed(shot) and shot.bbox(BG, BG_TOLERANCE), timeout)
    pictures = []
    for k in range(2):
        if k:
            display.key("space")  # play on for a while
            time.sleep(3)
        display.key("space")
        frame = None

        def still():
            a = display.screenshot(viewer.window)
            f = frame_of(viewer, name, count, timeout)
            time.sleep(0.3)
            b = display.screenshot(viewer.window)
            return (b, f) if bytes(a.pixels) == bytes(b.pixels) and f == frame_of(viewer, name, count, timeout) \
                else None
        shot, frame = xh.wait_for("a paused frame of " + name, still, timeout, interval=0.1)
        shots.save(shot, "6-%s-frame-%d" % (os.path.splitext(name)[0], frame))
        pictures.append((frame, shot))
    (f1, a), (f2, b) = pictures
    check(f1 != f2, "%s: both pictures are of frame %d" % (name, f1))
    check(bytes(a.pixels) != bytes(b.pixels), "%s: frames %d and %d look the same" % (name, f1, f2))
    box_a, box_b = a.bbox(BG, BG_TOLERANCE), b.bbox(BG, BG_TOLERANCE)
    check(box_a and box_b and inside_window(box_a, a) and inside_window(box_b, b),
          "%s: the model leaves the window: %s, %s" % (name, box_a, box_b))
    log("%s: frames %d and %d differ; boxes %s and %s" % (name, f1, f2, box_a, box_b))


def file_mode_animation(launcher, corpus=None):
    """An animated scene in file mode: it plays on loading (its pose changes
    with time), Space keeps the pose while the spin goes on, "." and ","
    step it, the title giving the frame; then a real animated file, with
    --no-spin, shows different poses at two frames."""
    p = launcher.profile
    shots = launcher.shots("animation")
    with xh.temp_folder("animation") as folder:
        write_files(folder, {"rising.ase": scenes.animated_scene()})
        with xh.open_display() as display, \
                launcher.run(display, folder, [os.path.join(folder, "rising.ase")], file_mode=True) as viewer:
            viewer.wait_window(p.start)
            display.point_at(viewer.window)
            check_playing_fixture(display, viewer, shots, "rising.ase", p.frame)
            check(viewer.alive(), "the viewer ended:\n" + viewer.stderr())
        real = os.path.join(corpus, ANIMATED_CORPUS_FILE) if corpus else None
        if not real or not os.path.exists(real):
            log("no %s: the real file is left out" % ANIMATED_CORPUS_FILE)
            return
        with xh.open_display() as display, \
                launcher.run(display, folder, ["--no-spin", real], file_mode=True) as viewer:
            viewer.wait_window(p.start)
            display.point_at(viewer.window)
            check_real_animation(display, viewer, shots, ANIMATED_CORPUS_FILE, p.start)
            check(viewer.alive(), "the viewer ended:\n" + viewer.stderr())


# -----------------------------------------------------------------------------

# The scenarios by the name a test script's command line gives them.
SCENARIOS = {"input": interactive, "errors": load_errors, "bundled": bundled_models, "files": file_mode,
             "camera": file_mode_camera, "animation": file_mode_animation}


def launched(make_launcher, scenario):
    """A test taking the path of what to start, then the scenario's own
    arguments: the scenario run with make_launcher(path)."""
    return lambda path, *arguments: scenario(make_launcher(path), *arguments)
