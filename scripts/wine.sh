#!/usr/bin/env bash
# Runs a Windows program under 64-bit Wine in a Wine prefix of its own, made
# on first use:
#   scripts/wine.sh PREFIX PROGRAM [ARGS...]
#   scripts/wine.sh --serve PREFIX   keeps the prefix's Wine server running
#   scripts/wine.sh --stop PREFIX    stops it
# A server kept running spares many short programs in a row the race of one
# starting while the last one's server goes. The prefix never asks for the
# optional .NET or browser engines, and file types are not registered with
# the desktop.
set -euo pipefail
mode=run
case "${1:-}" in
  --serve) mode=serve; shift ;;
  --stop) mode=stop; shift ;;
esac
export WINEPREFIX=$1
shift
export WINEARCH=win64
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine64 || command -v wine)
server=/usr/lib/wine/wineserver
[ -x "$server" ] || server=wineserver

if [ "$mode" = stop ]; then
  "$server" -k 2>/dev/null || true
  timeout 10 "$server" -w 2>/dev/null || true
  exit 0
fi
if [ ! -e "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 9
    if [ ! -e "$WINEPREFIX/system.reg" ]; then
      DISPLAY= "$wine" wineboot --init >/dev/null 2>&1 || true
      timeout 60 "$server" -w 2>/dev/null || true
    fi
  ) 9>"$WINEPREFIX.lock"
fi
if [ "$mode" = serve ]; then
  "$server" -p
  # Wine's own services start with the first program and stay with the
  # server: started here, they hold no test's output open.
  DISPLAY= "$wine" cmd.exe /c exit </dev/null >/dev/null 2>&1 || true
  exit 0
fi
exec "$wine" "$@"
