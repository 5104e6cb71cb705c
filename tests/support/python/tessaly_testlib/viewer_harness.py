"""What the end-to-end tests know about the viewer on screen, on top of the X
harness (xharness): the clear colour and the shades of the test models,
waiting for a frame, a model, a height or a title, the file mode's viewer, and
the launcher that starts the viewer and says what differs from one platform
to another. NativeLauncher starts the Linux binary; e2e_windows.py has the
one that starts `wine tessaly.exe`.
"""

import contextlib
import os
import re
import statistics
import time
from typing import NamedTuple

from . import e2e_models as models
from . import xharness as xh
from .xharness import check, log

BG = models.BACKGROUND
BG_TOLERANCE = 3
# Colour bytes may round either way and Mesa's lighting is not exact to the
# last bit.
SHADE_TOLERANCE = 5


# --- Reading a frame ---------------------------------------------------------

def on_segment(colour, dark, bright, tolerance=SHADE_TOLERANCE):
    """Whether colour lies on the straight line from dark to bright."""
    d = [b - a for a, b in zip(dark, bright)]
    length2 = sum(x * x for x in d)
    t = sum((c - a) * x for c, a, x in zip(colour, dark, d)) / length2
    t = min(1.0, max(0.0, t))
    return all(abs(c - (a + t * x)) <= tolerance for c, a, x in zip(colour, dark, d))


def shade_share(shot, dark, bright):
    """The share of the foreground pixels whose colour lies between dark and
    bright, and the number of foreground pixels."""
    fg = shot.foreground(BG, BG_TOLERANCE)
    total = sum(fg.values())
    if not total:
        return 0.0, 0
    return sum(n for v, n in fg.items() if on_segment(xh.rgb(v), dark, bright)) / total, total


def model_share(shot, number):
    """The share of the foreground pixels whose colour is a shade of test
    model `number` under the default view's light, and the number of
    foreground pixels."""
    return shade_share(shot, *models.shade_range(number))


def shown_model(shot):
    """The test model a frame shows (1..6), or None when none is clearly
    there: nearly all its foreground pixels must be that model's shades."""
    best = max(range(1, 7), key=lambda k: model_share(shot, k)[0])
    share, total = model_share(shot, best)
    return best if share >= 0.97 and total >= 500 else None


def shows_file_mode_model(shot, number):
    """Whether nearly all foreground pixels are shades of test model `number`
    under the file mode's light."""
    share, total = shade_share(shot, *models.shade_range(number, file_mode=True))
    return total >= 200 and share >= 0.97


def top_colours(shot, n=6):
    fg = shot.foreground(BG, BG_TOLERANCE)
    return [(xh.rgb(v), c) for v, c in sorted(fg.items(), key=lambda kv: -kv[1])[:n]]


def height(shot):
    box = shot.bbox(BG, BG_TOLERANCE)
    return 0 if box is None else box[3] - box[1] + 1


def framed(shot):
    """Whether a frame is drawn: the corners show the clear colour (the
    window is black before the first frame)."""
    w, h = shot.width, shot.height
    return all(xh.near(shot.at(x, y), BG, BG_TOLERANCE) for x in (0, w - 1) for y in (0, h - 1))


# --- Waiting for the viewer --------------------------------------------------

def check_alive(viewer):
    check(viewer.alive(), "the viewer ended (exit code %s)\n%s" % (viewer.proc.poll(), viewer.stderr()))


def wait_shot(display, viewer, what, test, timeout, interval=0.1):
    """Screenshots of the viewer's window until one passes `test`; that one."""
    def probe():
        check_alive(viewer)
        shot = display.screenshot(viewer.window)
        return shot if test(shot) else None
    return xh.wait_for(what, probe, timeout, interval)


def wait_model(display, viewer, number, timeout):
    """Polls frames until test model `number` is on screen; the frame."""
    return wait_shot(display, viewer, "test model %d on screen" % number,
                     lambda shot: shown_model(shot) == number, timeout)


def wait_first_frame(display, viewer, timeout):
    """Polls until a frame is drawn, with something on it besides the clear
    colour."""
    return wait_shot(display, viewer, "the first frame",
                     lambda shot: framed(shot) and shot.foreground_fraction(BG, BG_TOLERANCE), timeout)


def median_height(display, viewer, count=5, pause=0.07):
    heights = []
    for _ in range(count):
        heights.append(height(display.screenshot(viewer.window)))
        time.sleep(pause)
    return statistics.median(heights)


def wait_height(display, viewer, what, expect, timeout):
    """Measures the model's height (the median of three frames) until
    `expect` accepts it; that height. A failure gives the last ones seen."""
    seen = []

    def measured():
        seen.append(median_height(display, viewer, 3))
        return seen[-1] if expect(seen[-1]) else None
    try:
        return xh.wait_for(what, measured, timeout, interval=0.05)
    except xh.TestFailure as failure:
        raise xh.TestFailure("%s: heights seen last %s" % (failure, seen[-3:]))


# --- The file mode -----------------------------------------------------------

class FileModeViewer(xh.Viewer):
    """The viewer in file mode: its title names the file shown, so its window
    is the one whose title ends as the file mode's titles do."""

    def wait_window(self, timeout=60):
        def probe():
            check_alive(self)
            for w in self.display.windows():
                title = self.display.title(w) or ""
                attrs = self.display.attributes(w)
                if re.search(r" - Tessaly( - .*)?$", title) and attrs and attrs.map_state == xh.IsViewable:
                    return w
            return None
        self.window = xh.wait_for("the viewer window", probe, timeout)
        return self.window

    def title(self):
        return self.display.title(self.window) or ""


def wait_title(viewer, expected, timeout):
    """Polls until the title matches the pattern; the title."""
    def probe():
        check_alive(viewer)
        title = viewer.title()
        return title if re.fullmatch(expected, title) else None
    try:
        return xh.wait_for("a title like %r" % expected, probe, timeout)
    except xh.TestFailure as failure:
        raise xh.TestFailure("%s; the title is %r" % (failure, viewer.title()))


def write_files(folder, texts):
    """Writes each text (file name -> text) into folder, with LF line ends."""
    for name, text in texts.items():
        with open(os.path.join(folder, name), "w", newline="\n") as fh:
            fh.write(text)


# --- Starting the viewer -----------------------------------------------------

class Profile(NamedTuple):
    """How long the viewer may take, in seconds."""
    start: float    # to show its window and first frame once started
    frame: float    # to show a model or a title after a key
    spin: float     # to turn a face towards the viewer
    settle: float   # to show the model's new height after a drag
    exit: float     # to end once its window is closed or its box dismissed
    command: float  # a run that ends by itself: a bad command line, --version


NATIVE = Profile(start=60, frame=30, spin=30, settle=10, exit=30, command=60)


class Launcher:
    """Starts the viewer and reaches it where the platforms differ. This one
    starts the native binary at `path` and does all the native way; the
    scenarios (scenarios.py) are written against it, and a subclass for
    another platform overrides what differs there."""

    name = "tessaly"          # the program, as the messages name it
    profile = NATIVE
    shots_prefix = ""         # before the test's name in the screenshot folder
    newline = rb"\n"          # the line end of what it prints
    # Patterns the error report must match before those of each case.
    report_patterns = []
    # More files for the file mode's folder: file name -> test model number.
    # They sort after the others and each is stepped to and seen.
    extra_files = {}

    def __init__(self, path):
        self.path = path

    def command(self, arguments=()):
        return [self.path] + list(arguments)

    def start(self, display, folder, arguments=(), env=None, file_mode=False):
        kind = FileModeViewer if file_mode else xh.Viewer
        return kind(display, self.command(arguments), folder, env)

    def run(self, display, folder, arguments=(), file_mode=False, close=True):
        """The viewer started, as a `with` block: see xharness.running; with
        close=False it is only killed at the end."""
        viewer = self.start(display, folder, arguments, file_mode=file_mode)
        return xh.running(viewer, self.profile.exit if close else None)

    def shots(self, test):
        return xh.shots_for(self.shots_prefix + test)

    def check_window(self, display, viewer):
        """The window is 800x600 and of the class Morvane."""
        attrs = display.attributes(viewer.window)
        check((attrs.width, attrs.height) == (800, 600),
              "window is %dx%d, not 800x600" % (attrs.width, attrs.height))
        hint = display.class_hint(viewer.window)
        check(hint and xh.WINDOW_CLASS in hint, "WM_CLASS is %r, not %s" % (hint, xh.WINDOW_CLASS))
        log("window %#x, 800x600, WM_CLASS %r" % (viewer.window, hint))

    @contextlib.contextmanager
    def app_poster(self, display, viewer, count):
        """A function that sends `count` WM_APP messages to the viewer window
        each time it is called: X client messages of that type."""
        yield lambda: display.client_message(viewer.window, "WM_APP", repeat=count)

    def read_error_box(self, display, box, shot):
        """The text of the error box, checked for what else the platform's
        box shows; None where the box cannot be read back (SDL's X11 box):
        the report is then read from stderr."""
        return None

    def dismiss_error_box(self, display, box):
        """Presses Return on the message box, then Escape, then clicks where
        its button is, until it is gone."""
        ox, oy = display.origin(box)
        attrs = display.attributes(box)
        for attempt, how in enumerate(["Return", "Escape", "a click on its button"]):
            if attrs is None or not display.find_window(xh.ERROR_TITLE):
                return
            log("  dismissing the box with " + how)
            display.move(ox + attrs.width // 2, oy + attrs.height // 2)
            display.focus(box)
            if attempt == 0:
                display.key("Return")
            elif attempt == 1:
                display.key("Escape")
            else:
                display.move(ox + attrs.width - 40, oy + attrs.height - 20)
                display.button(1, True)
                display.button(1, False)
            deadline = time.time() + 5
            while time.time() < deadline and display.find_window(xh.ERROR_TITLE):
                time.sleep(0.1)
        check(not display.find_window(xh.ERROR_TITLE), "the message box does not go away")

    def reported_path(self, path):
        """How the viewer's messages name a file found in a folder."""
        return path


# --- A steady picture of file mode -------------------------------------------

def steady_shot(display, viewer, timeout):
    """A screenshot once the model is drawn and two frames a moment apart
    are the same."""
    def probe():
        check_alive(viewer)
        first = display.screenshot(viewer.window)
        if not (framed(first) and first.foreground_fraction(BG, BG_TOLERANCE)):
            return None
        time.sleep(0.3)
        second = display.screenshot(viewer.window)
        return second if second.pixels == first.pixels else None
    return xh.wait_for("a steady frame", probe, timeout, interval=0.2)


def file_mode_shot(launcher, display, folder, model, title_tail=""):
    """File mode's steady picture of the model; its title must be the
    file's, followed by the pattern title_tail (warnings, say). An animated
    file is paused and stepped to its first frame, the pose a glTF viewer
    shows at time 0."""
    name = os.path.basename(model)
    start = re.escape("%s (1/1) - Tessaly" % name) + title_tail
    with launcher.run(display, folder, ["--no-spin", model], file_mode=True) as viewer:
        viewer.wait_window(launcher.profile.start)
        title = wait_title(viewer, start + r"( - frame \d+/\d+)?", launcher.profile.frame)
        launcher.check_window(display, viewer)
        if re.search(r" - frame \d+/\d+$", title):
            first_frame(display, viewer, start, launcher.profile.frame)
        return steady_shot(display, viewer, launcher.profile.frame)


def first_frame(display, viewer, start, timeout):
    """Pauses a playing file and steps it to its first frame by its keys:
    "." then "," put it on the whole frame the title gives, then the
    shorter way round to frame 1."""
    frame_pattern = start + r" - frame (\d+)/(\d+)"
    display.key("space")
    time.sleep(0.3)
    frame, count = map(int, re.fullmatch(frame_pattern, viewer.title()).groups())
    for key in ("period", "comma"):
        display.key(key)
    wait_title(viewer, start + " - frame %d/%d" % (frame, count), timeout)
    back = frame - 1
    key, presses = ("comma", back) if back <= count - back else ("period", count - back)
    for _ in range(presses):
        display.key(key)
    wait_title(viewer, start + " - frame 1/%d" % count, timeout)
