#!/usr/bin/env bash
# Cross-builds the Windows edition (scripts/build-windows.sh) and runs its
# tests under Wine, in a Wine prefix of the build's own; the tests that need
# a display run on a virtual X server (tests/gui/with-display.sh).
#   scripts/test-windows.sh [ctest options...]
set -euo pipefail
cd "$(dirname "$0")/.."
dir=build-windows
scripts/build-windows.sh "$dir"
cd "$dir"
status=0
../scripts/wine.sh --serve "$PWD/wine"
trap '../scripts/wine.sh --stop "$PWD/wine"' EXIT
# Wine's own programs must not reach the display of whoever runs this.
# Under heavy load a Wine program now and then ends at its start with no
# output; a failed test runs once more, so a real failure still fails.
env -u DISPLAY -u WAYLAND_DISPLAY ctest --output-on-failure --parallel "$(nproc)" --timeout 600 -LE gui \
  --repeat until-pass:2 "$@" || status=$?
../scripts/wine.sh --stop "$PWD/wine"
if [ -n "$(ctest -N -L gui | sed -n 's/^Total Tests: //p' | grep -v '^0$')" ]; then
  ../tests/gui/with-display.sh ctest --output-on-failure --timeout 600 -L gui "$@" || status=$?
fi
exit "$status"
