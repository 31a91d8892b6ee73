#!/usr/bin/env bash
# Runs a Windows program under 64-bit Wine in a Wine prefix of its own, made
# on first use: scripts/wine.sh PREFIX PROGRAM [ARGS...]
# The prefix never asks for the optional .NET or browser engines, and file
# types are not registered with the desktop.
set -euo pipefail
export WINEPREFIX=$1
shift
export WINEARCH=win64
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine64 || command -v wine)
if [ ! -e "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 9
    if [ ! -e "$WINEPREFIX/system.reg" ]; then
      DISPLAY= "$wine" wineboot --init >/dev/null 2>&1 || true
      /usr/lib/wine/wineserver -w 2>/dev/null || wineserver -w 2>/dev/null || true
    fi
  ) 9>"$WINEPREFIX.lock"
fi
exec "$wine" "$@"
