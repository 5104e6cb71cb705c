#!/usr/bin/env bash
# Cross-builds Tessaly for 64-bit Windows and packs it: installs the missing
# Debian packages (scripts/install-deps.sh windows), builds tessaly.exe,
# tessaly-dump.exe, tessaly-convert.exe and the unit tests into
# build-windows/bin/ with MinGW-w64, then writes out/tessaly-windows-x64.zip
# (the three programs, the six models beside them, README-windows.txt and
# the licence).
# Usage: scripts/build-windows.sh   (JOBS=N to limit the parallel jobs)
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh windows

cmake --preset windows
cmake --build --preset windows -j "${JOBS:-$(nproc)}"

# The zip: the models sit beside the viewer, which opens them from its working
# directory (the program's folder when it is started from Explorer). Text
# files get CR LF line ends for Notepad.
name=tessaly-windows-x64
stage=build-windows/package/$name
rm -rf "$stage" "out/$name.zip"
mkdir -p "$stage" out
cp build-windows/bin/tessaly.exe build-windows/bin/tessaly-dump.exe \
  build-windows/bin/tessaly-convert.exe "$stage/"
x86_64-w64-mingw32-strip "$stage"/*.exe
cp models/AH64.ASE models/A10.ASE models/MIG21.ASE models/F16.ASE models/F117A.ASE \
  models/F22.ASE "$stage/"
sed 's/$/\r/' scripts/README-windows.txt >"$stage/README-windows.txt"
sed 's/$/\r/' LICENSE >"$stage/LICENSE.txt"
(cd build-windows/package && zip -q -X -r "../../out/$name.zip" "$name")
echo "Built build-windows/bin/tessaly.exe, tessaly-dump.exe and tessaly-convert.exe;" \
  "packed out/$name.zip"
