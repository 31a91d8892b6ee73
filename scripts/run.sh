#!/usr/bin/env bash
# Installs what building and running need, builds the program alone (no
# tests or benchmarks, so none of their packages are needed) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh build-app -DBUILD_TESTING=OFF -DOSTRANE_BENCH=OFF
exec build-app/app/ostrane "$@"
