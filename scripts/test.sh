#!/usr/bin/env bash
# Installs what is missing, builds and runs every test. Tests that need a
# display start their own virtual X server (tests/gui/with-display.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --test
scripts/build.sh build
cd build
# The desktop tests drive real programs against deadlines; on a loaded
# machine one now and then misses one. A failed test runs once more, so a
# real fault, which fails both times, still fails.
ctest --output-on-failure --parallel "$(nproc)" --timeout 600 --repeat until-pass:2 "$@"
cd ..
# The Windows edition, cross-built and tested under Wine.
scripts/test-windows.sh
