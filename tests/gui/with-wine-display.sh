#!/usr/bin/env bash
# Runs a Windows program under Wine in the given Wine prefix, on a virtual
# display of its own with the openbox window manager; the prefix's Wine
# server goes with the display.
#   tests/gui/with-wine-display.sh PREFIX PROGRAM [ARGS...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [ "${1:-}" != --on-display ]; then
  exec "$here/with-display.sh" "$0" --on-display "$@"
fi
shift
prefix=$1
status=0
"$here/../../scripts/wine.sh" "$@" || status=$?
"$here/../../scripts/wine.sh" --stop "$prefix"
exit "$status"
