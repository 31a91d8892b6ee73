#!/usr/bin/env bash
# The end-to-end capture bench on a 1920 x 1080 and a 3840 x 2160 virtual
# screen: bench/capture/run-end-to-end.sh [BUILD_DIR] [ROUNDS]. The bench is
# the window manager itself, so that the program's answers to its pings
# reach it.
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${1:-build}"
rounds="${2:-11}"
for size in 3840x2160 1920x1080; do
  tests/gui/with-display.sh --no-wm --size "$size" "$build/bench/capture/capture_end_to_end" "$rounds"
  echo
done
