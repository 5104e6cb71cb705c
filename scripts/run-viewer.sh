#!/usr/bin/env bash
# Builds the viewer and starts it on the six bundled models: installs missing
# Debian packages, builds with CMake, runs build/bin/tessaly in models/.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh viewer
# The same configuration of build/ as scripts/test.sh's, so that neither
# undoes the other's.
cmake --preset release
cmake --build --preset release -j "$(nproc)" --target tessaly tessaly-dump
if [ ! -x build/bin/tessaly ]; then
  echo "The viewer is not built yet; build/bin/tessaly-dump inspects ASE files." >&2
  exit 1
fi
cd models
exec ../build/bin/tessaly
