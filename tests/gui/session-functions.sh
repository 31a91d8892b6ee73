# Functions the scripts that run a session for the tests share (a display,
# a compositor, a portal); sourced.

# Ends the processes given (empty words are passed over): each is asked to
# end, all are given up to 5 s together, then the rest are killed.
stop_processes() {
  local p alive
  for p in "$@"; do [ -z "$p" ] || kill "$p" 2>/dev/null || true; done
  for _ in $(seq 50); do
    alive=0
    for p in "$@"; do [ -n "$p" ] && kill -0 "$p" 2>/dev/null && alive=1; done
    [ "$alive" = 0 ] && break
    sleep 0.1
  done
  for p in "$@"; do [ -z "$p" ] || kill -9 "$p" 2>/dev/null || true; done
  for p in "$@"; do [ -z "$p" ] || wait "$p" 2>/dev/null || true; done
}

# The documents portal, which the desktop portal starts, mounts its folder
# in the session's runtime folder: unmounted before that folder goes.
unmount_documents() {
  if mountpoint -q "$1/doc" 2>/dev/null; then fusermount -uz "$1/doc" 2>/dev/null || umount -l "$1/doc" || true; fi
}

# What the tests pass on to a command run in a session of another
# environment (the folders of screenshots and results), as NAME=VALUE words
# in the array pass.
pass_test_outputs() {
  pass=()
  local name
  for name in OSTRANE_SCREENSHOT_DIR GTEST_OUTPUT; do
    [ -n "${!name:-}" ] && pass+=("$name=${!name}")
  done
  return 0
}
