#!/usr/bin/env bash
# KWin gives its screenshots to the program that `cmake --install` puts in
# place, through the desktop entry installed with it, and refuses the same
# program elsewhere, which then says why.
#   tests/gui_wayland/kde-desktop-entry-test.sh BUILD_DIR
set -euo pipefail
build=$(readlink -f "$1")
root=$(cd "$(dirname "$0")/../.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$tmp/prefix" >/dev/null
grep -qx "Exec=$tmp/prefix/bin/ostrane %f" "$tmp/prefix/share/applications/ostrane.desktop" ||
  fail "the installed entry does not name the installed program"

status=0
"$root/tests/gui/with-kwin.sh" --data-dir "$tmp/prefix/share" \
  "$tmp/prefix/bin/ostrane" capture --root -o "$tmp/root.png" 2>"$tmp/installed.err" || status=$?
[ "$status" = 0 ] || { cat "$tmp/installed.err" >&2; fail "the installed program's capture failed ($status)"; }
[ ! -s "$tmp/installed.err" ] || { cat "$tmp/installed.err" >&2; fail "the installed program was refused"; }
[ "$(identify -format '%wx%h' "$tmp/root.png")" = 1280x800 ] || fail "the capture is not the 1280x800 screen"
echo "installed: KWin's screenshot of the screen"

# A copy elsewhere is named by no entry.
cp "$tmp/prefix/bin/ostrane" "$tmp/elsewhere"
"$root/tests/gui/with-kwin.sh" --data-dir "$tmp/prefix/share" \
  "$tmp/elsewhere" capture --root -o "$tmp/refused.png" 2>"$tmp/refused.err" || true
grep -q "KWin allows its screenshots only to programs whose installed desktop entry names them" "$tmp/refused.err" ||
  { cat "$tmp/refused.err" >&2; fail "a program without an entry was not told why"; }
echo "elsewhere: refused, and said so"
