#!/usr/bin/env python3
"""Converts ASE files with tessaly-convert, as GLB and as .gltf with its
files beside it, and runs the Khronos glTF validator on every output: each
must give 0 errors and 0 warnings.

    convert_and_validate.py [--fixtures PROGRAM] CONVERTER NODE WORK INPUT...

An INPUT is an ASE file or a folder (its *.ase files, any case, below it);
a folder that is missing while FOLDER.unavailable says why (test models
apt-get could not download) is skipped with that reason.
With --fixtures, PROGRAM (the glTF writer's tests) runs first with
TESSALY_GLTF_FIXTURE_OUTPUTS=WORK/fixtures, where it keeps the GLB file of
each of its fixtures; those are validated with the rest.
WORK is emptied first; the outputs stay there for inspection, under
WORK/glb/<k>-<input name>/ and WORK/gltf/<k>-<input name>/, mirroring each
input's tree. Every input file must be converted (exit code 0, warnings
allowed) and give its output. Prints the converter's summary, the
validator's report and totals per format. Exit code 0 when all is clean, 1
otherwise, 2 on a bad command line.
"""

import os
import re
import shutil
import subprocess
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
HERE = os.path.dirname(os.path.abspath(__file__))
RUNNER = os.path.join(HERE, "validate.mjs")

FORMATS = [("glb", []), ("gltf", ["--gltf"])]
# The validator runner's line of totals for one file.
TOTALS = re.compile(r"^(.*): (\d+) errors, (\d+) warnings, \d+ infos, \d+ hints$")


def ase_files(folder):
    """The ASE files below a folder, relative to it, sorted."""
    found = []
    for parent, dirs, names in os.walk(folder):
        dirs.sort()
        found += [os.path.relpath(os.path.join(parent, n), folder)
                  for n in sorted(names) if n.lower().endswith(".ase")]
    return found


def convert(converter, source, target, options):
    """Runs the converter on one input into `target` (a folder for a folder,
    a file for a file); its exit code and stderr."""
    proc = subprocess.run([converter] + options + ["-o", target, source], capture_output=True,
                          text=True, errors="replace", timeout=1800)
    return proc.returncode, proc.stderr


def keep_fixtures(program, folder):
    """Runs the writer's tests, keeping their fixtures' GLB files in
    `folder`; the problems."""
    os.makedirs(folder)
    proc = subprocess.run([program], env=dict(os.environ, TESSALY_GLTF_FIXTURE_OUTPUTS=folder),
                          capture_output=True, text=True, errors="replace", timeout=1800)
    kept = [n for n in os.listdir(folder) if n.endswith(".glb")]
    print("%s: exit code %d; %d fixtures kept" % (program, proc.returncode, len(kept)))
    if proc.returncode != 0:
        return ["%s gave exit code %d\n%s" % (program, proc.returncode, proc.stdout[-4000:] + proc.stderr)]
    return [] if kept else ["%s kept no fixture in %s" % (program, folder)]


def main(argv):
    fixtures = None
    if len(argv) > 2 and argv[1] == "--fixtures":
        fixtures = argv[2]
        argv = argv[:1] + argv[3:]
    if len(argv) < 5:
        print(__doc__, file=sys.stderr)
        return 2
    converter, node, work = argv[1:4]
    inputs = [os.path.abspath(a) for a in argv[4:]]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)

    problems = keep_fixtures(fixtures, os.path.join(work, "fixtures")) if fixtures else []
    converted = {fmt: 0 for fmt, _ in FORMATS}
    for k, source in enumerate(inputs, 1):
        if not os.path.exists(source):
            unavailable = source.rstrip(os.sep) + ".unavailable"
            if os.path.isfile(unavailable):
                with open(unavailable, errors="replace") as why:
                    print("%s: skipped, not available: %s" % (source, why.read().strip()))
            else:
                problems.append("%s: no such file or folder" % source)
            continue
        label = "%d-%s" % (k, os.path.splitext(os.path.basename(source.rstrip(os.sep)))[0])
        folder = os.path.isdir(source)
        names = ase_files(source) if folder else [os.path.basename(source)]
        if not names:
            problems.append("%s: no ASE file in it" % source)
            continue
        for fmt, options in FORMATS:
            out = os.path.join(work, fmt, label)
            target = out if folder else os.path.join(out, os.path.splitext(names[0])[0] + "." + fmt)
            os.makedirs(out, exist_ok=True)
            code, err = convert(converter, source, target, options)
            lines = err.strip().splitlines()
            print("%s (%s): exit code %d; %s" % (source, fmt, code, lines[-1] if lines else "nothing on stderr"))
            if code != 0:
                problems.append("%s (%s): the converter gave exit code %d\n%s" % (source, fmt, code, err))
            for name in names:
                expected = os.path.join(out, os.path.splitext(name)[0] + "." + fmt)
                if os.path.isfile(expected):
                    converted[fmt] += 1
                else:
                    problems.append("%s (%s): no output %s" % (os.path.join(source, name) if folder else source,
                                                               fmt, expected))

    proc = subprocess.run([node, RUNNER, "--quiet", work], capture_output=True, text=True,
                          errors="replace", timeout=3600)
    report = proc.stdout + proc.stderr
    print(report, end="")
    totals = [TOTALS.match(line) for line in report.splitlines()]
    totals = [m for m in totals if m]
    for fmt in [f for f, _ in FORMATS] + (["fixtures"] if fixtures else []):
        mine = [m for m in totals if m.group(1).startswith(os.path.join(work, fmt) + os.sep)]
        print("%s: %d files written, %d validated: %d errors, %d warnings"
              % (fmt, converted.get(fmt, len(mine)), len(mine), sum(int(m.group(2)) for m in mine),
                 sum(int(m.group(3)) for m in mine)))
    if proc.returncode != 0:
        problems.append("the validator found errors or warnings (exit code %d)" % proc.returncode)

    for problem in problems:
        print("FAILED: " + problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
