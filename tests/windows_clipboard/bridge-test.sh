#!/usr/bin/env bash
# Images between the Windows edition's clipboard and native X clients,
# through Wine's clipboard bridge, on the display this runs on:
#   bridge-test.sh WINE PREFIX TOOL.exe
# 1. An image the tool copies is read by xclip as image/png (our codec's
#    PNG, the registered format "PNG") and as image/bmp (the CF_DIB).
# 2. A PNG image xclip offers is pasted by the tool.
# 3. Text outside ASCII goes both ways.
# Pixels are compared through ImageMagick, an independent reader.
set -euo pipefail
wine=$1 prefix=$2 tool=$3
work=$(mktemp -d)
. "$(dirname "$0")/../gui/wine-test-functions.sh"
wait_rounds=100

offered() { xclip -selection clipboard -t TARGETS -o 2>/dev/null | grep -qx "$1"; }

"$wine" "$prefix" "$tool" copy "$work/copied.bmp" || fail "the tool did not copy"
wait_for offered image/png || fail "image/png is not offered: $(xclip -selection clipboard -t TARGETS -o 2>&1 | tr '\n' ' ')"
timeout 10 xclip -selection clipboard -t image/png -o >"$work/got.png"
[ "$(head -c 8 "$work/got.png" | od -An -tx1 | tr -d ' ')" = 89504e470d0a1a0a ] || fail "image/png is not a PNG stream"
[ "$(pixels "$work/got.png")" = "$(pixels "$work/copied.bmp")" ] || fail "image/png differs from the copied image"
echo "image/png read by xclip: the copied image"
if offered image/bmp; then
  timeout 10 xclip -selection clipboard -t image/bmp -o >"$work/got.bmp"
  [ "$(pixels "$work/got.bmp")" = "$(pixels "$work/copied.bmp")" ] || fail "image/bmp differs from the copied image"
  echo "image/bmp read by xclip: the copied image"
fi

convert -size 37x23 gradient:red-blue -depth 8 "PNG24:$work/native.png"
xclip -quiet -selection clipboard -t image/png -i "$work/native.png" >/dev/null 2>&1 &
pids+=($!)
wait_for bash -c 'xclip -selection clipboard -t TARGETS -o 2>/dev/null | grep -qx image/png' || fail "xclip did not offer"
sleep 0.5
"$wine" "$prefix" "$tool" paste "$work/pasted.bmp" || fail "the tool did not paste"
[ "$(pixels "$work/pasted.bmp")" = "$(pixels "$work/native.png")" ] || fail "the pasted image differs from xclip's"
echo "image/png from xclip pasted: the same pixels"

text='Ostrane 1.0.1.2 – Grüße, 画像'
printf '%s' "$text" >"$work/text.txt"
"$wine" "$prefix" "$tool" copy-text "$work/text.txt" || fail "the tool did not copy text"
wait_for offered UTF8_STRING || fail "no UTF8_STRING offered"
[ "$(timeout 10 xclip -selection clipboard -t UTF8_STRING -o)" = "$text" ] || fail "xclip read other text"
echo "text read by xclip: the copied text"
kill "${pids[0]}" 2>/dev/null || true
printf '%s' "$text, back" | xclip -quiet -selection clipboard -t UTF8_STRING -i >/dev/null 2>&1 &
pids+=($!)
wait_for bash -c 'xclip -selection clipboard -t TARGETS -o 2>/dev/null | grep -qx UTF8_STRING' || fail "xclip did not offer text"
sleep 0.5
"$wine" "$prefix" "$tool" paste-text "$work/pasted.txt" || fail "the tool did not paste text"
[ "$(cat "$work/pasted.txt")" = "$text, back" ] || fail "the pasted text differs: $(cat "$work/pasted.txt")"
echo "text from xclip pasted: the same text"
