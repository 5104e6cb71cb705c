#!/usr/bin/env bash
# Tests the Windows build under Wine: builds it (scripts/build-windows.sh),
# then, in a Wine prefix of its own under build-windows/ that is removed at
# the end:
#   1. the unit tests of the parser, of the mesh layer and of the camera,
#      cross-built, run by CTest through Wine, and the animation evaluator's
#      digests of every frame of the real animated files against the Linux
#      build's;
#   2. tessaly-dump.exe against the Linux build's tessaly-dump: byte-identical
#      JSON and the same exit code on every file of tests/corpus, the
#      bundled models, the animated fixture and test models, a copy with CR
#      LF line ends and one with a non-ASCII name;
#   3. tessaly-convert.exe against the Linux build's tessaly-convert on the
#      same files, with textures to find (TGA re-encoded, PNG embedded): the
#      same exit codes and byte-identical GLB, .gltf, .bin and image files,
#      one file at a time and whole folders on two jobs;
#   4. the viewer end to end (tests/e2e/e2e_windows.py), each test on a
#      private Xvfb.
# Usage: scripts/test-windows.sh [unit|dump|convert|e2e]...   (default: all four)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

steps=("$@")
[ ${#steps[@]} -gt 0 ] || steps=(unit dump convert e2e)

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

# Wine's desktop process, which the set-up started with no display, stays a
# second or two after the set-up's last program has ended: a viewer started
# meanwhile joins it, gets no window and ends at once with 0. So no step
# starts until no explorer.exe of this prefix is left (nor one that has
# ended and not yet been reaped).
wait_setup_desktop() {
  local tries pid left
  for tries in $(seq 300); do
    left=0
    for pid in $(pgrep -x explorer.exe); do
      if [ "$(ps -o stat= -p "$pid" | cut -c1)" = Z ] ||
        tr '\0' '\n' 2>/dev/null <"/proc/$pid/environ" | grep -qxF "WINEPREFIX=$WINEPREFIX"; then
        left=1
      fi
    done
    [ "$left" -eq 0 ] && return 0
    sleep 0.1
  done
  echo "Wine's desktop process from the set-up is still there" >&2
}

wait_setup_desktop

failed=0
fail() {
  echo "FAILED: $*" >&2
  failed=1
}

# CTest lists each program's tests by running it under Wine before it runs
# any test, and a single listing that fails stops the whole run with no test
# run at all. Wine has been seen, once in many runs, to end a program at its
# start with exit code 1 and no output: the listing is tried up to three
# times, the tries after a failure with Wine's error messages on, and what
# each failed try printed is shown. The tests themselves are run once.
list_unit_tests() {
  local try log=build-windows/ctest-list.log debug=$WINEDEBUG
  for try in 1 2 3; do
    WINEDEBUG=$debug ctest --test-dir build-windows -N >"$log" 2>&1 && return 0
    echo "listing the unit tests under Wine failed (try $try of 3):" >&2
    grep -v '^ *Test *#' "$log" | tail -n 30 >&2
    debug=-all,err+all
  done
  return 1
}

run_unit() {
  if list_unit_tests; then
    ctest --test-dir build-windows --output-on-failure --timeout 600 || fail "unit tests under Wine"
  else
    fail "the unit tests under Wine could not be listed"
  fi
  # The animation evaluator's digests of every frame of the real animated
  # files: the same bits as the Linux build's, on the same files whether or
  # not CTest's set-up test has fetched them.
  [ -x build/bin/animation_tests ] || cmake --build build --target animation_tests
  local models
  for models in build build-windows; do
    sh tests/scene/fetch_assimp_testmodels.sh "$root/$models/assimp-testmodels"
  done
  local linux windows
  linux=$(build/bin/animation_tests --gtest_filter='AnimationFiles*' | grep 'frames digest' || true)
  windows=$(wine build-windows/bin/animation_tests.exe --gtest_filter='AnimationFiles*' |
    tr -d '\r' | grep 'frames digest' || true)
  if [ -z "$linux" ]; then
    fail "animation_tests printed no digest"
  elif [ "$linux" != "$windows" ]; then
    fail "the animation digests under Wine differ from Linux:"
    diff <(echo "$linux") <(echo "$windows") >&2 || true
  else
    echo "animation_tests.exe: $(echo "$linux" | wc -l) files' digests as on Linux"
  fi
}

# The Linux build of a program, to compare with; built when missing.
linux_program() {
  if [ ! -x "build/bin/$1" ]; then
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSALY_TESTS=OFF >/dev/null
    cmake --build build --target "$1"
  fi
}

# The files both builds read: every file of tests/corpus, the bundled
# models, the glTF writer's animated fixture, the ASE files of Debian's
# assimp-testmodels when the Linux build's tests have fetched them, a copy
# with CR LF line ends and one with a non-ASCII name, in $1.
copy_samples() {
  cp "$root"/tests/corpus/*.ase "$1/"
  cp models/*.ASE tests/gltf/fixtures/*.ase "$1/"
  find build/assimp-testmodels -maxdepth 1 -type f -iname '*.ase' -exec cp {} "$1/" \; 2>/dev/null ||
    true
  sed 's/\r*$/\r/' models/F16.ASE >"$1/F16-crlf.ASE"
  cmp -s models/F16.ASE "$1/F16-crlf.ASE" && fail "the CR LF copy has no CR LF line ends"
  cp models/MIG21.ASE "$1/Modèle_ÆØÅ_飛行機.ase"
}

run_dump() {
  linux_program tessaly-dump
  local work
  work=$(mktemp -d)
  copy_samples "$work"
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

run_convert() {
  linux_program tessaly-convert
  local work
  work=$(mktemp -d)
  mkdir -p "$work/in/textured"
  copy_samples "$work/in"
  # Two models whose textures are found: one a TGA (re-encoded as PNG by
  # each build's own encoder), one a PNG (embedded as it is).
  cp models/F16.ASE models/A10.ASE "$work/in/textured/"
  python3 - "$work/in/textured" <<'PY'
import struct, sys, zlib
folder = sys.argv[1]
w, h = 16, 8
rgb = [[((x * 16) % 256, (y * 32) % 256, ((x + y) * 8) % 256) for x in range(w)] for y in range(h)]
# TGA: uncompressed true colour, top row first, BGR.
tga = struct.pack('<BBBHHBHHHHBB', 0, 0, 2, 0, 0, 0, 0, 0, w, h, 24, 0x20)
tga += bytes(c for row in rgb for (r, g, b) in row for c in (b, g, r))
open(folder + '/f16_grey.tga', 'wb').write(tga)
def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
raw = b''.join(b'\0' + bytes(c for (r, g, b) in row for c in (r, g, b)) for row in rgb)
png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 2, 0, 0, 0))
png += chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b'')
open(folder + '/a10_grey.png', 'wb').write(png)
PY
  sed -i 's/a10_grey.tga/a10_grey.png/' "$work/in/textured/A10.ASE"
  local count=0 file name linux_code windows_code
  while IFS= read -r -d '' file; do
    name=${file#"$work/in/"}
    linux_code=0
    windows_code=0
    (cd "$work/in" && "$root/build/bin/tessaly-convert" -o "$work/linux.glb" "$name" \
      >/dev/null 2>&1) || linux_code=$?
    (cd "$work/in" && wine "$root/build-windows/bin/tessaly-convert.exe" -o "$work/windows.glb" \
      "$name" >/dev/null 2>&1) || windows_code=$?
    if [ "$linux_code" != "$windows_code" ]; then
      fail "tessaly-convert.exe $name exits with $windows_code, Linux with $linux_code"
    elif ! cmp -s "$work/linux.glb" "$work/windows.glb"; then
      fail "tessaly-convert.exe $name writes other bytes than the Linux build:"
      cmp "$work/linux.glb" "$work/windows.glb" | head -3 >&2 || true
    fi
    rm -f "$work/linux.glb" "$work/windows.glb"
    count=$((count + 1))
  done < <(find "$work/in" -type f \( -iname '*.ase' \) -print0 | sort -z)
  # Whole folders, two files at a time, as GLB and as .gltf with its files.
  for format in "" "--gltf"; do
    (cd "$work" && "$root/build/bin/tessaly-convert" $format --jobs 2 -o linux in >/dev/null 2>&1) ||
      true
    (cd "$work" && wine "$root/build-windows/bin/tessaly-convert.exe" $format --jobs 2 -o windows \
      in >/dev/null 2>&1) || true
    if ! diff -r "$work/linux" "$work/windows" >/dev/null; then
      fail "tessaly-convert.exe ${format:-(GLB)} on a folder writes other files than the Linux build:"
      diff -rq "$work/linux" "$work/windows" | head -5 >&2 || true
    fi
    rm -rf "$work/linux" "$work/windows"
    count=$((count + 1))
  done
  rm -rf "$work"
  echo "tessaly-convert.exe: $count runs compared with the Linux build"
}

run_e2e() {
  local test
  for test in input errors bundled files camera animation; do
    echo "e2e under Wine: $test"
    local extra=()
    [ "$test" = bundled ] && extra=(models)
    [ "$test" = files ] && extra=(tests/corpus)
    [ "$test" = animation ] && extra=(tests/corpus)
    TESSALY_E2E_SHOTS="$root/build-windows/e2e-shots" \
      python3 tests/e2e/e2e_windows.py "$test" build-windows/bin "${extra[@]}" ||
      fail "e2e under Wine: $test"
  done
}

for step in "${steps[@]}"; do
  case "$step" in
    unit) run_unit ;;
    dump) run_dump ;;
    convert) run_convert ;;
    e2e) run_e2e ;;
    *) echo "unknown step: $step (unit, dump, convert, e2e)" >&2; exit 2 ;;
  esac
done
[ "$failed" -eq 0 ] && echo "Windows tests passed"
exit "$failed"
