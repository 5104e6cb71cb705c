#!/usr/bin/env bash
# Installs the viewer's Debian package on this Debian 12 system and checks it
# as a user would find it: apt-get install ./tessaly_*.deb, then, from the
# PATH and from another folder, tessaly-dump --summary and tessaly-convert
# on an ASE file, man -w for the three programs, and their --version.
#
#   scripts/deb-install-check.sh [DEB_DIR [ASE_FILE [VERSION]]]
#
# DEB_DIR holds tessaly_*_amd64.deb (default: out/ of this checkout),
# ASE_FILE a file that loads (default: a corpus file, else a bundled model),
# VERSION the one the programs print (default: the project's). Meant for a
# fresh root (scripts/check-deb.sh, scripts/check-fresh.sh): needs root and
# the network, and leaves the package installed. Installs man-db, which
# answers man -w, when it is missing.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
deb_dir=$(realpath "${1:-$here/../out}")
sample=${2:-$here/../tests/corpus/13_vega_ceilinglight2_multisub.ase}
[ -f "$sample" ] || sample=$here/../models/F16.ASE
sample=$(realpath "$sample")
version=${3:-$(sed -n 's/^project(Tessaly VERSION \([0-9.]*\).*/\1/p' "$here/../CMakeLists.txt")}
[ -n "$version" ] || { echo "deb-install-check: no version given" >&2; exit 2; }

export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
command -v man >/dev/null ||
  apt-get install -y -qq --no-install-recommends man-db >/dev/null
(cd "$deb_dir" && apt-get install -y -qq --no-install-recommends ./tessaly_*_amd64.deb)

echo "--- dpkg -L tessaly"
dpkg -L tessaly | sort
cd /  # the programs come from the PATH, not from the package's folder
echo "--- tessaly-dump --summary"
tessaly-dump --summary "$sample"
echo "--- tessaly-convert"
converted=$(mktemp -d)
tessaly-convert -o "$converted/sample.glb" "$sample"
[ "$(head -c 4 "$converted/sample.glb")" = glTF ] ||
  { echo "deb-install-check: tessaly-convert wrote no GLB" >&2; exit 1; }
rm -rf "$converted"
echo "--- man -w"
man -w tessaly
man -w tessaly-dump
man -w tessaly-convert
echo "--- --version"
for program in tessaly-dump tessaly-convert tessaly; do
  printed=$($program --version)
  echo "$printed"
  if [ "$printed" != "$program $version" ]; then
    echo "deb-install-check: $program --version printed \"$printed\", not \"$program $version\"" >&2
    exit 1
  fi
done
echo "deb-install-check: tessaly $version installs and runs"
