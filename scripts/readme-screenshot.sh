#!/usr/bin/env bash
# Makes docs/screenshot.png, the README's picture: on a virtual display of
# its own, the main window holding a capture of the whole screen, a
# calculator beside it, fitted into the view. The screen is read as BMP and written as PNG by the program's
# own codec (the test tool pngtool), so the picture can be made again.
#   scripts/readme-screenshot.sh
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" != --scene ]; then
  scripts/install-deps.sh --test
  scripts/build.sh build >/dev/null
  exec tests/gui/with-display.sh --size 1280x640 "$0" --scene
fi

# Inside the display: the scene, the capture by a drag, the screenshot.
geometry() {  # X Y WIDTH HEIGHT of a window's client area in root coordinates
  xwininfo -id "$1" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4}
    /Width:/{w=$2} /Height:/{h=$2} END{print x, y, w, h}'
}
wait_for() {  # the id of the first shown window named $1
  for _ in $(seq 100); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1) && [ -n "$id" ] && { echo "$id"; return; }
    sleep 0.1
  done
  echo "no window $1" >&2
  exit 1
}
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done' EXIT

xsetroot -solid "#5b7a99"
xcalc -geometry +860+150 &
pids+=($!)
calculator=$(wait_for Calculator)
build/app/ostrane &
pids+=($!)
main=$(wait_for Ostrane)
sleep 1
xdotool windowmove "$main" 40 40
sleep 1

read -r mx my _ _ < <(geometry "$main")
# Pressed on "Get Control Image", released on the empty desktop: the whole
# screen, larger than the view.
from_x=$((mx + 532)) from_y=$((my + 20))
to_x=1180 to_y=560
xdotool mousemove "$from_x" "$from_y"
sleep 0.3
xdotool mousedown 1
for i in $(seq 1 12); do
  xdotool mousemove $((from_x + (to_x - from_x) * i / 12)) $((from_y + (to_y - from_y) * i / 12))
  sleep 0.03
done
sleep 0.3
xdotool mouseup 1
sleep 2
# Fitted into the view (Ctrl+9).
xdotool windowactivate --sync "$main" key ctrl+9
sleep 1
xdotool mousemove 1279 639
sleep 0.5

shot=$(mktemp --suffix=.bmp)
import -window root -crop 1100x580+20+20 +repage "bmp3:$shot"
build/tests/tools/pngtool/pngtool encode "$shot" docs/screenshot.png
rm -f "$shot"
echo "wrote docs/screenshot.png ($(stat -c %s docs/screenshot.png) bytes)"
