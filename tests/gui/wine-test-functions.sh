# Functions the Wine test scripts share; sourced once they have set $wine
# (scripts/wine.sh), $prefix and $work, the folder they work in. The
# script's background processes go in $pids; $failure_screenshot, when set,
# names the screenshot a failure takes of the display; wait_for tries
# $wait_rounds times, 0.1 s apart.
pids=()
wait_rounds=150

# Ends the background processes and the prefix's Wine server, and removes
# the work folder.
wine_test_cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  "$wine" --stop "$prefix"
  rm -rf "$work"
}
trap wine_test_cleanup EXIT

fail() {
  if [ -n "${failure_screenshot:-}" ]; then
    import -window root "${OSTRANE_SCREENSHOT_DIR:-/tmp}/$failure_screenshot" 2>/dev/null || true
  fi
  echo "FAILED: $*" >&2
  exit 1
}
# An image's pixels as ImageMagick, an independent reader, sees them.
pixels() { convert "$1" -alpha off -depth 8 rgb:- | od -An -v -tx1; }
wait_for() {
  for _ in $(seq "$wait_rounds"); do "$@" && return 0; sleep 0.1; done
  return 1
}
shown() { xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; }
