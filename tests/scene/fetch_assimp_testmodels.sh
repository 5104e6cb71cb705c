#!/bin/sh
# fetch_assimp_testmodels.sh DEST: the ASE files of Debian's assimp-testmodels
# (BSD-licensed test models of the Assimp project) unpacked into DEST, for the
# animation tests; kept there for later runs, never part of the sources. When
# apt-get cannot download the package, DEST.unavailable says why and the
# tests that need the files are skipped.
set -u
dest=$1
if [ -n "$(ls "$dest" 2>/dev/null)" ]; then
  exit 0
fi
rm -f "$dest.unavailable"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if ! (cd "$work" && apt-get download assimp-testmodels >download.log 2>&1); then
  mkdir -p "$(dirname "$dest")"
  tail -n 3 "$work/download.log" >"$dest.unavailable"
  echo "assimp-testmodels could not be downloaded; its tests are skipped:" >&2
  cat "$dest.unavailable" >&2
  exit 0
fi
dpkg-deb -x "$work"/assimp-testmodels_*.deb "$work/unpacked"
mkdir -p "$(dirname "$dest")"
rm -rf "$dest"
mv "$work/unpacked/usr/share/assimp/models/ASE" "$dest"
