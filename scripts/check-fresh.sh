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
#   deb    the viewer's package built by the test command, installed into a
#          second bare root and used from the PATH there (scripts/check-deb.sh)
# /proc, /sys, /dev, /dev/pts and /dev/shm are bind-mounted into the root and
# unmounted on every exit. Downloaded packages are kept in out/fresh-cache/apt
# (a download cache only: the root starts with none of them installed). The
# logs of the steps are in out/fresh/. Exits 1 when a step fails, 2 on bad
# usage.
set -euo pipefail

case "${1:-}" in
  -h | --help) sed -n '2,25p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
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

# --- mounts and processes inside the root ------------------------------------

mounted=()
# Every mount point at or below the root, deepest first.
mounts_below_root() {
  awk -v r="$root" '$5 == r || index($5, r "/") == 1 { print $5 }' /proc/self/mountinfo | sort -r
}
# Processes whose root directory is ours (an X server or viewer left behind).
kill_inside() {
  local link pid
  for link in /proc/[0-9]*/root; do
    pid=${link#/proc/}
    pid=${pid%/root}
    [ "$(readlink "$link" 2>/dev/null)" = "$root" ] && kill -KILL "$pid" 2>/dev/null || true
  done
}
unmount_all() {
  kill_inside
  local m
  for m in $(mounts_below_root); do
    umount "$m" 2>/dev/null || umount -l "$m" || echo "check-fresh: cannot unmount $m" >&2
  done
  mounted=()
}
trap unmount_all EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

bind() {
  mkdir -p "$root$1"
  mount --bind "$1" "$root$1"
  mounted+=("$1")
}

# Runs a command inside the root as root, with a clean environment.
inside() {
  chroot "$root" /usr/bin/env -i HOME=/root TERM=dumb \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "$@"
}

# --- the host's package sources ----------------------------------------------

# "URI SUITE COMPONENTS..." for each bookworm entry of the host's apt sources,
# one-line (.list) and deb822 (.sources) forms alike.
host_sources() {
  local files=()
  [ -f /etc/apt/sources.list ] && files+=(/etc/apt/sources.list)
  for f in /etc/apt/sources.list.d/*.list; do [ -f "$f" ] && files+=("$f"); done
  [ ${#files[@]} -gt 0 ] && awk '
    $1 == "deb" {
      i = 2
      if ($i ~ /^\[/) { while ($i !~ /\]$/ && i < NF) i++; i++ }
      line = $i " " $(i + 1)
      for (j = i + 2; j <= NF && $j !~ /^#/; j++) line = line " " $j
      print line
    }' "${files[@]}"
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk 'BEGIN { RS = ""; FS = "\n" }
      {
        delete v
        for (i = 1; i <= NF; i++) {
          if ($i ~ /^[ \t]*#/ || $i !~ /:/) continue
          key = tolower(substr($i, 1, index($i, ":") - 1))
          v[key] = substr($i, index($i, ":") + 1)
        }
        if (v["types"] !~ /(^|[ \t])deb([ \t]|$)/ || tolower(v["enabled"]) ~ /no/) next
        nu = split(v["uris"], uris, " "); ns = split(v["suites"], suites, " ")
        comps = v["components"]; gsub(/^[ \t]+|[ \t]+$/, "", comps)
        for (u = 1; u <= nu; u++) for (s = 1; s <= ns; s++) print uris[u], suites[s], comps
      }' "$f"
  done
}

# --- steps -----------------------------------------------------------------

make_root() {
  step root
  if [ -n "$(mounts_below_root)" ]; then unmount_all; fi
  [ -z "$(mounts_below_root)" ] || { echo "check-fresh: $root still has mounts" >&2; return 1; }
  local how="" removed
  if [ -d "$root" ]; then
    removed=$(date +%s)
    rm -rf --one-file-system "$root"
    how="last run's root removed in $(($(date +%s) - removed)) s, "
  fi
  mkdir -p "$root" "$cache/apt"

  local sources base
  sources=$(host_sources | awk '$2 ~ /^bookworm(-[a-z]+)?$/' | sort -u)
  base=$(awk '$2 == "bookworm" { print $1; exit }' <<<"$sources")
  [ -n "$base" ] || { echo "check-fresh: the host's apt sources name no bookworm mirror" >&2; return 1; }

  if [ -f "$tarball" ]; then
    tar -xf "$tarball" -C "$root"
    how+="from $(basename "$tarball")"
  else
    debootstrap --variant=minbase bookworm "$root" "$base" >"$fresh/debootstrap.log" 2>&1 || {
      tail -n 30 "$fresh/debootstrap.log" >&2
      return 1
    }
    rm -rf "${root:?}"/var/cache/apt/archives/*.deb
    tar -cf "$tarball.tmp" -C "$root" . && mv "$tarball.tmp" "$tarball"
    how+="debootstrap from $base, cached"
  fi
  # The host's bookworm sources, so the root sees the packages the host sees.
  awk '{ $1 = $1; print "deb " $0 }' <<<"$sources" >"$root/etc/apt/sources.list"
  rm -f "$root"/etc/apt/sources.list.d/*
  cp -L /etc/resolv.conf "$root/etc/resolv.conf"
  # The host's own certificate authorities, like its resolver: where the
  # network re-signs HTTPS (the npm registry's), the root must trust what
  # the host trusts. Debian's ca-certificates adds them to the system store
  # when the test command installs it.
  if compgen -G "/usr/local/share/ca-certificates/*.crt" >/dev/null; then
    mkdir -p "$root/usr/local/share/ca-certificates"
    cp -L /usr/local/share/ca-certificates/*.crt "$root/usr/local/share/ca-certificates/"
  fi
  step_done "$how"
}

mount_all() {
  bind /proc
  bind /sys
  bind /dev
  bind /dev/pts
  bind /dev/shm
  mkdir -p "$root/var/cache/apt/archives"
  mount --bind "$cache/apt" "$root/var/cache/apt/archives"
}

clone() {
  step clone
  [ -z "$(git status --porcelain --untracked-files=no)" ] ||
    echo "check-fresh: uncommitted changes are not part of the check" >&2
  local head
  head=$(git rev-parse HEAD)
  mkdir -p "$root/src"
  git clone -q --no-checkout "$repo" "$root/src/tessaly"
  git -C "$root/src/tessaly" checkout -q --detach "$head"
  step_done "$(git log -1 --format='%h %s' "$head" | cut -c1-60)"
}

run_tests() {
  step test
  local rc=0
  # In the background, so that a signal is handled at once, not only once
  # the command ends.
  inside /bin/bash -c 'cd /src/tessaly && ./scripts/test.sh' 2>&1 | tee "$fresh/test.log" &
  wait $! || rc=$?
  kill_inside
  step_done "$([ $rc -eq 0 ] && echo passed || echo "FAILED, exit $rc, log out/fresh/test.log")"
  return $rc
}

# Starts the run command under a private X server, waits for the viewer's
# window, lets it spin for a few seconds, photographs it and closes it.
run_viewer() {
  step run
  local rc=0
  inside /bin/bash -s >"$fresh/run.log" 2>&1 <<'EOF' &
set -euo pipefail
cd /src/tessaly
title="Tessaly OpenGL Application Frame"
pids=()
trap 'for p in "${pids[@]}"; do kill -- "-$p" 2>/dev/null || kill "$p" 2>/dev/null || true; done' EXIT
number=$(mktemp)
setsid Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$number" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 300); do [ -s "$number" ] && break; sleep 0.1; done
[ -s "$number" ] || { echo "Xvfb did not start"; exit 1; }
export DISPLAY=":$(head -n 1 "$number")"
setsid ./scripts/run-viewer.sh &
viewer=$!
pids=("$viewer" "${pids[@]}")
wid=""
for _ in $(seq 1200); do
  wid=$(xdotool search --name "^$title\$" 2>/dev/null | head -n 1 || true)
  [ -n "$wid" ] && break
  kill -0 "$viewer" 2>/dev/null || { echo "the run command ended without a window"; exit 1; }
  sleep 0.25
done
[ -n "$wid" ] || { echo "no window titled \"$title\""; exit 1; }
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
  kill_inside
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
unmount_all
check_package || status=1
echo "== times"
printf '   %s\n' "${times[@]}" "total $(($(date +%s) - total_start)) s"
[ $status -eq 0 ] && echo "check-fresh: passed" || echo "check-fresh: FAILED" >&2
exit $status
