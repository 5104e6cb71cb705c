#!/usr/bin/env bash
# Installs a build into a temporary prefix and builds tests/consumer against
# it four ways: with CMake's find_package and with pkg-config, each for the
# shared and the static library. Each program must link the library the way
# asked and report, for every file of the table, the face count and exit code
# that tessaly-dump reports. Also checks that the shared library exports
# nothing but what the installed headers mark TESSALY_ASE_API, that the
# desktop entry starts the viewer where the bundled models are, that the man
# pages format cleanly, and that every installed piece names one version.
#
#   check_install.sh BUILD_DIR CORPUS_DIR WORK_DIR
set -euo pipefail
build=$(realpath "$1")
corpus=$(realpath "$2")
work=$3
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)

rm -rf "$work"
mkdir -p "$work"
work=$(realpath "$work")
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
libdir=$prefix/lib
[ -f "$libdir/libtessaly-ase.so" ] || { echo "FAIL: no libtessaly-ase.so under $libdir"; exit 1; }

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# A file that loads, a larger one, a bundled model, a file with a grouped
# object, and two that the strict reading rejects (a bad number; a brace
# missing), whose error has to arrive as tessaly::EParseError.
files=(
  "$corpus/01_assimp_threecubesgreen.ase"
  "$corpus/31_vreng_liberty.ase"
  "$source_dir/models/F16.ASE"
  "$corpus/13_vega_ceilinglight2_multisub.ase"
  "$corpus/28_cafu_tonnetest_lod5_mapchannel.ase"
  "$corpus/35_trenchbroom_player_missing_brace.ase"
)

# Runs one built consumer over the table, comparing with tessaly-dump.
check_program() {
  local name=$1 program=$2 linkage=$3 file expected code got
  if readelf -d "$program" | grep -q 'NEEDED.*libtessaly-ase\.so'; then
    [ "$linkage" = shared ] || fail "$name: linked to the shared library"
  else
    [ "$linkage" = static ] || fail "$name: not linked to the shared library"
  fi
  for file in "${files[@]}"; do
    expected=$("$build/bin/tessaly-dump" --summary "$file" 2>/dev/null | sed -n 's/^faces: *//p') || true
    "$build/bin/tessaly-dump" --summary "$file" >/dev/null 2>&1 && code=0 || code=$?
    if [ "$code" -eq 0 ]; then
      got=$("$program" "$file" 2>&1) || { fail "$name $(basename "$file"): $got"; continue; }
      [ "$got" = "faces: $expected" ] || fail "$name $(basename "$file"): '$got', not 'faces: $expected'"
    else
      if got=$("$program" "$file" 2>&1); then
        fail "$name $(basename "$file"): loaded a file tessaly-dump rejects"
      elif ! grep -q "^$file:[0-9]*: " <<<"$got"; then
        fail "$name $(basename "$file"): error not caught as EParseError: $got"
      fi
    fi
  done
  echo "ok: $name"
}

# CMake: find_package(Tessaly 0.2 REQUIRED), Tessaly::ase.
for linkage in shared static; do
  use_static=OFF
  [ "$linkage" = static ] && use_static=ON
  cmake -S "$here" -B "$work/cmake-$linkage" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_PREFIX_PATH="$prefix" -DTESSALY_USE_STATIC_LIBS=$use_static >"$work/cmake-$linkage.log" 2>&1 &&
    cmake --build "$work/cmake-$linkage" >>"$work/cmake-$linkage.log" 2>&1 ||
    { fail "find_package $linkage build:"; tail -n 20 "$work/cmake-$linkage.log"; continue; }
  check_program "find_package $linkage" "$work/cmake-$linkage/consumer" $linkage
done

# A version the package does not satisfy is refused.
mkdir -p "$work/cmake-version"
printf 'cmake_minimum_required(VERSION 3.25)\nproject(V LANGUAGES CXX)\nfind_package(Tessaly 0.3 REQUIRED)\n' \
  >"$work/cmake-version/CMakeLists.txt"
if cmake -S "$work/cmake-version" -B "$work/cmake-version/build" -DCMAKE_PREFIX_PATH="$prefix" \
  >/dev/null 2>&1; then
  fail "find_package(Tessaly 0.3) accepted version $(sed -n 's/^Version: //p' "$libdir/pkgconfig/tessaly-ase.pc")"
fi

# pkg-config: the flags of tessaly-ase; the static library by asking the
# linker for the archive.
export PKG_CONFIG_PATH=$libdir/pkgconfig
cxx=${CXX:-c++}
cflags=$(pkg-config --cflags tessaly-ase)
"$cxx" -std=c++20 $cflags "$here/consumer.cpp" -o "$work/pc-shared" \
  $(pkg-config --libs tessaly-ase) -Wl,-rpath,"$libdir" &&
  check_program "pkg-config shared" "$work/pc-shared" shared || fail "pkg-config shared build"
"$cxx" -std=c++20 $cflags "$here/consumer.cpp" -o "$work/pc-static" \
  $(pkg-config --libs-only-L tessaly-ase) -Wl,-Bstatic $(pkg-config --static --libs-only-l tessaly-ase) \
  -Wl,-Bdynamic &&
  check_program "pkg-config static" "$work/pc-static" static || fail "pkg-config static build"

# Every symbol of namespace tessaly that the shared library exports belongs
# to a class or function marked TESSALY_ASE_API in the installed headers.
marked=$( (grep -rhoE '(class|struct) TESSALY_ASE_API [A-Za-z_][A-Za-z0-9_]*' "$prefix/include/tessaly" |
    sed 's/.* //'
  grep -rhE '^ *TESSALY_ASE_API ' "$prefix/include/tessaly" |
    sed -nE 's/^ *TESSALY_ASE_API [^(]*[^A-Za-z0-9_]([A-Za-z_][A-Za-z0-9_]*)\(.*/\1/p') | sort -u)
[ -n "$marked" ] || fail "no TESSALY_ASE_API in the installed headers"
pattern=$(printf 'tessaly::%s\\b|' $marked)
pattern=${pattern%|}
leaked=$(nm -DC --defined-only "$libdir/libtessaly-ase.so" | grep 'tessaly::' |
  grep -vE "^[0-9a-f]+ [A-Za-z] ((typeinfo|typeinfo name|vtable) for )?($pattern)" || true)
[ -z "$leaked" ] || fail "exported without TESSALY_ASE_API:"$'\n'"$leaked"
echo "exported: $(nm -D --defined-only "$libdir/libtessaly-ase.so" | grep -c tessaly) symbols of" $marked

# Started from the desktop menu without a file, the viewer opens the six
# models of its working folder: the entry's Path has to hold them.
desktop=$prefix/share/applications/tessaly.desktop
if [ -f "$desktop" ]; then
  models=$(sed -n 's/^Path=//p' "$desktop")
  [ "$models" = "$prefix/share/tessaly/models" ] || fail "desktop entry: Path=$models"
  for model in AH64.ASE A10.ASE MIG21.ASE F16.ASE F117A.ASE F22.ASE; do
    [ -f "$models/$model" ] || fail "desktop entry: no $model in $models"
  done
  grep -qx 'Exec=tessaly %F' "$desktop" || fail "desktop entry: $(grep ^Exec= "$desktop")"
fi
# Each page as it reads installed under /usr: the test's own prefix lies
# inside the build folder, and a long one could not be set in 80 columns,
# wherever the page itself is fine.
for page in "$prefix"/share/man/man1/*.1; do
  warnings=$(sed "s|$prefix/|/usr/|g" "$page" | LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l - 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
  if grep -q '@[A-Z_]*@' "$page"; then fail "$(basename "$page"): a placeholder is left"; fi
done
ls "$prefix"/share/man/man1/tessaly-dump.1 >/dev/null || fail "no tessaly-dump.1"

# One version: the tool, the pkg-config file, the CMake package, the man page.
version=$("$prefix/bin/tessaly-dump" --version | sed 's/^tessaly-dump //')
[ "$(pkg-config --modversion tessaly-ase)" = "$version" ] ||
  fail "pkg-config says $(pkg-config --modversion tessaly-ase), tessaly-dump $version"
grep -q "PACKAGE_VERSION \"$version\"" "$prefix/lib/cmake/Tessaly/TessalyConfigVersion.cmake" ||
  fail "the CMake package is not at $version"
grep -q "\"Tessaly $version\"" "$prefix/share/man/man1/tessaly-dump.1" ||
  fail "tessaly-dump.1 is not at $version"
echo "version: $version"

[ "$failures" -eq 0 ] || { echo "$failures failures"; exit 1; }
