#!/usr/bin/env bash
# Builds the Debian package of the program with `cpack -G DEB`:
#   scripts/package.sh [DIR]
# DIR is the build folder (default build-package/, configured without tests
# and benchmarks; an existing one such as build/ is used as it is). The
# package is DIR/ostrane_<version>_amd64.deb; install it with
# `sudo apt install ./DIR/ostrane_<version>_amd64.deb`.
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${1:-build-package}"
scripts/install-deps.sh package
if [ -f "$dir/CMakeCache.txt" ]; then
  scripts/build.sh "$dir"
else
  scripts/build.sh "$dir" -DBUILD_TESTING=OFF -DOSTRANE_BENCH=OFF
fi
rm -f "$dir"/ostrane_*.deb
(cd "$dir" && cpack -G DEB >cpack.log 2>&1) || { cat "$dir/cpack.log" >&2; exit 1; }
ls "$dir"/ostrane_*.deb
