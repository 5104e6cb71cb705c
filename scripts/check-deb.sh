#!/usr/bin/env bash
# Checks the Debian package of out/ in a Debian 12 root: runs
# scripts/deb-install-check.sh there (apt-get install ./tessaly_*.deb, then
# tessaly-dump --summary, tessaly-convert, man -w and --version from the
# PATH).
#
#   scripts/check-deb.sh ROOT   in ROOT, an existing Debian 12 root, which
#                               keeps the package installed
#   scripts/check-deb.sh        in a throwaway root unpacked from the bare
#                               root that scripts/check-fresh.sh caches
#                               (out/fresh-cache/bookworm-minbase.tar, made
#                               with debootstrap when missing), removed after
#
# Needs root (chroot, mounts) and the network. /proc, /sys and /dev are
# bind-mounted into the root when they are not already, and those mounts are
# undone on every way out. Exits 1 when the check fails, 2 on bad usage.
set -euo pipefail

case "${1:-}" in
  -h | --help) sed -n '2,16p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
esac
[ $# -le 1 ] || { echo "usage: $0 [ROOT]" >&2; exit 2; }
[ "$(id -u)" -eq 0 ] || exec sudo -- "$0" "$@"

cd "$(dirname "$0")/.."
repo=$(pwd -P)
debs=(out/tessaly_*_amd64.deb)
if [ ! -f "${debs[0]}" ]; then
  echo "check-deb: no out/tessaly_*_amd64.deb; run scripts/package.sh first" >&2
  exit 2
fi
sample=tests/corpus/13_vega_ceilinglight2_multisub.ase
[ -f "$sample" ] || sample=models/F16.ASE
tarball=$repo/out/fresh-cache/bookworm-minbase.tar

. scripts/lib/debian-root.sh

throwaway=
if [ $# -eq 1 ]; then
  root=$(realpath "$1")
  [ -x "$root/usr/bin/apt-get" ] || { echo "check-deb: $root is not a Debian root" >&2; exit 2; }
else
  mkdir -p out
  throwaway=$(mktemp -d "$repo/out/deb-root.XXXXXX")
  root=$throwaway
fi

cleanup() {
  if [ -n "$throwaway" ]; then
    droot_unmount_below "$root"
  else
    droot_unmount_ours
  fi
  rm -rf "$root/tmp/tessaly-deb"
  [ -n "$throwaway" ] || return 0
  # Never delete through a mount that is still there: that would be the
  # host's /dev, /proc or /sys.
  if [ -n "$(droot_mounts_below "$throwaway")" ]; then
    echo "check-deb: $throwaway still has mounts; left in place" >&2
  else
    rm -rf --one-file-system "$throwaway"
  fi
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

if [ -n "$throwaway" ]; then
  droot_bare "$root" "$tarball" "$repo/out/deb-root.log" || exit 1
  echo "check-deb: a Debian 12 root $DROOT_HOW"
  droot_network "$root"
fi
droot_mount "$root"
[ -s "$root/etc/resolv.conf" ] || cp -L /etc/resolv.conf "$root/etc/resolv.conf"

# The check and what it needs, laid out as in a checkout.
work=$root/tmp/tessaly-deb
mkdir -p "$work/tessaly/scripts" "$work/tessaly/out"
cp scripts/deb-install-check.sh "$work/tessaly/scripts/"
cp CMakeLists.txt "$work/tessaly/"
cp "${debs[@]}" "$work/tessaly/out/"
cp "$sample" "$work/sample.ase"

droot_run "$root" LANG=C.UTF-8 \
  /tmp/tessaly-deb/tessaly/scripts/deb-install-check.sh /tmp/tessaly-deb/tessaly/out \
  /tmp/tessaly-deb/sample.ase
echo "check-deb: passed in $([ -n "$throwaway" ] && echo "a fresh Debian 12 root" || echo "$root")"
