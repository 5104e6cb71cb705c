#!/usr/bin/env bash
# Measures the frames per second the viewer presents on the bundled models,
# in file mode (`tessaly models/X.ASE`) and without arguments (the six names,
# first model shown), on a private Xvfb with Mesa's software renderer. A
# preloaded counter (bench/swap_counter.c) prints the rate of each second;
# the median of those after the first two seconds is given. The timer asks
# for a frame every 10 ms, so 100 is the most there can be.
#
#   scripts/frame-rate.sh [SECONDS] [FILE...]   seconds per run (default 8)
#
# Each FILE given is measured in file mode after the bundled models (an
# animated file playing as it does on loading).
#
# Needs a build of the viewer in build/ (scripts/run-viewer.sh or cmake).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-8}
[ $# -gt 0 ] && shift
files=()
for file in "$@"; do files+=("$(realpath "$file")"); done
viewer=build/bin/tessaly
[ -x "$viewer" ] || { echo "no $viewer: build the viewer first" >&2; exit 2; }
work=$(mktemp -d)
. scripts/lib/xvfb.sh
trap 'xvfb_stop; rm -rf "$work"' EXIT
cc -shared -fPIC -O2 -o "$work/swap_counter.so" bench/swap_counter.c -ldl

xvfb_start
export LIBGL_ALWAYS_SOFTWARE=1

# run LABEL FOLDER ARGS...: the median rate of one run.
run() {
  local label=$1 folder=$2
  shift 2
  (cd "$folder" && LD_PRELOAD="$work/swap_counter.so" timeout "$seconds" "$@" \
     2> "$work/rates" >/dev/null) || true
  grep '^frames/s' "$work/rates" | tail -n +3 | awk '{print $2}' | sort -n |
    awk -v label="$label" '{v[NR]=$1} END {
      if (NR == 0) { printf "%-22s no frames\n", label; exit }
      m = NR % 2 ? v[(NR+1)/2] : (v[NR/2] + v[NR/2+1]) / 2
      printf "%-22s %6.1f frames/s (median of %d seconds, %.1f..%.1f)\n", label, m, NR, v[1], v[NR] }'
}

models=$(pwd)/models
viewer=$(pwd)/$viewer
for model in AH64 A10 MIG21 F16 F117A F22; do
  run "file mode $model" "$models" "$viewer" "$models/$model.ASE"
done
run "no arguments (AH64)" "$models" "$viewer"
for file in "${files[@]}"; do
  run "file mode $(basename "$file")" "$(dirname "$file")" "$viewer" "$file"
done
