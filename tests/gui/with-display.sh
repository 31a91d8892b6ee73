#!/usr/bin/env bash
# Runs a command on a virtual X display of its own, with the openbox window
# manager unless --no-wm is given; both are stopped afterwards.
#   tests/gui/with-display.sh [--no-wm] [--size WxH] [--depth D] [--no-shm] COMMAND [ARGS...]
# --depth gives the screen's depth (15, 16, 24 or 30); --no-shm leaves out the
# shared-memory extension, as a remote display lacks it.
set -euo pipefail
wm=1
size=1920x1080
depth=24
extensions=()
while [ $# -gt 0 ]; do
  case "$1" in
    --no-wm) wm=0; shift ;;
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

if [ "$wm" = 1 ]; then
  openbox --sm-disable >"$tmp/openbox.log" 2>&1 &
  pids+=($!)
  # Wait until the window manager has taken the root window.
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.05
  done
fi

set +e
"$@"
status=$?
set -e
exit $status
