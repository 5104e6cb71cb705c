#!/usr/bin/env python3
"""End-to-end tests of the Windows viewer, tessaly.exe, under Wine on a
private Xvfb: the scenarios of scenarios.py, which e2e_viewer.py runs on the
Linux binary, with a launcher that starts `wine tessaly.exe` and waits longer
(Wine is slow to start and its windows take longer). Wine's windows are X11
windows with the same titles, so the screenshots and X input work on them.
What X11 cannot see (the window class and outer size, WM_APP, the error box's
text) goes through win32_helper.exe, run in the same Wine prefix.

    e2e_windows.py input   BIN_DIR           spin, colours, keys, drags, WM_APP
                                             posted by the helper, close
    e2e_windows.py errors  BIN_DIR           missing and malformed models: the
                                             box's stop icon and text
    e2e_windows.py bundled BIN_DIR MODELS    the six shipped models on screen
    e2e_windows.py files   BIN_DIR CORPUS    file mode: command line, titles, keys,
                                             Home, a broken file, reload on save,
                                             a non-ASCII file name
    e2e_windows.py camera  BIN_DIR           file mode's camera (drags, the wheel,
                                             the middle button, F, Home) and both
                                             sides of faces
    e2e_windows.py animation BIN_DIR [CORPUS] an animated scene plays, pauses with
                                             Space while the spin goes on, steps
                                             with "." and ","; a real animated file
                                             at two frames

BIN_DIR holds tessaly.exe and win32_helper.exe. WINEPREFIX names the prefix
(scripts/test-windows.sh makes one per run). Screenshots go to
$TESSALY_E2E_SHOTS/windows-<test>/ when that is set. Exit code 0 on success,
1 on failure, 77 when the test cannot run here.
"""

import contextlib
import os
import re
import shutil
import subprocess
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support", "python"))

import scenarios  # noqa: E402
from tessaly_testlib import viewer_harness as vh  # noqa: E402
from tessaly_testlib import xharness as xh  # noqa: E402
from tessaly_testlib.xharness import check, log  # noqa: E402

# The first line of the error box: the error's class and where it was raised.
ADDRESS = r"Exception EParseError in module tessaly\.exe at [0-9A-F]{16}\.\n"
# A file name sorted after the others of the file mode's folder, outside
# every ANSI code page: the viewer must open it and show it in the title.
WIDE_NAME = "d_mod\u00e8le_\u98db\u884c\u6a5f.ase"


def wine():
    path = shutil.which("wine") or shutil.which("wine64")
    if not path:
        raise xh.Unavailable("wine is not installed")
    return path


class WineLauncher(vh.Launcher):
    """`wine tessaly.exe` from BIN_DIR, with win32_helper.exe beside it."""

    name = "tessaly.exe"
    # A cold Wine start on a busy machine takes many seconds.
    profile = vh.Profile(start=180, frame=60, spin=60, settle=20, exit=60, command=120)
    shots_prefix = "windows-"
    newline = rb"\r?\n"
    report_patterns = [ADDRESS]
    extra_files = {WIDE_NAME: 6}

    def __init__(self, bin_dir):
        super().__init__(os.path.join(bin_dir, "tessaly.exe"))
        self.wine = wine()
        self.helper = os.path.join(bin_dir, "win32_helper.exe")
        check(os.path.exists(self.helper), "no " + self.helper)

    def command(self, arguments=()):
        return [self.wine, self.path] + list(arguments)

    def run_helper(self, *args, timeout=60):
        """One run of win32_helper.exe: its exit code and what it printed."""
        done = subprocess.run([self.wine, self.helper] + list(args), stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=timeout)
        # The helper writes in text mode: CR LF line ends.
        return done.returncode, done.stdout.decode("utf-8", "replace").replace("\r\n", "\n").strip()

    def check_window(self, display, viewer):
        """X11 sees Wine's window class and the inner size only: the helper
        finds the window of class Morvane and gives its outer size."""
        code, out = self.run_helper("find")
        m = re.fullmatch(r"(\d+)x(\d+)", out)
        size = (int(m.group(1)), int(m.group(2))) if code == 0 and m else None
        check(size == (800, 600), "the Morvane window's outer size is %s, not 800x600" % (size,))
        log("window %#x: class Morvane, outer size 800x600" % viewer.window)

    @contextlib.contextmanager
    def app_poster(self, display, viewer, count):
        """The helper posts the WM_APP messages: started ahead, so that the
        posting itself takes no Wine start-up."""
        proc = subprocess.Popen([self.wine, self.helper, "post-app", str(count)], stdin=subprocess.PIPE,
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        try:
            line = proc.stdout.readline().strip()
            check(line == b"ready", "the WM_APP helper did not find the window (%r)" % line)

            def post():
                proc.stdin.write(b"\n")
                proc.stdin.flush()
                check(proc.stdout.readline().startswith(b"posted"), "the WM_APP helper stopped")
            yield post
        finally:
            proc.stdin.close()
            try:
                proc.wait(30)
            except subprocess.TimeoutExpired:
                proc.kill()

    def read_error_box(self, display, box, shot):
        """The box shows the stop icon, and the helper reads its text."""
        check(stop_icon_shown(shot), "the box shows no stop icon")
        code, text = self.run_helper("box", xh.ERROR_TITLE)
        check(code == 0, "the helper found no box")
        return text

    def dismiss_error_box(self, display, box):
        self.run_helper("close-box", xh.ERROR_TITLE)

    def reported_path(self, path):
        # The viewer joins the folder as given and the file's name with
        # Windows' separator: the file's name alone is looked for.
        return os.path.basename(path)


def stop_icon_shown(shot):
    """The stop icon is a red disc: a patch of strongly red pixels."""
    red = sum(n for v, n in shot.histogram().items()
              if xh.rgb(v)[0] > 180 and xh.rgb(v)[1] < 90 and xh.rgb(v)[2] < 90)
    return red >= 50


def main(argv):
    tests = {name: scenarios.launched(WineLauncher, scenario) for name, scenario in scenarios.SCENARIOS.items()}
    return xh.main(__doc__, tests, argv)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
