#!/usr/bin/env bash
# Runs a command in a Wayland session of its own: sway on its headless
# backend, with one output, stopped afterwards. sway refuses to run as root:
# run as root, it and the command run as the unprivileged user
# ostrane-wayland (created when missing); run as anyone else, as that user.
#   tests/gui/with-sway.sh [--size WxH] [--scale S] [--xwayland] [--a11y] COMMAND [ARGS...]
# The command sees WAYLAND_DISPLAY, SWAYSOCK and XDG_RUNTIME_DIR of the
# session, with --xwayland the DISPLAY of sway's XWayland (none without),
# and with --a11y a session bus of its own, which starts the accessibility
# bus when asked (none without); HOME is a folder of its own.
set -euo pipefail
size=1280x800
scale=1
xwayland=disable
bus=(env NO_AT_BRIDGE=1)
while [ $# -gt 0 ]; do
  case "$1" in
    --size) size="$2"; shift 2 ;;
    --scale) scale="$2"; shift 2 ;;
    --xwayland) xwayland=force; shift ;;
    --a11y) bus=(dbus-run-session --); shift ;;
    *) break ;;
  esac
done

as_user=()
if [ "$(id -u)" -eq 0 ]; then
  user=ostrane-wayland
  id "$user" >/dev/null 2>&1 ||
    useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$user"
  as_user=(setpriv --reuid "$user" --regid "$user" --clear-groups)
fi

# The user must reach the programs. A folder above them that is closed to
# others (a clone in root's home) is opened for searching only, and said so.
program=$(readlink -f "$(command -v "$1")")
if [ ${#as_user[@]} -gt 0 ] && ! "${as_user[@]}" test -x "$program"; then
  for dir in $(dirname "$program" | awk -F/ '{ p = ""; for (i = 2; i <= NF; i++) { p = p "/" $i; print p } }'); do
    if ! "${as_user[@]}" test -x "$dir"; then
      echo "with-sway.sh: letting $user search $dir" >&2
      chmod o+x "$dir"
    fi
  done
fi
if [ ${#as_user[@]} -gt 0 ] && ! "${as_user[@]}" test -x "$program"; then
  echo "$user cannot run $1: its folders must be readable and searchable by others" >&2
  exit 1
fi

tmp=$(mktemp -d)
chmod 755 "$tmp"
mkdir -m 700 "$tmp/runtime" "$tmp/home"
[ ${#as_user[@]} -gt 0 ] && chown "$user:" "$tmp/runtime" "$tmp/home"
sway_pid=""
. "$(dirname "$0")/session-functions.sh"
cleanup() {
  stop_processes "$sway_pid"
  rm -rf "$tmp"
}
trap cleanup EXIT

# Floating Wayland windows, so that the output around them stays empty;
# no bar, no wallpaper program.
cat >"$tmp/config" <<CONF
output HEADLESS-1 resolution $size position 0,0 scale $scale
xwayland $xwayland
default_border normal 2
focus_follows_mouse no
for_window [app_id=".*"] floating enable
seat seat0 hide_cursor 0
CONF
chmod 644 "$tmp/config"

session=(env -i PATH=/usr/bin:/bin HOME="$tmp/home" XDG_RUNTIME_DIR="$tmp/runtime" LANG=C.UTF-8)
"${as_user[@]}" "${session[@]}" WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
  sway --config "$tmp/config" >"$tmp/sway.log" 2>&1 &
sway_pid=$!
socket=""
for _ in $(seq 200); do
  socket=$(ls "$tmp/runtime"/sway-ipc.*.sock 2>/dev/null | head -1) || true
  [ -n "$socket" ] && [ -S "$tmp/runtime/wayland-1" ] && break
  kill -0 "$sway_pid" 2>/dev/null || break
  sleep 0.05
done
[ -n "$socket" ] || { cat "$tmp/sway.log" >&2; echo "sway did not start" >&2; exit 1; }

# sway's children learn XWayland's display from their environment.
display=()
if [ "$xwayland" = force ]; then
  for _ in $(seq 100); do
    "${as_user[@]}" "${session[@]}" SWAYSOCK="$socket" swaymsg exec "echo \$DISPLAY >$tmp/home/display" >/dev/null
    sleep 0.1
    [ -s "$tmp/home/display" ] && grep -q : "$tmp/home/display" && break
  done
  display=(DISPLAY="$(cat "$tmp/home/display")")
  rm -f "$tmp/home/display"
  # Xwayland answers once it has started.
  for _ in $(seq 100); do
    "${as_user[@]}" env "${display[@]}" xdpyinfo >/dev/null 2>&1 && break
    sleep 0.1
  done
fi

pass_test_outputs
status=0
"${as_user[@]}" "${session[@]}" "${pass[@]}" "${display[@]}" WAYLAND_DISPLAY=wayland-1 SWAYSOCK="$socket" \
  "${bus[@]}" "$@" || status=$?
# A failed run shows how sway ended.
[ "$status" -eq 0 ] || kill -0 "$sway_pid" 2>/dev/null || { echo "sway ended:" >&2; tail -20 "$tmp/sway.log" >&2; }
exit "$status"
