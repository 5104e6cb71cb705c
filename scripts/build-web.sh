#!/usr/bin/env bash
# Builds Tessaly's page: out/tessaly-web/ (index.html, one script with
# three.js, the page's code and the WebAssembly inlined, the licences) and
# out/tessaly-web.zip. The page works opened from disk (file://) and from any
# static server.
#
#   scripts/build-web.sh
#
# The WebAssembly is built with Debian's emscripten from the same sources as
# the native programs (CMake in build-web/); three.js comes from
# web/node_modules (scripts/npm-install.sh) and is bundled with Debian's
# esbuild into one classic script, since module scripts do not load from
# file://. Needs the packages of scripts/install-deps.sh test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

case "${1:-}" in
  -h | --help) sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
  "") ;;
  *) echo "usage: $0" >&2; exit 2 ;;
esac

for tool in emcmake emcc esbuild node zip; do
  command -v "$tool" >/dev/null ||
    { echo "build-web: $tool is missing; scripts/install-deps.sh test installs it" >&2; exit 1; }
done
scripts/npm-install.sh

# Debian's emscripten runs its JavaScript tools with node and finds their
# modules (acorn) among Debian's Node.js packages; a Node.js from elsewhere
# does not look there by itself.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

build=build-web
if [ ! -f "$build/build.ninja" ]; then
  emcmake cmake --preset web >"$build.configure.log" 2>&1 ||
    { cat "$build.configure.log" >&2; exit 1; }
  rm -f "$build.configure.log"
fi
ninja -C "$build" -j "${TESSALY_JOBS:-2}" tessaly-web

# The page's sources beside the worker's text (the emscripten module and
# the worker's code), bundled into one script.
stage=$build/page
rm -rf "$stage"
mkdir -p "$stage"
cp web/page/main.js "$stage/"
cat "$build/bin/tessaly-web.js" web/page/worker.js >"$stage/worker.txt"
ln -s "$root/web/node_modules" "$stage/node_modules"

# Made beside the page and put in its place whole.
out=out/tessaly-web.new
rm -rf "$out"
mkdir -p "$out"
esbuild "$stage/main.js" --bundle --format=iife --target=es2020 --minify --loader:.txt=text \
  --legal-comments=none --log-level=warning --outfile="$out/tessaly-web.js"
cp web/page/index.html "$out/index.html"
cp LICENSE "$out/LICENSE.txt"
cp web/node_modules/three/LICENSE "$out/LICENSE-three.js.txt"
cat >"$out/README.txt" <<'EOF'
Tessaly in the browser: open index.html (from disk or from any web server)
and drop ASE files, folders and their texture images on it. Everything
happens in the browser; no file leaves the computer.

tessaly-web.js holds Tessaly (LICENSE.txt), compiled to WebAssembly, and
three.js (LICENSE-three.js.txt).
EOF
rm -rf out/tessaly-web
mv "$out" out/tessaly-web
rm -f out/tessaly-web.zip.new
(cd out && zip -q -r -X tessaly-web.zip.new tessaly-web && mv tessaly-web.zip.new tessaly-web.zip)
echo "build-web: out/tessaly-web/ ($(du -sh out/tessaly-web | cut -f1)) and out/tessaly-web.zip"
