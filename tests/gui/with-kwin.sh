#!/usr/bin/env bash
# Runs a command in a Wayland session of its own: KWin on its virtual
# backend with one output, a session bus of its own, stopped afterwards.
#   tests/gui/with-kwin.sh [--size WxH] [--scale S] [--xwayland] [--a11y]
#                          [--allow PROGRAM]... [--data-dir DIR] COMMAND [ARGS...]
# The command sees WAYLAND_DISPLAY, XDG_RUNTIME_DIR and the session bus of
# the session, with --xwayland the DISPLAY of KWin's XWayland (none
# without), and with --a11y a bus that starts the accessibility bus when
# asked (programs are told not to use it without); HOME is a folder of its
# own. --allow writes a desktop entry for PROGRAM (an absolute path) into
# the session's data folder, which is what KWin allows its screenshot
# interface and its fake input for. --data-dir puts DIR before the system's
# data folders (XDG_DATA_DIRS), as an installation's share folder.
set -euo pipefail
size=1280x800
scale=1
xwayland=()
a11y=(NO_AT_BRIDGE=1)
allowed=()
data_dirs=/usr/local/share:/usr/share
while [ $# -gt 0 ]; do
  case "$1" in
    --size) size="$2"; shift 2 ;;
    --scale) scale="$2"; shift 2 ;;
    --xwayland) xwayland=(--xwayland); shift ;;
    --a11y) a11y=(); shift ;;
    --allow) allowed+=("$2"); shift 2 ;;
    --data-dir) data_dirs="$2:$data_dirs"; shift 2 ;;
    *) break ;;
  esac
done

tmp=$(mktemp -d)
mkdir -m 700 "$tmp/runtime" "$tmp/home" "$tmp/bin"
mkdir -p "$tmp/home/.local/share/applications"
bus_pid=""
kwin_pid=""
. "$(dirname "$0")/session-functions.sh"
cleanup() {
  stop_processes "$kwin_pid"
  [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT

for program in "${allowed[@]}"; do
  cat >"$tmp/home/.local/share/applications/$(basename "$program")-$RANDOM.desktop" <<ENTRY
[Desktop Entry]
Type=Application
Name=$(basename "$program")
Exec=$program
NoDisplay=true
X-KDE-DBUS-Restricted-Interfaces=org.kde.KWin.ScreenShot2
X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input
ENTRY
done

# Captures are compared with what KWin shows a moment later: nothing
# animates.
mkdir -p "$tmp/home/.config"
printf '[KDE]\nAnimationDurationFactor=0\n' >"$tmp/home/.config/kdeglobals"
printf '[Common]\nAnimationsEnabled=false\n' >"$tmp/home/.config/breezerc"

# The binary carries a file capability that an ordinary process may not
# take on; a copy carries none. Its platform plugin wants the binary's own
# name.
cp /usr/bin/kwin_wayland "$tmp/bin/kwin_wayland"

session=(env -i PATH=/usr/bin:/bin HOME="$tmp/home" XDG_RUNTIME_DIR="$tmp/runtime" LANG=C.UTF-8
         XDG_CURRENT_DESKTOP=KDE XDG_SESSION_TYPE=wayland XDG_DATA_DIRS="$data_dirs")
bus_address=$("${session[@]}" dbus-daemon --session --fork --nopidfile --print-address=1 --print-pid=1 |
  { read -r address; read -r pid; echo "$address $pid"; })
bus_pid=${bus_address##* }
bus_address=${bus_address% *}
session+=(DBUS_SESSION_BUS_ADDRESS="$bus_address")

# KWin starts the programs given to it once XWayland is up, with DISPLAY
# set: one of them says where.
started=()
if [ ${#xwayland[@]} -gt 0 ]; then
  printf '#!/bin/sh\necho "$DISPLAY" >%s.part && mv %s.part %s\n' "$tmp/display" "$tmp/display" "$tmp/display" \
    >"$tmp/bin/say-display"
  chmod +x "$tmp/bin/say-display"
  started=("$tmp/bin/say-display")
fi
"${session[@]}" "$tmp/bin/kwin_wayland" --virtual --no-lockscreen --no-global-shortcuts --no-kactivities \
  --width "${size%x*}" --height "${size#*x}" --scale "$scale" --socket wayland-1 "${xwayland[@]}" \
  "${started[@]}" >"$tmp/kwin.log" 2>&1 &
kwin_pid=$!
# Ready once its screenshot interface is on the bus, which KWin registers
# after its name.
screenshots_ready() {
  "${session[@]}" busctl --user introspect org.kde.KWin /org/kde/KWin/ScreenShot2 2>/dev/null | grep -q CaptureArea
}
for _ in $(seq 200); do
  [ -S "$tmp/runtime/wayland-1" ] && screenshots_ready && break
  kill -0 "$kwin_pid" 2>/dev/null || break
  sleep 0.05
done
screenshots_ready || { cat "$tmp/kwin.log" >&2; echo "KWin did not start" >&2; exit 1; }

display=()
if [ ${#xwayland[@]} -gt 0 ]; then
  for _ in $(seq 200); do [ -s "$tmp/display" ] && break; sleep 0.05; done
  [ -s "$tmp/display" ] || { cat "$tmp/kwin.log" >&2; echo "XWayland did not start" >&2; exit 1; }
  display=(DISPLAY="$(cat "$tmp/display")")
  for _ in $(seq 100); do
    "${session[@]}" "${display[@]}" xdpyinfo >/dev/null 2>&1 && break
    sleep 0.1
  done
fi

pass_test_outputs
status=0
"${session[@]}" "${pass[@]}" "${display[@]}" "${a11y[@]}" WAYLAND_DISPLAY=wayland-1 "$@" || status=$?
# A failed run shows how KWin ended.
[ "$status" -eq 0 ] || kill -0 "$kwin_pid" 2>/dev/null || { echo "KWin ended:" >&2; tail -20 "$tmp/kwin.log" >&2; }
exit "$status"
