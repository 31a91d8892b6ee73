#!/usr/bin/env bash
# Runs a command in a GNOME session of its own: GNOME Shell headless on
# Wayland with one virtual monitor, its XWayland, a private system and
# session bus, and the desktop portal with GNOME's backend; all stopped
# afterwards.
#   tests/gui/with-gnome.sh [--size WxH] COMMAND [ARGS...]
# The command sees WAYLAND_DISPLAY, DISPLAY (XWayland), XDG_CURRENT_DESKTOP=GNOME,
# the session bus and a HOME of its own, where the portal writes its
# screenshots (no pictures folder is set up there). Ostrane is allowed to
# take screenshots without being asked, as a person would have allowed it.
set -euo pipefail
. "$(dirname "$0")/session-functions.sh"
size=1280x800
[ "${1:-}" = "--size" ] && { size="$2"; shift 2; }
if [ -z "${OSTRANE_GNOME_BUS:-}" ]; then
  tmp=$(mktemp -d)
  mkdir -m 700 "$tmp/runtime" "$tmp/home"
  # GNOME Shell asks the system bus for logins and the like; a private one
  # answers that nothing is there.
  cat >"$tmp/system.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=$tmp/system_bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default"><allow user="*"/><allow own="*"/><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/></policy>
</busconfig>
CONF
  system_pid=$(dbus-daemon --config-file="$tmp/system.conf" --fork --print-pid=1)
  status=0
  env OSTRANE_GNOME_BUS="$tmp" DBUS_SYSTEM_BUS_ADDRESS="unix:path=$tmp/system_bus" HOME="$tmp/home" \
    XDG_RUNTIME_DIR="$tmp/runtime" dbus-run-session -- "$0" --size "$size" "$@" || status=$?
  kill "$system_pid" 2>/dev/null || true
  unmount_documents "$tmp/runtime"
  rm -rf "$tmp"
  exit "$status"
fi
tmp="$OSTRANE_GNOME_BUS"
unset OSTRANE_GNOME_BUS

pids=()
cleanup() { stop_processes "${pids[@]}"; }
trap cleanup EXIT

wait_for() {
  for _ in $(seq 300); do "$@" && return 0; sleep 0.1; done
  return 1
}
gdbus_get() { gdbus call --session --dest "$1" --object-path "$2" --method org.freedesktop.DBus.Properties.Get "$3" "$4"; }
shell_up() { gdbus_get org.gnome.Shell /org/gnome/Shell org.gnome.Shell ShellVersion >/dev/null 2>&1; }
screenshots() { gdbus_get org.freedesktop.portal.Desktop /org/freedesktop/portal/desktop \
  org.freedesktop.portal.Screenshot version >/dev/null 2>&1; }
fail() { echo "with-gnome.sh: $1" >&2; tail -n 40 "$2" >&2; exit 1; }

export XDG_CURRENT_DESKTOP=GNOME XDG_SESSION_TYPE=wayland NO_AT_BRIDGE=1
gnome-shell --headless --wayland --virtual-monitor "$size" >"$tmp/shell.log" 2>&1 &
pids+=($!)
wait_for shell_up || fail "GNOME Shell did not start" "$tmp/shell.log"
export WAYLAND_DISPLAY=wayland-0
# XWayland starts when the first X11 client comes, on the display the
# shell names.
display=$(sed -n 's/.*Using public X11 display \(:[0-9]*\).*/\1/p' "$tmp/shell.log" | head -n 1)
[ -n "$display" ] && export DISPLAY="$display"
auth=$(ls "$XDG_RUNTIME_DIR"/.mutter-Xwaylandauth.* 2>/dev/null | head -n 1 || true)
[ -n "$auth" ] && export XAUTHORITY="$auth"
dbus-update-activation-environment WAYLAND_DISPLAY DISPLAY XAUTHORITY XDG_CURRENT_DESKTOP XDG_SESSION_TYPE HOME XDG_RUNTIME_DIR
# What the portal asks a person the first time a program takes the screen.
gdbus call --session --dest org.freedesktop.impl.portal.PermissionStore \
  --object-path /org/freedesktop/impl/portal/PermissionStore \
  --method org.freedesktop.impl.portal.PermissionStore.SetPermission screenshot true screenshot "" "['yes']" >/dev/null
/usr/libexec/xdg-desktop-portal --replace >"$tmp/portal.log" 2>&1 &
pids+=($!)
wait_for screenshots || fail "the desktop portal offers no screenshots" "$tmp/portal.log"

status=0
"$@" || status=$?
if [ "$status" != 0 ]; then
  echo "--- GNOME Shell's log:" >&2; tail -n 20 "$tmp/shell.log" >&2
  echo "--- the portal's log:" >&2; tail -n 20 "$tmp/portal.log" >&2
fi
exit "$status"
