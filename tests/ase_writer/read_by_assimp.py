#!/usr/bin/env python3
"""A reader that is not ours: every ASE file given (or found in the folders
given), rewritten as ASE by tessaly-convert, must be read by Assimp's command
line (`assimp info`, Debian's assimp-utils) as it reads the original: with
the same number of faces, which is the document's own where Assimp keeps
every object. Assimp leaves some out of some files (and refuses a mapping
channel without the one before it) whichever of the two it reads; the
figures say where. Installs nothing: exits 77 (skipped) when `assimp` is
missing.

usage: read_by_assimp.py TESSALY_CONVERT TESSALY_DUMP WORK_DIR PATH...
"""
import json
import pathlib
import re
import shutil
import subprocess
import sys

from round_trip import ase_files, dump


def assimp_faces(path):
    run = subprocess.run(["assimp", "info", str(path)], capture_output=True, timeout=300)
    found = re.search(rb"^Faces:\s+(\d+)", run.stdout, re.M)
    return int(found.group(1)) if run.returncode == 0 and found else None


def document_faces(document):
    objects = list(document["GeomObjects"])
    for group in document["Groups"]:
        objects += group["GeomObjects"]
    return sum(len(o["Mesh"]["FaceList"]["Faces"]) for o in objects
               if o["Mesh"] and o["Mesh"]["FaceList"])


def main():
    if shutil.which("assimp") is None:
        print("assimp is not installed (Debian's assimp-utils; scripts/install-deps.sh test): "
              "skipped")
        return 77
    convert, dump_tool, work = sys.argv[1], sys.argv[2], pathlib.Path(sys.argv[3])
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    failures = []
    files = total = same_as_ours = 0
    for source in ase_files(sys.argv[4:]):
        files += 1
        out = work / (source.name + ".out.ase")
        subprocess.run([convert, str(source), "-o", str(out)], capture_output=True, check=True)
        _, read, _ = dump(dump_tool, out, recover=False)
        ours, theirs, original = (document_faces(read["document"]), assimp_faces(out),
                                  assimp_faces(source))
        total += ours
        same_as_ours += theirs == ours
        line = (f"{source.name}: {ours} faces; Assimp reads {theirs} from the written file "
                f"and {original} from the original")
        print(line)
        if theirs != original:
            failures.append(line)
    print(f"{files} files, {total} faces; Assimp reads {files - len(failures)} written files "
          f"as it reads their originals, {same_as_ours} with all of the document's faces")
    for failure in failures:
        print("FAIL", failure)
    return 1 if failures or files == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
