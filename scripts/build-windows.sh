#!/usr/bin/env bash
# Cross-builds the Windows edition with MinGW-w64: scripts/build-windows.sh [DIR] [cmake options...]
# (default build-windows/). The result is one self-contained DIR/app/Ostrane.exe;
# the tests are built beside it and run under Wine (scripts/test-windows.sh).
#
# libjpeg-turbo, libdeflate (and libpng, the tests' reference decoder) are
# built from Debian's own source packages, GoogleTest from the sources
# libgtest-dev ships; all four are installed into DIR/deps/prefix once and
# kept there.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
dir="${1:-build-windows}"
shift || true
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
deps="$dir/deps"
prefix="$deps/prefix"
jobs=${JOBS:-$(nproc)}

scripts/install-deps.sh windows

generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
cross=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/MinGW64.cmake" -DOSTRANE_WINDOWS_PREFIX="$prefix"
       -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release)

fetch_source() { scripts/fetch-debian-source.sh "$1" "$deps"; }

# One CMake project from SRC into the prefix, unless STAMP is already there.
build_dep() {
  local name=$1 src=$2 stamp=$3
  shift 3
  [ -e "$prefix/$stamp" ] && return 0
  echo "Building $name for Windows"
  cmake -S "$src" -B "$deps/build-$name" "${generator[@]}" "${cross[@]}" "$@" >"$deps/$name.log" 2>&1 ||
    { cat "$deps/$name.log"; exit 1; }
  cmake --build "$deps/build-$name" --parallel "$jobs" >>"$deps/$name.log" 2>&1 || { tail -50 "$deps/$name.log"; exit 1; }
  cmake --install "$deps/build-$name" >>"$deps/$name.log" 2>&1
}

mkdir -p "$deps"
if [ ! -e "$prefix/lib/libjpeg.a" ]; then
  [ -d "$deps/src-libjpeg-turbo" ] || fetch_source libjpeg-turbo
  build_dep libjpeg-turbo "$deps/src-libjpeg-turbo" lib/libjpeg.a \
    -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_SIMD=ON -DCMAKE_ASM_NASM_COMPILER=nasm
fi
if [ ! -e "$prefix/lib/libpng.a" ]; then
  [ -d "$deps/src-libpng1.6" ] || fetch_source libpng1.6
  build_dep libpng "$deps/src-libpng1.6" lib/libpng.a \
    -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DPNG_BUILD_ZLIB=OFF -DSKIP_INSTALL_PROGRAMS=ON
fi
# libdeflate 1.14 builds with a plain makefile: the static library alone,
# which it names the Windows way.
if [ ! -e "$prefix/lib/libdeflate.a" ]; then
  [ -d "$deps/src-libdeflate" ] || fetch_source libdeflate
  echo "Building libdeflate for Windows"
  make -C "$deps/src-libdeflate" -j"$jobs" CC=x86_64-w64-mingw32-gcc-posix AR=x86_64-w64-mingw32-ar \
    CFLAGS="-O2" libdeflatestatic.lib >"$deps/libdeflate.log" 2>&1 || { tail -50 "$deps/libdeflate.log"; exit 1; }
  mkdir -p "$prefix/include" "$prefix/lib"
  cp "$deps/src-libdeflate/libdeflate.h" "$prefix/include/"
  cp "$deps/src-libdeflate/libdeflatestatic.lib" "$prefix/lib/libdeflate.a"
fi
build_dep googletest /usr/src/googletest lib/libgtest.a -Dgtest_force_shared_crt=OFF

generator_cache=()
[ -f "$dir/CMakeCache.txt" ] || generator_cache=("${generator[@]}")
# -O2, as the Linux build: at -O3 GCC 12 reports overflows inside the
# standard library's inlined copies that cannot happen.
cmake -S . -B "$dir" "${generator_cache[@]}" "${cross[@]}" -DCMAKE_INSTALL_PREFIX="$dir/install" \
  -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
  -DOSTRANE_BENCH=OFF -DOSTRANE_GUI=OFF -DOSTRANE_WINE="$root/scripts/wine.sh" "$@" >/dev/null
# The tests' listing runs every test program under Wine while building.
scripts/wine.sh --serve "$dir/wine"
trap 'scripts/wine.sh --stop "$dir/wine"' EXIT
cmake --build "$dir" --parallel "$jobs"
