#!/usr/bin/env bash
# Builds and runs the tests that need no display from a copy of the project
# in a folder of its own, so that nothing beside the clone (a neighbouring
# folder of any kind) stands in for data the project must carry.
# The copy holds the files Git knows or would take, as a clone plus the
# working tree's changes.
#   scripts/test-alone.sh [ctest options...]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir "$root/ostrane"
git ls-files -z --cached --others --exclude-standard |
  tar --null --files-from=- --ignore-failed-read -cf - 2>/dev/null | tar -xf - -C "$root/ostrane"
cd "$root/ostrane"
scripts/build.sh build -DOSTRANE_BENCH=OFF
cd build
ctest --output-on-failure --parallel "$(nproc)" --timeout 600 -LE gui "$@"
