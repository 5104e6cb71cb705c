#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing Tessaly
# need, when any of them is missing.
#
#   scripts/install-deps.sh [viewer|test|bench|package|fresh|windows|all]   (default: test)
#
# viewer: building and running the viewer; test: that and what only the tests
# need; bench: building the benchmarks; package: building and checking the
# Debian packages (scripts/package.sh, scripts/check-deb.sh); fresh: the
# host's tools of scripts/check-fresh.sh; windows: the MinGW-w64 cross-build,
# its tests under Wine and the zip (scripts/build-windows.sh, test-windows.sh).
set -euo pipefail

# Building.
# The glTF reader takes tinygltf's header and nlohmann's JSON (both
# header-only).
common=(cmake ninja-build g++ pkg-config python3 libsdl2-dev libgl-dev libglu1-mesa-dev
        libx11-dev libstb-dev libfmt-dev libtinygltf-dev nlohmann-json3-dev)
# Running the viewer: the OpenGL drivers, and the X core fonts that SDL's X11
# message box draws its text with (without them the error box cannot be shown);
# GoogleTest and the JSON header, since build/ is configured with the tests
# whichever command builds it first (CMakePresets.json).
viewer=(libgl1-mesa-dri xfonts-base libgtest-dev libgmock-dev nlohmann-json3-dev)
# The checks of the glTF output (tests/gltf_checks/) run Node.js with the npm
# packages of web/ (scripts/npm-install.sh) and Debian's Chromium; npm fetches
# them over HTTPS, which needs the system's certificate store.
# The page (scripts/build-web.sh): emscripten, with fast_float for its
# missing float from_chars, esbuild bundling it with three.js, zip.
# Assimp's command line reads the ASE files tessaly-convert writes, as a
# reader that is not ours.
test=(xvfb xdotool imagemagick libxtst-dev
      clang libclang-rt-14-dev valgrind man-db nodejs npm chromium ca-certificates
      emscripten libfast-float-dev esbuild zip assimp-utils)
bench=(libbenchmark-dev libassimp-dev assimp-utils)
package=(build-essential debhelper dpkg-dev lintian debootstrap git)
fresh=(debootstrap git)
# The Windows cross-build (MinGW-w64, POSIX threads), its tests under Wine, and
# the zip.
windows=(cmake ninja-build python3 g++-mingw-w64-x86-64-posix googletest nlohmann-json3-dev wine
         wine64 xvfb xdotool x11-utils libx11-dev libxtst-dev libstb-dev libfmt-dev libtinygltf-dev
         zip)

case "${1:-test}" in
  viewer) wanted=("${common[@]}" "${viewer[@]}") ;;
  test) wanted=("${common[@]}" "${viewer[@]}" "${test[@]}") ;;
  bench) wanted=("${common[@]}" "${bench[@]}") ;;
  package) wanted=("${common[@]}" "${package[@]}") ;;
  fresh) wanted=("${fresh[@]}") ;;
  windows) wanted=("${windows[@]}") ;;
  all) wanted=("${common[@]}" "${viewer[@]}" "${test[@]}" "${bench[@]}" "${package[@]}" "${fresh[@]}"
       "${windows[@]}") ;;
  *) echo "usage: $0 [viewer|test|bench|package|fresh|windows|all]" >&2; exit 2 ;;
esac

missing=()
for pkg in "${wanted[@]}"; do
  # Node.js from elsewhere (NodeSource's, say) brings its own npm and
  # conflicts with Debian's npm package: that is wanted only without an npm.
  if [ "$pkg" = npm ] && command -v npm >/dev/null; then continue; fi
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
