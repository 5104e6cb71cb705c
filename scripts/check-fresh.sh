#!/usr/bin/env bash
# Runs the README's commands on a clean Debian 12, as a new user would on a
# fresh machine: nothing installed beyond a minimal bookworm root.
#
#   scripts/check-fresh.sh          (as root, or through sudo)
#
# Steps, each timed:
#   root   a minimal bookworm root in out/fresh/root, made with debootstrap from
#          the package sources named in the host's apt configuration; the bare
#          root is kept as out/fresh-cache/bookworm-minbase.tar, so only the first
#          run pays for it
#   clone  a fresh clone of HEAD into the root (/src/tessaly), with nothing
#          beside it: the clone carries everything its tests read
#   test   ./scripts/test.sh inside the root, as root, with a clean environment
#          and no DISPLAY
#   run    ./scripts/run-viewer.sh inside the root for a few seconds under a
#          private X server; the window's screenshot goes to out/fresh/run.png
#          and must show a model
#   alone  a second clone of HEAD, made into an empty temporary folder of the
#          root (mktemp -d) with the first clone moved out of sight, where the
#          native build and the whole CTest suite run (./scripts/test.sh
#          --suite): no test reads anything beside or outside its clone
#   deb    the viewer's package built by the test command, installed into a
#          second bare root and used from the PATH there (scripts/check-deb.sh)
# /proc, /sys, /dev, /dev/pts and /dev/shm are bind-mounted into the root and
# unmounted on every exit. Downloaded packages are kept in out/fresh-cache/apt
# (a download cache only: the root starts with none of them installed). The
# logs of the steps are in out/fresh/. Exits 1 when a step fails, 2 on bad
# usage.
set -euo pipefail

case "${1:-}" in
  -h | --help) sed -n '2,29p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
  "") ;;
  *) echo "usage: $0 [--help]" >&2; exit 2 ;;
esac
if [ "$(id -u)" -ne 0 ]; then
  exec sudo -- "$0" "$@"
fi

cd "$(dirname "$0")/.."
repo=$(pwd -P)
fresh=$repo/out/fresh
cache=$repo/out/fresh-cache
root=$fresh/root
tarball=$cache/bookworm-minbase.tar

step_start=0
step() {
  step_name=$1
  step_start=$(date +%s)
  echo "== $step_name"
}
step_done() {
  echo "== $step_name: $(($(date +%s) - step_start)) s ($1)"
  times+=("$step_name $(($(date +%s) - step_start)) s ($1)")
}
times=()

. scripts/lib/debian-root.sh

trap 'droot_unmount_below "$root"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# --- steps -----------------------------------------------------------------

make_root() {
  step root
  if [ -n "$(droot_mounts_below "$root")" ]; then droot_unmount_below "$root"; fi
  [ -z "$(droot_mounts_below "$root")" ] || { echo "check-fresh: $root still has mounts" >&2; return 1; }
  local how="" removed
  if [ -d "$root" ]; then
    removed=$(date +%s)
    rm -rf --one-file-system "$root"
    how="last run's root removed in $(($(date +%s) - removed)) s, "
  fi
  mkdir -p "$cache/apt"
  droot_bare "$root" "$tarball" "$fresh/debootstrap.log"
  droot_network "$root"
  step_done "$how$DROOT_HOW"
}

mount_all() {
  droot_mount "$root"
  mkdir -p "$root/var/cache/apt/archives"
  mount --bind "$cache/apt" "$root/var/cache/apt/archives"
}

clone() {
  step clone
  [ -z "$(git status --porcelain --untracked-files=no)" ] ||
    echo "check-fresh: uncommitted changes are not part of the check" >&2
  checked=$(git rev-parse HEAD)
  mkdir -p "$root/src"
  git clone -q --no-checkout "$repo" "$root/src/tessaly"
  git -C "$root/src/tessaly" checkout -q --detach "$checked"
  step_done "$(git log -1 --format='%h %s' "$checked" | cut -c1-60)"
}

run_tests() {
  step test
  local rc=0
  # In the background, so that a signal is handled at once, not only once
  # the command ends.
  droot_run "$root" /bin/bash -c 'cd /src/tessaly && ./scripts/test.sh' 2>&1 | tee "$fresh/test.log" &
  wait $! || rc=$?
  droot_kill_inside "$root"
  step_done "$([ $rc -eq 0 ] && echo passed || echo "FAILED, exit $rc, log out/fresh/test.log")"
  return $rc
}

# Starts the run command under a private X server, waits for the viewer's
# window, lets it spin for a few seconds, photographs it and closes it.
run_viewer() {
  step run
  local rc=0
  droot_run "$root" /bin/bash -s >"$fresh/run.log" 2>&1 <<'EOF' &
set -euo pipefail
cd /src/tessaly
title="Tessaly OpenGL Application Frame"
pids=()
. scripts/lib/xvfb.sh
trap 'for p in "${pids[@]}"; do kill -- "-$p" 2>/dev/null || kill "$p" 2>/dev/null || true; done; xvfb_stop' EXIT
xvfb_start
setsid ./scripts/run-viewer.sh &
viewer=$!
pids=("$viewer")
wid=$(wait_window "$title" "$viewer" 1200 0.25)
sleep 4
kill -0 "$viewer" 2>/dev/null || { echo "the viewer ended while it should spin"; exit 1; }
import -window "$wid" /tmp/run.png
# A model is on screen: the corners show the background colour and some,
# not all, of the window differs from it.
size=$(identify -format '%w %h' /tmp/run.png)
corner=$(convert /tmp/run.png -format '%[pixel:p{0,0}]' info:)
differ=$(compare -metric AE -fuzz 2% /tmp/run.png -size "${size/ /x}" 'xc:rgb(128,179,204)' null: 2>&1 || true)
total=$((${size% *} * ${size#* }))
echo "window ${size/ /x}, corner $corner, $differ of $total pixels differ from the background"
kill "$viewer"
wait "$viewer" || { echo "the viewer did not end with 0 on SIGTERM"; exit 1; }
[ "$differ" -ge $((total / 300)) ] && [ "$differ" -le $((total * 7 / 10)) ] ||
  { echo "no model in the window"; exit 1; }
EOF
  wait $! || rc=$?
  droot_kill_inside "$root"
  [ -f "$root/tmp/run.png" ] && cp "$root/tmp/run.png" "$fresh/run.png"
  tail -n 3 "$fresh/run.log"
  step_done "$([ $rc -eq 0 ] && echo "passed, out/fresh/run.png" || echo "FAILED, log out/fresh/run.log")"
  return $rc
}

# Installs the viewer's package that the test command built in the root into
# a second, bare root, and uses it from the PATH there (scripts/check-deb.sh).
check_package() {
  step deb
  local rc=0 debs=("$root"/src/tessaly/out/tessaly_*_amd64.deb)
  if [ -f "${debs[0]}" ]; then
    rm -f out/tessaly_*_amd64.deb
    cp "${debs[@]}" out/
    scripts/check-deb.sh >"$fresh/deb.log" 2>&1 &
    wait $! || rc=$?
    tail -n 3 "$fresh/deb.log"
  else
    echo "check-fresh: the test command built no package" >&2
    rc=1
  fi
  step_done "$([ $rc -eq 0 ] && echo passed || echo "FAILED, log out/fresh/deb.log")"
  return $rc
}

# A clone of HEAD into an empty folder made with mktemp -d inside the root,
# while the first clone is out of sight (/src renamed for the step): the
# native build and the CTest suite there. The folder is removed afterwards.
run_alone() {
  step alone
  local rc=0 work
  work=$(droot_run "$root" mktemp -d)
  git clone -q --no-checkout "$repo" "$root$work/tessaly"
  git -C "$root$work/tessaly" checkout -q --detach "$checked"
  mv "$root/src" "$root/src.hidden"
  droot_run "$root" /bin/bash -c "cd '$work/tessaly' && ls -A .. && ./scripts/test.sh --suite" \
    >"$fresh/alone.log" 2>&1 &
  wait $! || rc=$?
  droot_kill_inside "$root"
  mv "$root/src.hidden" "$root/src"
  rm -rf --one-file-system "${root:?}$work"
  tail -n 3 "$fresh/alone.log"
  step_done "$([ $rc -eq 0 ] && echo "passed in $work" || echo "FAILED, exit $rc, log out/fresh/alone.log")"
  return $rc
}

scripts/install-deps.sh fresh
mkdir -p "$fresh"
rm -f "$fresh/run.png"
total_start=$(date +%s)
status=0
make_root
mount_all
clone
run_tests || status=1
run_viewer || status=1
run_alone || status=1
droot_unmount_below "$root"
check_package || status=1
echo "== times"
printf '   %s\n' "${times[@]}" "total $(($(date +%s) - total_start)) s"
[ $status -eq 0 ] && echo "check-fresh: passed" || echo "check-fresh: FAILED" >&2
exit $status
