#!/usr/bin/env bash
# Builds the non-GUI parts with AddressSanitizer and UndefinedBehaviorSanitizer
# and runs their tests, then the PNG writer's tests under ThreadSanitizer
# (the save workers deflate large images in pieces); any report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh build-asan -DOSTRANE_SANITIZE=ON -DOSTRANE_GUI=OFF -DOSTRANE_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cd build-asan
ctest --output-on-failure --parallel "$(nproc)" --timeout 900 -LE gui

cd ..
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
[ -f build-tsan/CMakeCache.txt ] && generator=()
cmake -S . -B build-tsan "${generator[@]}" -DOSTRANE_SANITIZE_THREAD=ON -DOSTRANE_GUI=OFF -DOSTRANE_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-tsan --parallel "$(nproc)" --target png_encode_tests
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
cd build-tsan
ctest --output-on-failure --parallel "$(nproc)" --timeout 900 -R 'ParallelWriter|EncodeFraming|EncodeRefusals'
