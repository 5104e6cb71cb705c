#!/usr/bin/env bash
# Builds Tessaly and runs every test: installs missing Debian packages and the
# pinned npm packages of web/, builds with CMake and the page
# (scripts/build-web.sh), runs the test suite (each
# end-to-end test starts an X server of its own), the suite again with
# sanitizers, each fuzz target for a minute, builds the Debian packages,
# checked by lintian, and runs the Windows build's tests under Wine
# (TESSALY_SKIP_WINDOWS=1 leaves those out).
#
#   scripts/test.sh            all of it
#   scripts/test.sh --suite    the packages, the native build, the page and
#                              the CTest suite alone
set -euo pipefail
cd "$(dirname "$0")/.."

suite_only=0
case "${1:-}" in
  --suite) suite_only=1 ;;
  -h | --help) sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
  "") ;;
  *) echo "usage: $0 [--suite]" >&2; exit 2 ;;
esac

scripts/install-deps.sh test
# The npm packages of the glTF checks, from web/package-lock.json.
scripts/npm-install.sh

jobs=$(nproc)
cmake --preset release
cmake --build --preset release -j "$jobs"

# The page (out/tessaly-web/, with emscripten), which the suite's web_page
# test drives.
scripts/build-web.sh

ctest --preset release -j "$jobs"
[ "$suite_only" -eq 0 ] || exit 0

# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer,
# then a short run of each fuzz target.
scripts/sanitize.sh
scripts/fuzz.sh 60

# The Debian packages into out/; lintian fails the run on any error.
scripts/package.sh

# The Windows build, cross-built with MinGW-w64 and tested under Wine.
if [ "${TESSALY_SKIP_WINDOWS:-0}" != 1 ]; then
  scripts/test-windows.sh
fi
