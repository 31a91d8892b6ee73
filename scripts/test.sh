#!/usr/bin/env bash
# Installs what is missing, builds and runs every test. Tests that need a
# display start their own virtual X server (tests/gui/with-display.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --test
scripts/build.sh build
cd build
ctest --output-on-failure --parallel "$(nproc)" --timeout 600 "$@"
cd ..
# The Windows edition, cross-built and tested under Wine.
scripts/test-windows.sh
