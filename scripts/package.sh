#!/usr/bin/env bash
# Builds the Debian packages into out/ with Debian's own tools (debhelper),
# then checks them with lintian, failing on any error it reports:
#   out/tessaly_<version>_amd64.deb             the viewer, tessaly-dump,
#                                               tessaly-convert, man pages,
#                                               desktop entry, models
#   out/libtessaly-ase<soversion>_<version>_amd64.deb   the shared library
#   out/libtessaly-ase-dev_<version>_amd64.deb  headers, static library,
#                                               CMake package, pkg-config file
# The build runs in a copy of the tree (out/deb-build/), so the checkout and
# its build/ stay as they are.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh package

# The project's version is the one number everything reads; the changelog
# has to be at it.
version=$(sed -n 's/^project(Tessaly VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
changelog=$(dpkg-parsechangelog -S Version)
if [ "$version" != "$changelog" ]; then
  echo "package: the project is at $version, debian/changelog at $changelog;" \
       "add a changelog entry for $version" >&2
  exit 1
fi

stage=out/deb-build
rm -rf "$stage"
mkdir -p "$stage/tessaly-$version"
# The files git knows of (committed or not), without what it ignores.
git ls-files -z --cached --others --exclude-standard |
  while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done |
  tar --null -T - -cf - | tar -xf - -C "$stage/tessaly-$version"

(
  cd "$stage/tessaly-$version"
  DEB_BUILD_OPTIONS="noautodbgsym parallel=${TESSALY_BUILD_JOBS:-$(nproc)} ${DEB_BUILD_OPTIONS:-}" \
    dpkg-buildpackage -b -us -uc
) >"$stage/build.log" 2>&1 || { tail -n 40 "$stage/build.log" >&2; echo "package: see $stage/build.log" >&2; exit 1; }

rm -f out/tessaly_*.deb out/libtessaly-ase*.deb
mv "$stage"/*.deb out/
rm -rf "${stage:?}/tessaly-$version"  # the copy and its build; build.log stays
debs=(out/tessaly_"$version"_*.deb out/libtessaly-ase*_"$version"_*.deb)
for deb in "${debs[@]}"; do
  echo "== $deb"
  dpkg-deb -c "$deb" | awk '{ $1 = $2 = $3 = $4 = $5 = ""; sub(/^ +/, ""); print }'
done
echo "== lintian"
lintian --fail-on error --display-info "${debs[@]}"
# The development package works as it stands: tests/consumer built with
# find_package against the two library packages unpacked into a folder (the
# CMake package finds its files relative to itself), shared and static.
unpacked=$(realpath "$stage")/unpacked
rm -rf "$unpacked"
for deb in out/libtessaly-ase*_"$version"_*.deb; do dpkg-deb -x "$deb" "$unpacked"; done
for static in OFF ON; do
  consumer=$stage/consumer-static-$static
  { cmake -S tests/consumer -B "$consumer" -G Ninja -DCMAKE_PREFIX_PATH="$unpacked/usr" \
      -DTESSALY_USE_STATIC_LIBS=$static && cmake --build "$consumer"; } >"$consumer.log" 2>&1 ||
    { tail -n 20 "$consumer.log" >&2; echo "package: the -dev package does not build a program" >&2; exit 1; }
  "$consumer/consumer" models/F16.ASE >/dev/null
done
echo "package: ${debs[*]}"
