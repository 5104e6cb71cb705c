#!/usr/bin/env bash
# Measures the parser against the raw speed of the machine and against
# Assimp's ASE import: installs the bench packages when missing, builds with
# the benchmarks into build-bench/, writes large generated ASE files into
# out/ (10, 100 and 500 MB, kept for later runs) and runs ase-bench on each,
# file-load-bench (the file mode's load and framing) on the 100 MB file, and
# animation-bench (every node's transform at one time) and playback-bench
# (file mode placing every object at one time) on the largest animated file
# of tests/corpus.
#
#   scripts/bench.sh [SIZE...]      sizes default to 10M 100M 500M
#   REPEAT=9 scripts/bench.sh 100M  runs per contender (default 7; three times
#                                   as many on files below 100 MB, whose runs
#                                   are short and vary most)
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh bench

cmake --preset bench >/dev/null
cmake --build build-bench -j "$(nproc)" --target ase-bench file-load-bench animation-bench \
  playback-bench tessaly-dump

sizes=("$@")
[ ${#sizes[@]} -eq 0 ] && sizes=(10M 100M 500M)
mkdir -p out
for size in "${sizes[@]}"; do
  file="out/large-$size.ase"
  [ -f "$file" ] || python3 tools/gen_large_ase.py "$size" "$file"
done
for size in "${sizes[@]}"; do
  # tessaly-dump is timed on the 100 MB file only: on the others it adds
  # nothing the load figures do not already say.
  dump=(--no-dump)
  [ "$size" = 100M ] && dump=()
  repeat=${REPEAT:-7}
  [ "$(stat -c %s "out/large-$size.ase")" -lt 100000000 ] && repeat=$((repeat * 3))
  build-bench/bin/ase-bench --repeat "$repeat" "${dump[@]}" "out/large-$size.ase"
  echo
  # The viewer's file mode (load and framing) against tessaly-dump --summary.
  if [ "$size" = 100M ]; then
    build-bench/bin/file-load-bench --repeat "$repeat" "out/large-$size.ase"
    echo
  fi
done

# Playing an animation: every node of the largest animated real file at one
# time.
animated=tests/corpus/04_assimp_motioncapturerom.ase
if [ -f "$animated" ]; then
  build-bench/bin/animation-bench "$animated"
  build-bench/bin/playback-bench "$animated"
fi
