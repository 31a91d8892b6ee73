#!/usr/bin/env bash
# Runs a command on a virtual X display of its own, with a window manager
# (openbox unless --wm names another: xfwm4, which runs its compositor) or
# none with --no-wm; all are stopped afterwards. With --a11y a private
# D-Bus session bus and the accessibility bus (at-spi-bus-launcher,
# at-spi2-registryd) run for the command too; without it the command sees
# no session or accessibility bus at all.
#   tests/gui/with-display.sh [--no-wm | --wm openbox|xfwm4] [--a11y] [--size WxH] [--dpi N] [--depth D] [--no-shm] COMMAND [ARGS...]
# --depth gives the screen's depth (15, 16, 24 or 30); --no-shm leaves out the
# shared-memory extension, as a remote display lacks it.
set -euo pipefail
wm=openbox
a11y=0
size=1920x1080
dpi=""
depth=24
extensions=()
while [ $# -gt 0 ]; do
  case "$1" in
    --no-wm) wm=""; shift ;;
    --wm) wm="$2"; shift 2 ;;
    --dpi) dpi="$2"; shift 2 ;;
    --a11y) a11y=1; shift ;;
    --size) size="$2"; shift 2 ;;
    --depth) depth="$2"; shift 2 ;;
    --no-shm) extensions+=(-extension MIT-SHM); shift ;;
    *) break ;;
  esac
done

. "$(dirname "$0")/session-functions.sh"
tmp=$(mktemp -d)
pids=()
cleanup() {
  stop_processes "${pids[@]}"
  rm -rf "$tmp"
}
trap cleanup EXIT

# Starts a server that writes one line to descriptor 3 once it is ready (its
# display or its address) and sets $ready to that line; without one within
# 10 s, shows the server's log and MESSAGE and ends the run.
#   start_ready LOG MESSAGE COMMAND [ARGS...]
start_ready() {
  local log=$1 message=$2
  shift 2
  rm -f "$tmp/readyfd"
  mkfifo "$tmp/readyfd"
  exec 3<>"$tmp/readyfd"
  "$@" >"$log" 2>&1 &
  pids+=($!)
  ready=""
  read -r -t 10 ready <&3 || true
  exec 3>&-
  [ -n "$ready" ] || { cat "$log" >&2; echo "$message" >&2; exit 1; }
}

# Xvfb picks a free display number.
start_ready "$tmp/xvfb.log" "Xvfb did not start" \
  Xvfb -displayfd 3 -screen 0 "${size}x${depth}" -nolisten tcp -noreset +extension XFIXES +extension XTEST \
  "${extensions[@]}"
export DISPLAY=":$ready"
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
    # one: a bus of its own, with its settings kept in the temporary folder:
    # compositing, and focus-stealing prevention switched on.
    mkdir -p "$tmp/config/xfce4/xfconf/xfce-perchannel-xml"
    cat >"$tmp/config/xfce4/xfconf/xfce-perchannel-xml/xfwm4.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfwm4" version="1.0">
  <property name="general" type="empty">
    <property name="prevent_focus_stealing" type="bool" value="true"/>
    <property name="use_compositing" type="bool" value="true"/>
  </property>
</channel>
XML
    start_ready "$tmp/bus.log" "no session bus for xfwm4" \
      env XDG_CONFIG_HOME="$tmp/config" dbus-daemon --session --nofork --nopidfile --print-address=3
    DBUS_SESSION_BUS_ADDRESS="$ready" XDG_CONFIG_HOME="$tmp/config" NO_AT_BRIDGE=1 GTK_A11Y=none \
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

unset DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS
if [ "$a11y" = 1 ]; then
  libexec=/usr/libexec
  [ -x "$libexec/at-spi-bus-launcher" ] || libexec=/usr/lib/at-spi2-core
  # A session bus of our own.
  start_ready "$tmp/dbus.log" "dbus-daemon did not start" \
    dbus-daemon --session --nofork --nopidfile --print-address=3
  export DBUS_SESSION_BUS_ADDRESS="$ready"
  # The launcher keeps the bus's accessibility switch (IsEnabled) in the
  # desktop's settings, which would outlive the run and be shared with every
  # other run of the same user: here they are kept in memory.
  export GSETTINGS_BACKEND=memory
  # The launcher runs the accessibility bus as its child and ends it when
  # it ends itself; the registry answers on that bus.
  "$libexec/at-spi-bus-launcher" --launch-immediately >"$tmp/a11y-launcher.log" 2>&1 &
  launcher=$!
  a11y_address=""
  for _ in $(seq 100); do
    a11y_address=$(dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus \
      org.a11y.Bus.GetAddress 2>/dev/null | tr -d ' ') && [ -n "$a11y_address" ] && break
    sleep 0.05
  done
  [ -n "$a11y_address" ] || { cat "$tmp/a11y-launcher.log" >&2; echo "at-spi-bus-launcher did not start" >&2; exit 1; }
  "$libexec/at-spi2-registryd" >"$tmp/a11y-registry.log" 2>&1 &
  registry=$!
  for _ in $(seq 100); do
    dbus-send --bus="$a11y_address" --print-reply --dest=org.a11y.atspi.Registry /org/a11y/atspi/accessible/root \
      org.freedesktop.DBus.Properties.Get string:org.a11y.atspi.Accessible string:ChildCount >/dev/null 2>&1 && break
    sleep 0.05
  done
  # Stopped before the session bus, registry first.
  pids=("$registry" "$launcher" "${pids[@]}")
fi

set +e
"$@"
status=$?
set -e
exit $status
