#!/usr/bin/env bash
# Figures of tessaly-convert, measured side by side in interleaved rounds:
#   1. one large file (default out/large-100M.ase from tools/gen_large_ase.py):
#      tessaly-convert to GLB, and to ASE (the file written back), against
#      tessaly-dump --summary (reading alone) and against Assimp's
#      `assimp export FILE OUT.glb`; wall time and peak memory of each
#      process;
#   2. a folder of many smaller files: --jobs 2 against --jobs 1.
# Prints best and median of each, and the ratios. No figure is asserted.
#
#   scripts/bench-convert.sh [SIZE]      SIZE of the large file (default 100M)
#   REPEAT=N scripts/bench-convert.sh    rounds (default 5)
#   FILES=N scripts/bench-convert.sh     files in the folder (default 48, 2 MB each)
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh bench
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target tessaly-convert tessaly-dump >/dev/null

size=${1:-100M}
large=out/large-$size.ase
work=out/bench-convert
mkdir -p "$work/many"
[ -f "$large" ] || python3 tools/gen_large_ase.py "$size" "$large"
files=${FILES:-48}
for i in $(seq 1 "$files"); do
  many=$work/many/part-$i.ase
  [ -f "$many" ] || python3 tools/gen_large_ase.py 2M "$many" --seed "$i"
done

python3 - "$large" "$work" "${REPEAT:-5}" <<'PY'
import os, statistics, subprocess, sys, time

large, work, rounds = sys.argv[1], sys.argv[2], int(sys.argv[3])

def run(command):
    """Wall time (s), processor time (s) and peak resident set (MiB) of one process."""
    start = time.perf_counter()
    child = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    if status != 0:
        sys.exit(f"bench-convert: {' '.join(command)} failed ({status})")
    return wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024

contenders = {
    "tessaly-dump --summary": ["build/bin/tessaly-dump", "--summary", large],
    "tessaly-convert": ["build/bin/tessaly-convert", "-o", f"{work}/large.glb", large],
    "tessaly-convert --jobs 1": ["build/bin/tessaly-convert", "--jobs", "1", "-o",
                                 f"{work}/large-1.glb", large],
    "tessaly-convert --to ase": ["build/bin/tessaly-convert", "--to", "ase", "-o",
                                 f"{work}/large-rewritten.ase", large],
    "assimp export": ["assimp", "export", large, f"{work}/large-assimp.glb"],
}
folder = {
    "--jobs 1": ["build/bin/tessaly-convert", "--jobs", "1", "-o", f"{work}/many-1",
                 f"{work}/many"],
    "--jobs 2": ["build/bin/tessaly-convert", "--jobs", "2", "-o", f"{work}/many-2",
                 f"{work}/many"],
}
times = {name: [] for name in list(contenders) + list(folder)}
cpu = {name: [] for name in list(contenders) + list(folder)}
memory = {name: [] for name in contenders}
for _ in range(rounds):
    for name, command in contenders.items():
        wall, used, peak = run(command)
        times[name].append(wall)
        cpu[name].append(used)
        memory[name].append(peak)
    for name, command in folder.items():
        wall, used, _ = run(command)
        times[name].append(wall)
        cpu[name].append(used)

size_mib = os.path.getsize(large) / 2**20
def best(name): return min(times[name])
def median(name): return statistics.median(times[name])
def processor(name): return min(cpu[name])
print(f"{large}: {size_mib:.0f} MiB; {rounds} rounds; wall time best / median, "
      "processor time best")
for name in contenders:
    print(f"  {name:26} {best(name) * 1000:7.0f} / {median(name) * 1000:7.0f} ms"
          f"  cpu {processor(name) * 1000:6.0f} ms"
          f"   peak {max(memory[name]):6.0f} MiB = {max(memory[name]) / size_mib:.2f} x file")
glb = os.path.getsize(f"{work}/large.glb") / 2**20
print(f"  GLB written: {glb:.1f} MiB")
for label, a, b in [("convert / dump", "tessaly-convert", "tessaly-dump --summary"),
                    ("convert --jobs 1 / dump", "tessaly-convert --jobs 1",
                     "tessaly-dump --summary"),
                    ("convert --to ase / dump", "tessaly-convert --to ase",
                     "tessaly-dump --summary"),
                    ("assimp / convert", "assimp export", "tessaly-convert")]:
    print(f"  {label:26} {best(a) / best(b):5.2f} x best, {median(a) / median(b):5.2f} x median,"
          f" {processor(a) / processor(b):5.2f} x cpu")
count = len([f for f in os.listdir(f"{work}/many") if f.endswith(".ase")])
mib = sum(os.path.getsize(f"{work}/many/{f}") for f in os.listdir(f"{work}/many")) / 2**20
print(f"{work}/many: {count} files, {mib:.0f} MiB")
for name in folder:
    print(f"  {name:26} {best(name) * 1000:7.0f} / {median(name) * 1000:7.0f} ms"
          f"  cpu {processor(name) * 1000:6.0f} ms")
print(f"  {'--jobs 2 speed-up':26} {best('--jobs 1') / best('--jobs 2'):5.2f} x best, "
      f"{median('--jobs 1') / median('--jobs 2'):5.2f} x median")
PY
