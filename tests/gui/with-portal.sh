#!/usr/bin/env bash
# Runs a command with a desktop portal of its own on a session bus of its
# own: xdg-desktop-portal with only the test backend behind it (as on
# GNOME, whose portal is the only way to its pixels), all stopped
# afterwards.
#   tests/gui/with-portal.sh BACKEND COMMAND [ARGS...]
# The command sees DBUS_SESSION_BUS_ADDRESS, OSTRANE_DESKTOP=gnome, a HOME
# of its own, and OSTRANE_TEST_PORTAL_STATE: the backend's folder, where a
# file "mode" says how it answers and "requests" lists what it was asked.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [ -z "${OSTRANE_PORTAL_BUS:-}" ]; then
  exec env OSTRANE_PORTAL_BUS=1 dbus-run-session -- "$0" "$@"
fi
backend="$1"
shift

tmp=$(mktemp -d)
mkdir -m 700 "$tmp/runtime" "$tmp/home" "$tmp/state" "$tmp/portals"
cp "$here/../gui_portal/test.portal" "$tmp/portals/"
. "$here/session-functions.sh"
pids=()
cleanup() {
  stop_processes "${pids[@]}"
  unmount_documents "$tmp/runtime"
  rm -rf "$tmp"
}
trap cleanup EXIT

export HOME="$tmp/home" XDG_RUNTIME_DIR="$tmp/runtime" XDG_CURRENT_DESKTOP=GNOME
export XDG_DESKTOP_PORTAL_DIR="$tmp/portals" OSTRANE_TEST_PORTAL_STATE="$tmp/state" OSTRANE_DESKTOP=gnome
# The portal's helpers (permission store, documents) start on demand with these.
dbus-update-activation-environment HOME XDG_RUNTIME_DIR XDG_CURRENT_DESKTOP XDG_DESKTOP_PORTAL_DIR

owned() { gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
  --method org.freedesktop.DBus.NameHasOwner "$1" 2>/dev/null | grep -q true; }
wait_for() {
  for _ in $(seq 100); do "$@" && return 0; sleep 0.1; done
  return 1
}
screenshots() { gdbus call --session --dest org.freedesktop.portal.Desktop --object-path /org/freedesktop/portal/desktop \
  --method org.freedesktop.DBus.Properties.Get org.freedesktop.portal.Screenshot version >/dev/null 2>&1; }

# The backend first: the portal looks for its backends once, as it starts.
"$backend" >"$tmp/backend.log" 2>&1 &
pids+=($!)
wait_for owned org.ostrane.TestPortal || { cat "$tmp/backend.log" >&2; echo "the test portal backend did not start" >&2; exit 1; }
/usr/libexec/xdg-desktop-portal --replace >"$tmp/portal.log" 2>&1 &
pids+=($!)
wait_for screenshots || { cat "$tmp/portal.log" >&2; echo "xdg-desktop-portal offers no screenshots" >&2; exit 1; }

status=0
"$@" || status=$?
[ "$status" = 0 ] || { echo "--- the portal's log:" >&2; tail -n 30 "$tmp/portal.log" >&2; }
exit "$status"
