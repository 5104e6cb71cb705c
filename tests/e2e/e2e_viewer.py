#!/usr/bin/env python3
"""End-to-end tests of the viewer on an X display, with real input and
screenshots.

    e2e_viewer.py input    VIEWER            spin, colours, keys, drags, WM_APP, close
    e2e_viewer.py errors   VIEWER            missing and malformed models, a box that
                                             cannot be shown
    e2e_viewer.py files    VIEWER CORPUS     file mode: command line, titles, keys,
                                             Home, a broken file, reload on save
    e2e_viewer.py bundled  VIEWER MODELS     the six shipped models on screen
    e2e_viewer.py camera   VIEWER            file mode's camera and both sides of
                                             faces on made-up scenes
    e2e_viewer.py animation VIEWER [CORPUS]  an animated scene plays, pauses while
                                             the spin goes on, steps; a real animated
                                             file at two frames
    e2e_viewer.py nodisplay VIEWER           no window system to reach, or a
                                             display named where none listens
    e2e_viewer.py startup  VIEWER            on a server where it is the only client
    e2e_viewer.py valgrind VIEWER SUPP SRC   one short run under memcheck

input, errors, files, bundled, camera and animation are the scenarios of scenarios.py, run on
the native binary; e2e_windows.py runs them on the Windows build under Wine.
CORPUS is the folder of real ASE files. Each test starts a private Xvfb
(windows of tests running side by side on one screen without a window
manager would cover each other); TESSALY_E2E_DISPLAY=existing uses $DISPLAY
instead, e.g. to watch. The viewer runs with LIBGL_ALWAYS_SOFTWARE=1 in a
temporary folder of small test models (tessaly_testlib/e2e_models.py). Screenshots go to
$TESSALY_E2E_SHOTS/<test>/ when that is set. Exit code 0 on success, 1 on
failure, 77 when the test cannot run here.
"""

import os
import re
import shutil
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support", "python"))

import scenarios  # noqa: E402
from tessaly_testlib import e2e_models as models  # noqa: E402
from tessaly_testlib import viewer_harness as vh  # noqa: E402
from tessaly_testlib import xharness as xh  # noqa: E402
from tessaly_testlib.xharness import check, log  # noqa: E402


# --- errors: the scenario, then a box that cannot be shown ----------------------

def test_errors(viewer_path):
    launcher = vh.Launcher(viewer_path)
    scenarios.load_errors(launcher)
    check_box_without_fonts(launcher)


def check_box_without_fonts(launcher):
    """An X server with only its built-in fonts has none that SDL's message
    box can draw with: the viewer still reports the error on stderr, adds
    why the box is missing, and ends with 1."""
    log("case: missing first model, no fonts for the box")
    with xh.open_display(["-noreset", "-fp", "built-ins"]) as display, xh.temp_folder("errors") as folder:
        models.write_test_models(folder, skip=["AH64.ASE"])
        with launcher.run(display, folder, close=False) as viewer:
            code = viewer.wait_exit(60)
            err = viewer.stderr()
            if code is None:
                check(not display.find_window(xh.ERROR_TITLE),
                      "this X server has fonts for the box; the case cannot run here")
            check(code == 1, "exit code %s, not 1\n%s" % (code, err))
            lines = err.strip().splitlines()
            check(len(lines) >= 2 and "Cannot open file" in err and "AH64.ASE" in err,
                  "stderr lacks the error:\n" + err)
            check(lines[-1].startswith("(the error box could not be shown: ") and lines[-1].endswith(")"),
                  "stderr does not end with why the box is missing:\n" + err)
            log("  no box, exit code 1, stderr: " + " | ".join(lines))


# --- nodisplay: no window system to reach --------------------------------------

NO_DISPLAY = "no display: set DISPLAY or WAYLAND_DISPLAY"


def free_display_number():
    """A display number no X server listens on here."""
    for number in range(4000, 5000):
        if not os.path.exists("/tmp/.X11-unix/X%d" % number) and not os.path.exists("/tmp/.X%d-lock" % number):
            return number
    raise xh.Unavailable("no free display number")


def test_nodisplay(viewer_path):
    """With no DISPLAY, WAYLAND_DISPLAY, Wayland socket folder or SDL driver
    named, the viewer ends at once with one line on stderr saying so. With a
    DISPLAY named where no server listens, it tries again for a moment, then
    says that it cannot connect to that display and why."""
    if any(os.access(os.path.join("/dev/dri", n), os.R_OK | os.W_OK)
           for n in (os.listdir("/dev/dri") if os.path.isdir("/dev/dri") else []) if n.startswith("card")):
        raise xh.Unavailable("a DRM device is open to us: kmsdrm may reach a screen here")
    number = free_display_number()
    cases = [
        # name, environment, the line expected, shortest time
        ("nothing named", {"XDG_RUNTIME_DIR": None}, re.escape(NO_DISPLAY), 0),
        ("a display where no server listens", {"XDG_RUNTIME_DIR": None, "DISPLAY": ":%d" % number},
         re.escape('cannot connect to display ":%d": no X server at /tmp/.X11-unix/X%d (' % (number, number))
         + r"[^()]+\)", 0.35),
    ]
    for name, env, expected, shortest in cases:
        with xh.temp_folder("nodisplay") as folder:
            models.write_test_models(folder)
            start = time.monotonic()
            with xh.running(vh.Launcher(viewer_path).start(None, folder, env=env)) as viewer:
                code = viewer.wait_exit(30)
                elapsed = time.monotonic() - start
            err = viewer.stderr()
            log("%s: exit code %s after %.3f s, stderr: %r" % (name, code, elapsed, err))
            check(code is not None, "%s: the viewer still runs after 30 s" % name)
            check(code != 0, "%s: exit code 0" % name)
            check(re.fullmatch(expected + "\n", err), "%s: stderr is not the one line %r" % (name, expected))
            # Well within a second on an idle machine; generous for a loaded one.
            check(shortest <= elapsed < 5, "%s: took %.1f s" % (name, elapsed))


# --- startup: the only client of a server that resets ---------------------------

def test_startup(viewer_path):
    """An X server resets when its last client leaves (Xvfb and Xorg do by
    default) and refuses connections for a moment meanwhile. The viewer,
    alone on such a server, must not close a connection of its own before
    opening the one it keeps: it starts every time, with nothing on stderr."""
    if not shutil.which("Xvfb"):
        raise xh.Unavailable("Xvfb is not installed")
    launcher = vh.Launcher(viewer_path)
    with xh.temp_folder("startup") as folder:
        models.write_test_models(folder)
        for attempt in range(1, 6):
            with xh.Display(private=True, connect=False) as server, \
                    launcher.run(server, folder, close=False) as viewer:
                time.sleep(3)
                err = viewer.stderr()
                check(viewer.alive() and not err,
                      "start %d: exit code %s, stderr:\n%s" % (attempt, viewer.proc.poll(), err))
        log("started 5 times of 5 as the only client")


# --- valgrind: one short run under memcheck ----------------------------------

LEAK_HEADER = re.compile(r"^==\d+== (.*) bytes in .* blocks are definitely lost")
ERROR_HEADER = re.compile(r"^==\d+== (Invalid (read|write|free)|Mismatched free|.*uninitialised)")
FRAME = re.compile(r"^==\d+==    (at|by) 0x[0-9A-F]+: (.*)$")
ALLOCATORS = ("malloc", "calloc", "realloc", "operator new", "memalign", "posix_memalign",
              "aligned_alloc", "strdup")


def own_sources(source_dir):
    names = set()
    for sub in ("viewer", "gl_binding", "ase_model", "token_stream"):
        folder = os.path.join(source_dir, sub)
        if os.path.isdir(folder):
            names.update(f for f in os.listdir(folder) if f.endswith((".cpp", ".h")))
    return names


def is_own_frame(frame, viewer_path, sources):
    if "(in %s)" % viewer_path in frame or "tessaly::" in frame:
        return True
    m = re.search(r"\(([^():]+):\d+\)$", frame)
    return bool(m and m.group(1) in sources)


def blame_own(log_text, viewer_path, sources):
    """Definite leaks allocated directly by our code and memory errors whose
    innermost frame is ours: the records of the log, as texts."""
    found = []
    record = []
    for line in log_text.splitlines() + [""]:
        if LEAK_HEADER.match(line) or ERROR_HEADER.match(line) or not FRAME.match(line):
            if record:
                header, frames = record[0], [FRAME.match(f).group(2) for f in record[1:]]
                if LEAK_HEADER.match(header):
                    # the first frame past the allocator is who allocated
                    callers = [f for f in frames if not f.split("(")[0].strip().startswith(ALLOCATORS)
                               and "vg_replace_malloc" not in f]
                    if callers and is_own_frame(callers[0], viewer_path, sources):
                        found.append("\n".join(record))
                elif frames and is_own_frame(frames[0], viewer_path, sources):
                    found.append("\n".join(record))
            record = [line] if (LEAK_HEADER.match(line) or ERROR_HEADER.match(line)) else []
        elif record:
            record.append(line)
    return found


def test_valgrind(viewer_path, suppressions, source_dir):
    if not shutil.which("valgrind"):
        raise xh.Unavailable("valgrind is not installed")
    viewer_path = os.path.realpath(viewer_path)
    with xh.open_display() as display, xh.temp_folder("valgrind") as folder:
        models.write_test_models(folder)
        log_path = os.path.join(folder, "memcheck.log")
        command = ["valgrind", "--tool=memcheck", "--leak-check=full", "--show-leak-kinds=definite",
                   "--errors-for-leak-kinds=definite", "--num-callers=30", "--child-silent-after-fork=yes",
                   "--log-file=" + log_path]
        if suppressions and os.path.exists(suppressions):
            command.append("--suppressions=" + suppressions)
        command.append(viewer_path)
        # softpipe: llvmpipe's JIT under memcheck is much slower to start
        viewer = xh.Viewer(display, command, folder, {"GALLIUM_DRIVER": "softpipe"})
        try:
            with xh.running(viewer, close_within=600):
                viewer.wait_window(timeout=600)
                vh.wait_model(display, viewer, 1, timeout=300)
                first = display.screenshot(viewer.window)
                xh.wait_for("the model to spin",
                            lambda: bytes(display.screenshot(viewer.window).pixels) != bytes(first.pixels), 120)
                display.point_at(viewer.window)
                display.key("bracketright")
                vh.wait_model(display, viewer, 2, timeout=300)
                display.key("bracketright")
                vh.wait_model(display, viewer, 3, timeout=300)
                display.client_message(viewer.window, "WM_APP")
            with open(log_path, encoding="latin-1") as fh:
                text = fh.read()
            summary = [l for l in text.splitlines() if "definitely lost:" in l or "ERROR SUMMARY" in l]
            log("\n".join(summary))
            own = blame_own(text, viewer_path, own_sources(source_dir))
            check(not own, "memcheck blames our code:\n\n" + "\n\n".join(own))
            log("no definite leak and no memory error from our own code")
        except BaseException:
            if os.path.exists(log_path):
                with open(log_path, encoding="latin-1") as fh:
                    log(fh.read()[-20000:])
            raise
        finally:
            keep = xh.shots_for("valgrind").folder
            if keep and os.path.exists(log_path):
                shutil.copy(log_path, keep)


# -----------------------------------------------------------------------------

def main(argv):
    tests = {name: scenarios.launched(vh.Launcher, scenario) for name, scenario in scenarios.SCENARIOS.items()}
    tests.update({"errors": test_errors, "nodisplay": test_nodisplay, "startup": test_startup,
                  "valgrind": test_valgrind})
    return xh.main(__doc__, tests, argv)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
