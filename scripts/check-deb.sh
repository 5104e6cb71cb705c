#!/usr/bin/env bash
# Installs the Debian package from out/ into a Debian 12 root and checks it
# there, as a user would find it:
#   apt-get install ./tessaly_*.deb, then, from the PATH, tessaly-dump
#   --summary on a corpus file, man -w tessaly, tessaly --version.
#
#   scripts/check-deb.sh ROOT   check inside ROOT, an existing Debian 12 root
#                               (it is changed: the package stays installed)
#   scripts/check-deb.sh        check inside a throwaway root unpacked from
#                               out/debian12-minbase.tar.gz (made with
#                               debootstrap on first use), removed afterwards
#
# Needs root (chroot, mounts) and the network (apt-get in the root). /proc,
# /sys and /dev are bind-mounted into the root for the run and unmounted on
# every way out.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)

debs=(out/tessaly_*_amd64.deb)
if [ ! -f "${debs[0]}" ]; then
  echo "check-deb: no out/tessaly_*_amd64.deb; run scripts/package.sh first" >&2
  exit 2
fi
version=$(sed -n 's/^project(Tessaly VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
sample=../shared/corpus/13_vega_ceilinglight2_multisub.ase
[ -f "$sample" ] || sample=models/F16.ASE

# The Debian mirror this machine uses, from its apt sources.
host_mirror() {
  local uri
  uri=$(sed -n 's/^URIs:[[:space:]]*//p' /etc/apt/sources.list.d/*.sources 2>/dev/null |
        grep -v security | head -n 1)
  if [ -z "$uri" ]; then
    uri=$(awk '$1 == "deb" && $0 !~ /security/ { for (i = 2; i <= NF; ++i)
            if ($i ~ /^[a-z]+:\/\//) { print $i; exit } }' /etc/apt/sources.list 2>/dev/null)
  fi
  [ -n "$uri" ] || { echo "check-deb: no Debian mirror in the apt sources" >&2; return 1; }
  echo "$uri"
}

# A bare Debian 12 root, unpacked from the cached tarball.
make_root() {
  local root=$1 cache=out/debian12-minbase.tar.gz
  if [ ! -f "$cache" ]; then
    local fresh
    fresh=$(mktemp -d out/debootstrap.XXXXXX)
    echo "check-deb: making a Debian 12 root with debootstrap (cached in $cache)"
    debootstrap --variant=minbase bookworm "$fresh" "$(host_mirror)" >"$fresh.log" 2>&1 ||
      { echo "check-deb: debootstrap failed, see $fresh.log" >&2; rm -rf "$fresh"; return 1; }
    tar -C "$fresh" -czf "$cache.part" . && mv "$cache.part" "$cache"
    rm -rf "$fresh" "$fresh.log"
  fi
  tar -C "$root" -xzf "$cache"
}

mkdir -p out
throwaway=
if [ $# -ge 1 ]; then
  root=$(realpath "$1")
  [ -x "$root/usr/bin/apt-get" ] || { echo "check-deb: $root is not a Debian root" >&2; exit 2; }
else
  throwaway=$(mktemp -d "$repo/out/deb-root.XXXXXX")
  root=$throwaway
fi

mounted=()
cleanup() {
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; --i)); do
    umount -l "${mounted[$i]}" 2>/dev/null || true
  done
  rm -rf "$root/tmp/tessaly-deb"
  [ -n "$throwaway" ] || return 0
  # Never delete through a mount that is still there: that would be the
  # host's /dev, /proc or /sys.
  if grep -q " $throwaway/" /proc/mounts; then
    echo "check-deb: $throwaway still has mounts; left in place" >&2
  else
    rm -rf --one-file-system "$throwaway"
  fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

[ -z "$throwaway" ] || make_root "$root"

for fs in proc sys dev; do
  mkdir -p "$root/$fs"
  if ! mountpoint -q "$root/$fs"; then
    mount --rbind "/$fs" "$root/$fs"
    mount --make-rslave "$root/$fs"
    mounted+=("$root/$fs")
  fi
done
[ -s "$root/etc/resolv.conf" ] || cp /etc/resolv.conf "$root/etc/resolv.conf"

work=$root/tmp/tessaly-deb
mkdir -p "$work"
cp "${debs[@]}" "$work/"
cp "$sample" "$work/sample.ase"

chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
  DEBIAN_FRONTEND=noninteractive LANG=C.UTF-8 VERSION="$version" /bin/bash -euo pipefail -c '
cd /tmp/tessaly-deb
apt-get update -qq
# man-db is what answers man -w; a bare root does not have it.
apt-get install -y -qq --no-install-recommends man-db >/dev/null
apt-get install -y -qq --no-install-recommends ./tessaly_*_amd64.deb
echo "--- dpkg -L tessaly"
dpkg -L tessaly | sort
echo "--- tessaly-dump --summary"
cd /  # from the PATH, not from the folder of the package
tessaly-dump --summary /tmp/tessaly-deb/sample.ase
echo "--- man -w"
man -w tessaly
man -w tessaly-dump
echo "--- --version"
for program in tessaly-dump tessaly; do
  printed=$($program --version)
  echo "$printed"
  if [ "$printed" != "$program $VERSION" ]; then
    echo "check-deb: $program --version printed \"$printed\", not \"$program $VERSION\"" >&2
    exit 1
  fi
done
'
echo "check-deb: the package installs and runs in $([ -n "$throwaway" ] && echo "a fresh Debian 12 root" || echo "$root")"
