#!/usr/bin/env python3
"""Tests the validator runner (validate.mjs) on small glTF files written here:
clean files pass, and each kind of fault fails the run with the validator's
code, its pointer and the file named.

    validate_test.py NODE

Exit code 0 when every case passed, 1 otherwise.
"""

import copy
import json
import os
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "support", "python"))

from tessaly_testlib import gltf_samples as gs  # noqa: E402
from tessaly_testlib.case_table import report, run_problems  # noqa: E402

RUNNER = os.path.join(HERE, "validate.mjs")


def textured_gltf(change=None, name="model.gltf"):
    """The textured triangle as a .gltf with model.bin and checker.png beside
    it; `change` edits the document first."""
    doc, buffer, image = gs.triangle()
    doc["buffers"][0]["uri"] = "model.bin"
    if change:
        change(doc)
    return {name: json.dumps(doc).encode(), "model.bin": buffer, "checker.png": image}


def textured_glb(change=None, name="model.glb"):
    doc, buffer, _ = gs.triangle(embed_image=True)
    if change:
        change(doc)
    return {name: gs.glb(doc, buffer)}


def setter(path, value):
    """A change that sets doc[path[0]][path[1]]... to value."""
    def change(doc):
        target = doc
        for key in path[:-1]:
            target = target[key]
        target[path[-1]] = value
    return change


def unused_material(doc):
    doc["materials"].append(copy.deepcopy(doc["materials"][0]))


# (name, files to write, arguments after the runner, exit code, texts the
# output must hold, texts it must not hold). Arguments name files of the
# case's folder; "." is the folder itself.
CASES = [
    ("a clean GLB with its image inside", textured_glb(), ["model.glb"], 0,
     ["model.glb: 0 errors, 0 warnings", "validated 1 files"], []),
    ("a clean .gltf with its buffer and image beside it", textured_gltf(), ["model.gltf"], 0,
     ["model.gltf: 0 errors, 0 warnings"], ["IO_ERROR"]),
    ("a clean GLB without texture", {"plain.glb": gs.glb(*gs.triangle(texture=False)[:2])},
     ["plain.glb"], 0, ["plain.glb: 0 errors, 0 warnings"], []),
    ("a wrong accessor bound", textured_glb(setter(["accessors", 0, "max"], [2.0, 1.0, 0.0])),
     ["model.glb"], 1, ["error ACCESSOR_MAX_MISMATCH /accessors/0/max/0:", "1 errors, 0 warnings"], []),
    ("a warning alone fails", textured_gltf(setter(["asset", "copyright2"], "x")), ["model.gltf"], 1,
     ["warning UNEXPECTED_PROPERTY /asset/copyright2:", "0 errors, 1 warnings"], []),
    ("a Windows path as an image URI",
     textured_gltf(setter(["images", 0, "uri"], "C:\\3dsmax\\maps\\wood.tga")), ["model.gltf"], 1,
     ["warning NON_RELATIVE_URI /images/0/uri", "error IO_ERROR /images/0/uri", "not a relative URI"], []),
    ("a URI that leads out of the file's folder",
     dict(textured_gltf(setter(["images", 0, "uri"], "../checker.png"), name="sub/model.gltf"),
          **{"sub/model.bin": gs.triangle()[1]}),
     ["sub/model.gltf"], 1, ["error IO_ERROR /images/0/uri", "leads out of the file's folder"], []),
    ("a buffer that is not there", textured_gltf(setter(["buffers", 0, "uri"], "gone.bin")),
     ["model.gltf"], 1, ["error IO_ERROR /buffers/0/uri"], []),
    ("a file that is not there", {}, ["nothing.glb"], 1, ["nothing.glb: cannot be validated"], []),
    ("ASE text named .glb", {"text.glb": b"*3DSMAX_ASCIIEXPORT\t200\n"}, ["text.glb"], 1,
     ["text.glb: error"], []),
    ("a folder: every file below it, a bad one fails the run",
     dict(textured_glb(name="a/good.glb"),
          **textured_glb(setter(["accessors", 0, "min"], [-1.0, 0.0, 0.0]), name="b/bad.glb")),
     ["."], 1, ["good.glb: 0 errors", "bad.glb: error ACCESSOR_MIN_MISMATCH", "validated 2 files",
                "1 files with either"], []),
    ("infos are shown but pass", textured_glb(unused_material), ["model.glb"], 0,
     ["info UNUSED_OBJECT /materials/1", "1 infos"], []),
    ("--quiet leaves infos out", textured_glb(unused_material), ["--quiet", "model.glb"], 0,
     ["1 infos"], ["UNUSED_OBJECT"]),
    ("no file named", {}, [], 2, ["usage:"], []),
    ("an unknown option", textured_glb(), ["--fast", "model.glb"], 2, ["unknown option --fast"], []),
    ("an empty folder", {"empty/readme.txt": b"no models here"}, ["empty"], 1,
     ["no .glb or .gltf file"], []),
]


def run_case(node, folder, files, args):
    for name, data in files.items():
        path = os.path.join(folder, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as fh:
            fh.write(data)
    proc = subprocess.run([node, RUNNER] + args, cwd=folder, capture_output=True, text=True, timeout=120)
    return proc.returncode, proc.stdout + proc.stderr


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    node = argv[1]
    results = []
    for name, files, args, code, present, absent in CASES:
        with tempfile.TemporaryDirectory(prefix="tessaly-validate-") as folder:
            got, output = run_case(node, folder, files, args)
        results.append((name, run_problems(got, code, output, present, absent), output))
    return report(results)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
