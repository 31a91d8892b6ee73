#!/usr/bin/env bash
# Builds the Windows edition's installer and portable zip on Linux:
#   scripts/package-windows.sh [DIR]
# Cross-builds with scripts/build-windows.sh into DIR (default
# build-windows/); the build writes DIR/package/Ostrane-<version>-setup.exe
# (NSIS) and DIR/package/Ostrane-<version>-windows-x64.zip.
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${1:-build-windows}"
scripts/build-windows.sh "$dir"
ls "$dir"/package/Ostrane-*-setup.exe "$dir"/package/Ostrane-*-windows-x64.zip
