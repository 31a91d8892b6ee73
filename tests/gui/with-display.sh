#!/usr/bin/env bash
# Runs a command on a virtual X display of its own, with a window manager
# (openbox unless --wm names another: xfwm4, which runs its compositor) or
# none with --no-wm; all are stopped afterwards.
#   tests/gui/with-display.sh [--no-wm | --wm openbox|xfwm4] [--size WxH] [--dpi N] [--depth D] [--no-shm] COMMAND [ARGS...]
# --depth gives the screen's depth (15, 16, 24 or 30); --no-shm leaves out the
# shared-memory extension, as a remote display lacks it.
set -euo pipefail
wm=openbox
size=1920x1080
dpi=""
depth=24
extensions=()
while [ $# -gt 0 ]; do
  case "$1" in
    --no-wm) wm=""; shift ;;
    --wm) wm="$2"; shift 2 ;;
    --dpi) dpi="$2"; shift 2 ;;
    --size) size="$2"; shift 2 ;;
    --depth) depth="$2"; shift 2 ;;
    --no-shm) extensions+=(-extension MIT-SHM); shift ;;
    *) break ;;
  esac
done

tmp=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  # Give the servers a few seconds to go, then make sure they are gone.
  for _ in $(seq 50); do
    alive=0
    for p in "${pids[@]}"; do kill -0 "$p" 2>/dev/null && alive=1; done
    [ "$alive" = 0 ] && break
    sleep 0.1
  done
  for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  rm -rf "$tmp"
}
trap cleanup EXIT

# Xvfb picks a free display number and writes it to the pipe when ready.
mkfifo "$tmp/displayfd"
exec 3<>"$tmp/displayfd"
Xvfb -displayfd 3 -screen 0 "${size}x${depth}" -nolisten tcp -noreset +extension XFIXES +extension XTEST "${extensions[@]}" \
  >"$tmp/xvfb.log" 2>&1 &
pids+=($!)
display=""
read -r -t 10 display <&3 || true
exec 3>&-
[ -n "$display" ] || { cat "$tmp/xvfb.log" >&2; echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$display"
export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY

# The screen's resolution as desktops announce it to their programs.
[ -n "$dpi" ] && echo "Xft.dpi: $dpi" | xrdb -nocpp -merge -display "$DISPLAY"

case "$wm" in
  "") ;;
  openbox)
    openbox --sm-disable >"$tmp/wm.log" 2>&1 &
    pids+=($!) ;;
  xfwm4)
    # It reads its settings over a session bus and will not start without
    # one: a bus of its own, with its settings (defaults: compositing and
    # focus-stealing prevention) kept in the temporary folder.
    mkfifo "$tmp/busfd"
    exec 4<>"$tmp/busfd"
    dbus-daemon --session --nofork --nopidfile --print-address=4 >"$tmp/bus.log" 2>&1 &
    pids+=($!)
    bus=""
    read -r -t 10 bus <&4 || true
    exec 4>&-
    [ -n "$bus" ] || { cat "$tmp/bus.log" >&2; echo "no session bus for xfwm4" >&2; exit 1; }
    DBUS_SESSION_BUS_ADDRESS="$bus" XDG_CONFIG_HOME="$tmp/config" NO_AT_BRIDGE=1 GTK_A11Y=none \
      xfwm4 --compositor=on --sm-client-disable >"$tmp/wm.log" 2>&1 &
    pids+=($!) ;;
  *) echo "unknown window manager $wm" >&2; exit 2 ;;
esac
if [ -n "$wm" ]; then
  # Wait until the window manager has taken the root window.
  started=0
  for _ in $(seq 200); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && { started=1; break; }
    sleep 0.05
  done
  [ "$started" = 1 ] || { cat "$tmp/wm.log" >&2; echo "$wm did not start" >&2; exit 1; }
fi

set +e
"$@"
status=$?
set -e
exit $status
