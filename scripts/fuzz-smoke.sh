#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a short smoke
# from its seed corpus: scripts/fuzz-smoke.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-30}"
scripts/build.sh build-fuzz -DOSTRANE_FUZZ=ON -DOSTRANE_GUI=OFF -DOSTRANE_BENCH=OFF -DBUILD_TESTING=OFF \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=RelWithDebInfo
shopt -s nullglob
for target in build-fuzz/fuzz/*/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus="build-fuzz/corpus/$name"
  mkdir -p "$corpus"
  seeds=()
  [ -f "fuzz/seeds/$name.txt" ] && while read -r d; do [ -n "$d" ] && seeds+=("$d"); done <"fuzz/seeds/$name.txt"
  echo "== $name for ${seconds}s"
  ASAN_OPTIONS=detect_leaks=1 "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len=200000 "$corpus" "${seeds[@]}" 2>&1 | tail -5
done
