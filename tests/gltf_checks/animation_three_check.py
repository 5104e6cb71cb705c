#!/usr/bin/env python3
"""Plays every animated ASE file's conversion with three.js's AnimationMixer
in Node and compares it with Tessaly's own evaluator.

    animation_three_check.py CONVERTER WORLDS NODE WORK INPUT...

An INPUT is an ASE file or a folder (its *.ase files, any case, below it);
the files that hold a *TM_ANIMATION are checked, the others left out. A
folder that is missing while FOLDER.unavailable says why (the test models
apt-get could not download) is skipped with that reason. For each file:
CONVERTER (tessaly-convert) writes WORK/NAME.glb, WORLDS
(animation_world_json) writes the evaluator's world matrices at a table of
times to WORK/NAME.json, and animation_three.mjs compares the two (see it
for the measures), within 1e-4 of the model's size. Prints one line per
file. Exit code 0 when every file agrees, 1 otherwise, 2 on a bad command
line.
"""

import os
import shutil
import subprocess
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
HERE = os.path.dirname(os.path.abspath(__file__))
PLAYER = os.path.join(HERE, "animation_three.mjs")


def animated_files(inputs, problems):
    found = []
    for source in inputs:
        if os.path.isdir(source):
            names = []
            for parent, dirs, files in os.walk(source):
                dirs.sort()
                names += [os.path.join(parent, n) for n in sorted(files) if n.lower().endswith(".ase")]
        elif os.path.isfile(source):
            names = [source]
        elif os.path.isfile(source.rstrip(os.sep) + ".unavailable"):
            with open(source.rstrip(os.sep) + ".unavailable", errors="replace") as why:
                print("%s: skipped, not available: %s" % (source, why.read().strip()))
            continue
        else:
            problems.append("%s: no such file or folder" % source)
            continue
        for name in names:
            with open(name, "rb") as f:
                if b"*TM_ANIMATION" in f.read():
                    found.append(name)
    return found


def main(argv):
    if len(argv) < 6:
        print(__doc__, file=sys.stderr)
        return 2
    converter, worlds, node, work = argv[1:5]
    problems = []
    files = animated_files([os.path.abspath(a) for a in argv[5:]], problems)
    if not files:
        problems.append("no animated file among the inputs")
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    for k, source in enumerate(files, 1):
        stem = "%d-%s" % (k, os.path.splitext(os.path.basename(source))[0])
        glb = os.path.join(work, stem + ".glb")
        table = os.path.join(work, stem + ".json")
        proc = subprocess.run([converter, "-o", glb, source], capture_output=True, text=True,
                              errors="replace", timeout=600)
        if proc.returncode != 0:
            problems.append("%s: the converter gave exit code %d\n%s" % (source, proc.returncode,
                                                                        proc.stderr))
            continue
        with open(table, "w") as out:
            proc = subprocess.run([worlds, source], stdout=out, stderr=subprocess.PIPE, text=True,
                                  errors="replace", timeout=600)
        if proc.returncode != 0:
            problems.append("%s: %s gave exit code %d\n%s" % (source, worlds, proc.returncode,
                                                             proc.stderr))
            continue
        proc = subprocess.run([node, PLAYER, glb, table], capture_output=True, text=True,
                              errors="replace", timeout=600)
        print("%s: %s" % (source, (proc.stdout + proc.stderr).strip()))
        if proc.returncode != 0:
            problems.append("%s: three.js and the evaluator disagree (exit code %d)"
                            % (source, proc.returncode))
    for problem in problems:
        print("FAILED: " + problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
