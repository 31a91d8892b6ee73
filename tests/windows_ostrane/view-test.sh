#!/usr/bin/env bash
# The main window's view in Ostrane.exe under Wine, driven through XTest on
# the display this runs on:
#   view-test.sh WINE PREFIX OSTRANE.exe PROBE.exe
# 1. Resized to 1400 x 1000 the view's panel takes the client area under the
#    buttons; asked for less than the minimum the window keeps its buttons.
#    (Wine 8 hands the X window manager no minimum for a sizeable window, so
#    the X frame itself may get smaller; the system's window keeps it.)
# 2. A 1920 x 1080 image of random pixels scrolled to its bottom-right by
#    keys and by the wheel shows exactly the image's corner.
# 3. A drag with the middle button moves the image with the pointer.
# 4. Fit shows the whole image without scroll bars; Ctrl+0 brings them back.
# Pixels are compared through ImageMagick, an independent reader.
set -euo pipefail
[ -n "${OSTRANE_TRACE:-}" ] && set -x
wine=$1 prefix=$2 ostrane=$3 probe=$4
work=$(mktemp -d)
winwork="Z:$(echo "$work" | tr / '\\')"
failure_screenshot=windows-view-failure.png
. "$(dirname "$0")/../gui/wine-test-functions.sh"
client() { "$wine" "$prefix" "$probe" client Ostrane | tr -d '\r'; }
view() { "$wine" "$prefix" "$probe" view Ostrane | tr -d '\r'; }
control() { "$wine" "$prefix" "$probe" child Ostrane "$1" | tr -d '\r'; }
# The view's client area on the screen against the image's part of that
# size at its bottom-right corner: the number of pixels that differ.
corner_differs() {
  read -r _ _ _ _ _ _ _ _ sx sy cw ch < <(view)
  import -window root -crop "${cw}x${ch}+${sx}+${sy}" +repage "$work/shown.png"
  convert "$work/large.png" -gravity SouthEast -crop "${cw}x${ch}+0+0" +repage "$work/corner.png"
  compare -metric AE "$work/shown.png" "$work/corner.png" null: 2>&1 || true
}

convert -size 1920x1080 xc: +noise Random -depth 8 "$work/large.png"
convert "$work/large.png" "BMP3:$work/large.bmp"
"$wine" "$prefix" "$ostrane" "$winwork\\large.bmp" &
pids+=($!)
wait_for shown '^Ostrane$' || fail "Ostrane.exe did not show its window"
main=$(xdotool search --onlyvisible --name '^Ostrane$' | head -1)
sleep 1

# 1. The layout: the panel keeps the top it was designed with (scaled by
# the system's dpi), under the button row.
read -r _ top0 _ _ _ < <(view)
read -r _ _ right bottom < <("$wine" "$prefix" "$probe" childrect Ostrane 'Get Control Image' | tr -d '\r')
[ "$top0" -gt "$bottom" ] || fail "the panel's top $top0 is not below the buttons ($bottom)"
xdotool windowmove --sync "$main" 20 20
xdotool windowsize --sync "$main" 1400 1000
wait_for bash -c "[ \"\$(\"$wine\" \"$prefix\" \"$probe\" client Ostrane | tr -d '\r' | cut -d' ' -f1)\" -ge 1300 ]" ||
  fail "the window did not grow: $(client)"
sleep 1
import -window root "${OSTRANE_SCREENSHOT_DIR:-/tmp}/windows-view-1400x1000.png"
read -r w h < <(client)
read -r px py pw ph vx vy vw vh _ < <(view)
[ "$px $py $pw" = "0 $top0 $w" ] && [ $((py + ph)) = "$h" ] || fail "at $w x $h the panel is $px $py $pw $ph"
[ "$vx" = 1 ] && [ "$vy" = $((top0 + 1)) ] && [ $((vx + vw + 1)) = "$w" ] && [ $((vy + vh + 1)) = "$h" ] ||
  fail "at $w x $h the view is $vx $vy $vw $vh"
echo "At $w x $h the view's panel takes the client area under the buttons"
xdotool windowsize --sync "$main" 120 80 || true
sleep 1.5
import -window root "${OSTRANE_SCREENSHOT_DIR:-/tmp}/windows-view-minimum.png"
read -r w h < <(client)
[ "$w" -gt "$right" ] && [ "$h" -gt "$top0" ] || fail "asked for 120 x 80 the client area is $w x $h"
read -r _ _ right2 bottom2 < <("$wine" "$prefix" "$probe" childrect Ostrane 'Get Control Image' | tr -d '\r')
[ "$right2 $bottom2" = "$right $bottom" ] || fail "the capture button moved to $right2 $bottom2"
echo "Asked for 120 x 80 the system's window kept $w x $h, the button row whole"
xdotool windowsize --sync "$main" 1000 700
sleep 1

# 2. Scrolling, by keys and by the wheel.
read -r _ _ _ _ _ _ _ _ sx sy cw ch < <(view)
xdotool mousemove $((sx + 200)) $((sy + 150)) click 1
sleep 0.5
xdotool key ctrl+End
sleep 1
[ "$(corner_differs)" = "0" ] || fail "Ctrl+End shows $(corner_differs) pixels unlike the image's corner"
echo "Ctrl+End shows the image's bottom-right corner exactly"
xdotool key ctrl+Home
sleep 0.5
for _ in $(seq 20); do xdotool click 5; done
xdotool keydown shift
for _ in $(seq 30); do xdotool click 5; done
xdotool keyup shift
sleep 1
[ "$(corner_differs)" = "0" ] || fail "the wheel shows $(corner_differs) pixels unlike the image's corner"
echo "The wheel, with Shift sideways, shows the image's bottom-right corner exactly"

# 3. A drag with the middle button moves the image with the pointer.
xdotool key ctrl+Home
sleep 0.5
read -r _ _ _ _ _ _ _ _ sx sy cw ch < <(view)
xdotool mousemove $((sx + 300)) $((sy + 200)) mousedown 2
for i in 1 2 3 4 5; do xdotool mousemove $((sx + 300 - 20 * i)) $((sy + 200 - 12 * i)); sleep 0.05; done
xdotool mouseup 2
sleep 0.8
import -window root -crop "200x150+${sx}+${sy}" +repage "$work/panned.png"
convert "$work/large.png" -crop 200x150+100+60 +repage "$work/expected.png"
differs=$(compare -metric AE "$work/panned.png" "$work/expected.png" null: 2>&1 || true)
[ "$differs" = "0" ] || fail "after a drag by (-100, -60) the view's corner differs in $differs pixels from the image at (100, 60)"
echo "A drag with the middle button moved the image with the pointer"

# 4. Fit (Ctrl+9) shows the whole image without scroll bars; Ctrl+0 goes
# back to 1:1 with them.
xdotool key ctrl+9
sleep 0.8
read -r _ _ _ _ _ _ vw vh _ _ cw ch < <(view)
[ "$cw $ch" = "$vw $vh" ] || fail "at Fit the view keeps scroll bars: client $cw x $ch of $vw x $vh"
import -window root "${OSTRANE_SCREENSHOT_DIR:-/tmp}/windows-view-fit.png"
xdotool key ctrl+0
sleep 0.8
read -r _ _ _ _ _ _ vw vh _ _ cw ch < <(view)
[ "$cw" -lt "$vw" ] && [ "$ch" -lt "$vh" ] || fail "at 1:1 the view shows no scroll bars: client $cw x $ch of $vw x $vh"
echo "Fit showed the whole image without scroll bars, Ctrl+0 brought them back"
