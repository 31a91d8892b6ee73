#!/usr/bin/env bash
# Builds the non-GUI parts with AddressSanitizer and UndefinedBehaviorSanitizer
# and runs their tests; any report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh build-asan -DOSTRANE_SANITIZE=ON -DOSTRANE_GUI=OFF -DOSTRANE_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cd build-asan
ctest --output-on-failure --parallel "$(nproc)" --timeout 900 -LE gui
