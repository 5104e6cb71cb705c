#!/usr/bin/env bash
# Tests the Windows build under Wine: builds it (scripts/build-windows.sh),
# then, in a Wine prefix of its own under build-windows/ that is removed at
# the end:
#   1. the unit tests of the parser, of the mesh layer and of the camera,
#      cross-built, run by CTest through Wine;
#   2. tessaly-dump.exe against the Linux build's tessaly-dump: byte-identical
#      JSON and the same exit code on every file of ../shared/corpus, the
#      bundled models, a copy with CR LF line ends and one with a non-ASCII
#      name;
#   3. the viewer end to end (tests/e2e/e2e_windows.py), each test on a
#      private Xvfb.
# Usage: scripts/test-windows.sh [unit|dump|e2e]...   (default: all three)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

steps=("$@")
[ ${#steps[@]} -gt 0 ] || steps=(unit dump e2e)

scripts/build-windows.sh

export WINEDEBUG=-all WINEARCH=win64
# Wine turns Windows file names into Unix ones in the locale's character set:
# in the C locale of a bare system a non-ASCII name cannot be opened at all.
# Users' systems run a UTF-8 locale; C.UTF-8 is in every Debian system.
export LC_ALL=C.UTF-8
# No prompts to install Mono or Gecko, which nothing here needs.
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX="$root/build-windows/wine/run-$$"
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT
mkdir -p "$WINEPREFIX"
echo "Setting up the Wine prefix $WINEPREFIX"
wineboot -i >/dev/null 2>&1 || true
# Let the set-up finish and its processes end: its desktop process is bound
# to no display, and the tests' programs must start one on their own Xvfb.
# Then one server for the whole run, so that each program starts quickly,
# and Wine's background services started once, with no output: started by
# the first test instead, they would hold its output pipes open, and CTest
# would wait for them to close.
timeout 600 wineserver -w || wineserver -k || true
wineserver -p
wine cmd /c exit >/dev/null 2>&1 </dev/null || true

failed=0
fail() {
  echo "FAILED: $*" >&2
  failed=1
}

run_unit() {
  ctest --test-dir build-windows --output-on-failure --timeout 600 || fail "unit tests under Wine"
}

run_dump() {
  # The Linux tool to compare with.
  if [ ! -x build/bin/tessaly-dump ]; then
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSALY_TESTS=OFF >/dev/null
    cmake --build build --target tessaly-dump
  fi
  local work
  work=$(mktemp -d)
  cp "$root"/../shared/corpus/* "$work/" 2>/dev/null || true
  cp models/*.ASE "$work/"
  sed 's/\r*$/\r/' models/F16.ASE >"$work/F16-crlf.ASE"
  cmp -s models/F16.ASE "$work/F16-crlf.ASE" && fail "the CR LF copy has no CR LF line ends"
  cp models/MIG21.ASE "$work/Modèle_ÆØÅ_飛行機.ase"
  local count=0 name
  for file in "$work"/*; do
    name=$(basename "$file")
    for args in "" "--summary"; do
      local linux_code=0 windows_code=0
      (cd "$work" && "$root/build/bin/tessaly-dump" $args "$name" >"$work.linux" 2>/dev/null) ||
        linux_code=$?
      (cd "$work" && wine "$root/build-windows/bin/tessaly-dump.exe" $args "$name" \
        >"$work.windows" 2>/dev/null) || windows_code=$?
      if ! cmp -s "$work.linux" "$work.windows"; then
        fail "tessaly-dump.exe $args $name differs from the Linux output:"
        cmp "$work.linux" "$work.windows" | head -3 >&2 || true
      elif [ "$linux_code" != "$windows_code" ]; then
        fail "tessaly-dump.exe $args $name exits with $windows_code, Linux with $linux_code"
      fi
      count=$((count + 1))
    done
  done
  rm -rf "$work" "$work.linux" "$work.windows"
  echo "tessaly-dump.exe: $count runs compared with the Linux build"
}

# Wine's desktop process, which the set-up started with no display, stays a
# second or two after the set-up's last program has ended: a viewer started
# meanwhile joins it, gets no window and ends at once with 0. Run alone, the
# e2e step comes right after the set-up, so it waits until no explorer.exe of
# this prefix is left (nor one that has ended and not yet been reaped).
wait_setup_desktop() {
  local tries pid left
  for tries in $(seq 300); do
    left=0
    for pid in $(pgrep -x explorer.exe); do
      if [ "$(ps -o stat= -p "$pid" | cut -c1)" = Z ] ||
        tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX"; then
        left=1
      fi
    done
    [ "$left" -eq 0 ] && return 0
    sleep 0.1
  done
  echo "Wine's desktop process from the set-up is still there" >&2
}

run_e2e() {
  local test
  wait_setup_desktop
  for test in input errors bundled files camera; do
    echo "e2e under Wine: $test"
    local extra=()
    [ "$test" = bundled ] && extra=(models)
    [ "$test" = files ] && extra=(../shared/corpus)
    TESSALY_E2E_SHOTS="$root/build-windows/e2e-shots" \
      python3 tests/e2e/e2e_windows.py "$test" build-windows/bin "${extra[@]}" ||
      fail "e2e under Wine: $test"
  done
}

for step in "${steps[@]}"; do
  case "$step" in
    unit) run_unit ;;
    dump) run_dump ;;
    e2e) run_e2e ;;
    *) echo "unknown step: $step (unit, dump, e2e)" >&2; exit 2 ;;
  esac
done
[ "$failed" -eq 0 ] && echo "Windows tests passed"
exit "$failed"
