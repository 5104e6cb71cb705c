#!/usr/bin/env python3
"""Every ASE file given (or found in the folders given) rewritten as ASE by
tessaly-convert and read back: tessaly-dump of the output must give the same
document as tessaly-dump of the input (strictly where the input loads
strictly, recovering otherwise), and the output must load strictly with no
warning. Rewriting the output gives the same bytes again.

usage: round_trip.py TESSALY_CONVERT TESSALY_DUMP WORK_DIR PATH...
"""
import json
import pathlib
import shutil
import subprocess
import sys


def ase_files(paths):
    for path in map(pathlib.Path, paths):
        if path.is_dir():
            yield from sorted(p for p in path.rglob("*") if p.suffix.lower() == ".ase")
        else:
            yield path


def dump(tool, path, recover):
    run = subprocess.run([tool] + (["--recover"] if recover else []) + [str(path)],
                         capture_output=True)
    return run.returncode, json.loads(run.stdout), run.stderr.decode(errors="replace")


def main():
    convert, dump_tool, work = sys.argv[1], sys.argv[2], pathlib.Path(sys.argv[3])
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    failures = []
    files = faces = 0
    for source in ase_files(sys.argv[4:]):
        files += 1
        strict_code, _, _ = dump(dump_tool, source, recover=False)
        strict = strict_code == 0
        _, expected, _ = dump(dump_tool, source, recover=not strict)
        out = work / (source.name + ".out.ase")
        run = subprocess.run([convert] + (["--strict"] if strict else []) +
                             [str(source), "-o", str(out)], capture_output=True)
        if run.returncode != 0:
            failures.append(f"{source}: tessaly-convert exit {run.returncode}: "
                            f"{run.stderr.decode(errors='replace')}")
            continue
        code, actual, errors = dump(dump_tool, out, recover=False)
        if code != 0 or errors:
            failures.append(f"{source}: the output does not load strictly: {errors}")
            continue
        if actual["document"] != expected["document"]:
            failures.append(f"{source}: the output reads as another document "
                            f"(diff {work / (source.name + '.*.json')})")
            for name, doc in (("in", expected["document"]), ("out", actual["document"])):
                (work / f"{source.name}.{name}.json").write_text(json.dumps(doc, indent=1))
            continue
        again = work / (source.name + ".again.ase")
        subprocess.run([convert, "--strict", str(out), "-o", str(again)], capture_output=True,
                       check=True)
        if again.read_bytes() != out.read_bytes():
            failures.append(f"{source}: rewriting the output changes its bytes")
        objects = list(actual["document"]["GeomObjects"])
        for group in actual["document"]["Groups"]:
            objects += group["GeomObjects"]
        faces += sum(len(o["Mesh"]["FaceList"]["Faces"]) for o in objects
                     if o["Mesh"] and o["Mesh"]["FaceList"])
        print(f"{'strict' if strict else 'recovering'}: {source.name}: same document, "
              f"{out.stat().st_size} bytes")
    print(f"{files} files, {files - len(failures)} read back as the same document "
          f"({faces} faces)")
    for failure in failures:
        print("FAIL", failure)
    return 1 if failures or files == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
