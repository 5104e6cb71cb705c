"""Running the programs under test."""

import subprocess

from .xharness import check


def run(command, what=None, timeout=600, cwd=None):
    """Runs `command` with its output captured as text. With `what`, a
    non-zero exit fails the test, naming it and showing the output, and the
    standard output is returned; without, the finished process is."""
    proc = subprocess.run(command, capture_output=True, text=True, errors="replace", timeout=timeout,
                          cwd=cwd)
    if what is None:
        return proc
    check(proc.returncode == 0, "%s gave exit code %d:\n%s%s" % (what, proc.returncode, proc.stdout,
                                                                proc.stderr))
    return proc.stdout
