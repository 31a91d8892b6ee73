#!/usr/bin/env bash
# Ostrane.exe under Wine, driven with mouse and keyboard through XTest on
# the display this runs on, with the Win32 desktop target beside it:
#   app-test.sh WINE PREFIX OSTRANE.exe TARGET.exe PROBE.exe
# 1. Ctrl+C puts the shown image on the clipboard; xclip, a native X
#    client, reads it back as image/png through Wine's clipboard bridge.
# 2. While the button is held over one of the target's controls an outline
#    rings it; a release there takes exactly that control;
#    a release on its frame takes the frame. Escape and the right button
#    cancel a drag, a plain click takes nothing, a maximized form stays so.
# 3. The About box (F1) shows the version from the executable's resource;
#    it is owned by the main window and stays above it when that is
#    activated; Enter and Escape close it.
# 4. Save and Open go through the common dialogs; Save asks before it
#    replaces a file and gives odd names the filter's extension.
# 5. The command line prints the version and captures the frame to a file.
# 6. Names outside the ANSI code page (Cyrillic, accented Latin, Japanese):
#    the start file, patterns of --name matched against such a title, files
#    written under exactly the name given, a program installed in such a
#    folder reading its own version.
# 7. Started from a console without redirection, the program prints there
#    (UTF-8 text as the console shows it); started without one, it still
#    captures; redirected, the PNG goes out byte for byte.
# 8. A message box (a start file that is not there) is owned by the main
#    window and closed by Escape.
# 8. A second start while the first runs opens down and right of it.
# Pixels are compared through ImageMagick, an independent reader.
set -euo pipefail
[ -n "${OSTRANE_TRACE:-}" ] && set -x
# Wine hands the programs their arguments from the terminal's encoding.
export LC_ALL=C.UTF-8
wine=$1 prefix=$2 ostrane=$3 target=$4 probe=$5
work=$(mktemp -d)
winwork="Z:$(echo "$work" | tr / '\\')"
failure_screenshot=windows-app-failure.png
. "$(dirname "$0")/../gui/wine-test-functions.sh"

size() { identify -format '%w %h\n' "$1"; }
window() { xdotool search --onlyvisible --name "$1" | head -1; }
# Screen positions as the system gives them: of a point of a top-level's
# client area, of the middle of a control by its text.
at() { "$wine" "$prefix" "$probe" point "$1" "$2" "$3" | tr -d '\r'; }
control() { "$wine" "$prefix" "$probe" child "$1" "$2" | tr -d '\r'; }
clipboard_png() {
  rm -f "$1"
  wait_for bash -c 'xclip -selection clipboard -t TARGETS -o 2>/dev/null | grep -qx image/png' || return 1
  timeout 10 xclip -selection clipboard -t image/png -o >"$1"
}
# Presses the left button at one point and releases it at another, moving
# on the way as a hand does; with a fifth argument, takes a screenshot into
# that file before the release.
drag() {
  xdotool mousemove $1 $2 sleep 0.3 mousedown 1 sleep 0.5
  local i
  for i in 1 2 3 4 5 6 7 8; do
    xdotool mousemove $(($1 + ($3 - $1) * i / 8)) $(($2 + ($4 - $2) * i / 8)) sleep 0.1
  done
  xdotool sleep 0.5
  [ -z "${5:-}" ] || import -window root "$5"
  xdotool mouseup 1
}
color() { convert "$1" -crop "1x1+$2+$3" -depth 8 txt:- | grep -o '#[0-9A-F]\{6\}' | head -1; }

convert -size 64x48 gradient:red-blue -depth 8 "BMP3:$work/start.bmp"
cp "$work/start.bmp" "$work/fénêtre_снимок.bmp"
"$wine" "$prefix" "$ostrane" "$winwork\\fénêtre_снимок.bmp" &
pids+=($!)
wait_for shown '^Ostrane$' || fail "Ostrane.exe did not show its window"
main=$(window '^Ostrane$')
sleep 1
# The manifest's per-monitor awareness, as the system took it.
awareness=$("$wine" "$prefix" "$probe" awareness Ostrane | tr -d '\r')
[ "$awareness" = 2 ] || fail "the main window's dpi awareness is $awareness, not per monitor (2)"

# 1. Ctrl+C
xdotool windowactivate --sync "$main" key ctrl+c
clipboard_png "$work/copied.png" || fail "Ctrl+C put no image/png on the clipboard"
[ "$(pixels "$work/copied.png")" = "$(pixels "$work/start.bmp")" ] || fail "the clipboard's image is not the shown one"
echo "Ctrl+C: xclip read the shown image as image/png"

# 2. Capture: the target well away from the main window.
"$wine" "$prefix" "$target" 1100 150 &
pids+=($!)
wait_for shown '^Ostrane desktop target$' || fail "the target did not come up"
sleep 1
read -r bx by < <(control Ostrane 'Get Control Image')
read -r ex ey < <(at 'Ostrane desktop target' 120 82)      # the EDIT: 200 x 24 at (20, 70)
drag "$bx" "$by" "$ex" "$ey" "$work/outline.png"
sleep 1.5
# The outline: a black ring outside a yellow one, just around the edit.
read -r el et < <(at 'Ostrane desktop target' 20 70)
for spot in "$((el - 3)) $((et + 12)) #000000" "$((el - 1)) $((et + 12)) #FFD200" \
  "$((el + 201)) $((et + 12)) #FFD200" "$((el + 100)) $((et + 27)) #000000" "$((el + 100)) $((et - 1)) #FFD200"; do
  read -r px py want <<<"$spot"
  [ "$(color "$work/outline.png" "$px" "$py")" = "$want" ] ||
    fail "the outline at $px,$py is $(color "$work/outline.png" "$px" "$py"), not $want"
done
xdotool windowactivate --sync "$main" key ctrl+c
clipboard_png "$work/edit.png" || fail "no image after capturing the edit control"
[ "$(size "$work/edit.png")" = "200 24" ] || fail "the capture over the edit control is $(size "$work/edit.png"), not 200 24"
echo "A release over the edit control took exactly that control; the outline showed around it while held"
read -r fx fy < <(at 'Ostrane desktop target' 300 285)     # the frame's own background
drag "$bx" "$by" "$fx" "$fy"
sleep 1.5
xdotool windowactivate --sync "$main" key ctrl+c
clipboard_png "$work/frame.png" || fail "no image after capturing the frame"
expected=$("$wine" "$prefix" "$probe" size 'Ostrane desktop target' | tr -d '\r')
[ "$(size "$work/frame.png")" = "$expected" ] || fail "the frame's capture is $(size "$work/frame.png"), the frame $expected"
read -r w h < <(size "$work/frame.png")
green=$(color "$work/frame.png" $((w / 2)) $((h - 12)))
[ "$green" = "#2AA05A" ] || fail "the frame's capture shows $green where its background is"
echo "A release on the frame took the frame ($expected)"

# 2b. The gesture: Escape or the right button while the left is held
# cancels, the form back to its size before the release; a plain click
# takes nothing; each time the view keeps the frame's image.
original=$("$wine" "$prefix" "$probe" size Ostrane | tr -d '\r')
main_size() { [ "$("$wine" "$prefix" "$probe" size Ostrane | tr -d '\r')" = "$1" ]; }
is_maximized() { [ "$("$wine" "$prefix" "$probe" state Ostrane | tr -d '\r')" = maximized ]; }
# Copies the view, the clipboard taken by another text first.
view_is_frame() {
  printf other | xclip -selection clipboard
  xdotool windowactivate --sync "$main" key ctrl+c
  clipboard_png "$work/kept.png" || fail "no image after $1"
  [ "$(pixels "$work/kept.png")" = "$(pixels "$work/frame.png")" ] || fail "$1 replaced the view's image ($(size "$work/kept.png"))"
}
for cancel in "key Escape" "click 3"; do
  xdotool mousemove "$bx" "$by" sleep 0.3 mousedown 1 sleep 0.5
  for i in 1 2 3 4 5 6 7 8; do
    xdotool mousemove $((bx + (ex - bx) * i / 8)) $((by + (ey - by) * i / 8)) sleep 0.1
  done
  ! main_size "$original" || fail "the form did not shrink for the drag"
  xdotool $cancel
  wait_for main_size "$original" || fail "$cancel left the form shrunk while the button was held"
  xdotool sleep 0.3 mouseup 1
  sleep 1
  view_is_frame "$cancel"
done
xdotool mousemove "$bx" "$by" sleep 0.3 click 1
sleep 1.5
main_size "$original" || fail "a plain click left the form resized"
view_is_frame "a plain click"
echo "Escape and the right button cancel the drag, a plain click takes nothing"
# A maximized form is maximized again after a capture.
"$wine" "$prefix" "$probe" maximize Ostrane
wait_for is_maximized || fail "the form did not maximize"
sleep 1
read -r mx my < <(control Ostrane 'Get Control Image')
drag "$mx" "$my" "$ex" "$ey"
sleep 2
is_maximized || fail "the form is not maximized after the capture"
printf other | xclip -selection clipboard
xdotool windowactivate --sync "$main" key ctrl+c
clipboard_png "$work/maximized.png" || fail "no image after capturing from the maximized form"
[ "$(size "$work/maximized.png")" = "200 24" ] || fail "the capture from the maximized form is $(size "$work/maximized.png")"
"$wine" "$prefix" "$probe" restore Ostrane
wait_for main_size "$original" || fail "the form did not come back to its size"
echo "A maximized form comes back maximized"
# The frame's image again, for the steps below.
drag "$bx" "$by" "$fx" "$fy"
sleep 1.5

# 3. The About box.
xdotool windowactivate --sync "$main" key F1
wait_for shown '^About Ostrane$' || fail "F1 did not open the About box"
texts=$("$wine" "$prefix" "$probe" texts 'About Ostrane' | tr -d '\r')
grep -qx 'Version 1.0.1.2' <<<"$texts" || fail "the About box shows: $texts"
echo "The About box shows Version 1.0.1.2"
[ "$("$wine" "$prefix" "$probe" owner 'About Ostrane' | tr -d '\r')" = Ostrane ] || fail "the About box has no owner"
about=$(window '^About Ostrane$')
xprop -id "$about" _NET_WM_STATE | grep -q _NET_WM_STATE_SKIP_TASKBAR || fail "the About box has a taskbar button"
xdotool windowactivate "$main" 2>/dev/null || true
sleep 1
stacking=$(xprop -root _NET_CLIENT_LIST_STACKING | grep -o '0x[0-9a-f]*' | xargs printf '%d\n')
[ "$(grep -nx "$about" <<<"$stacking" | cut -d: -f1)" -gt "$(grep -nx "$main" <<<"$stacking" | cut -d: -f1)" ] ||
  fail "activating the main window raised it over the About box"
xdotool windowactivate --sync "$about" key Return
wait_for bash -c "! xdotool search --onlyvisible --name '^About Ostrane$' >/dev/null 2>&1" || fail "the About box did not close"
xdotool windowactivate --sync "$main" key F1
wait_for shown '^About Ostrane$' || fail "F1 did not open the About box again"
sleep 0.5
xdotool key Escape
wait_for bash -c "! xdotool search --onlyvisible --name '^About Ostrane$' >/dev/null 2>&1" || fail "Escape did not close the About box"
echo "The About box: owned by the main window, above it when that is activated, closed by Enter and by Escape"

# 4. Save and Open through the common dialogs: the frame's image saved,
# the start image opened again.
read -r sx sy < <(control Ostrane 'Save File')
xdotool mousemove "$sx" "$sy" click 1
wait_for shown '^Save' || fail "Save File opened no dialog"
sleep 1
xdotool type --delay 20 "$winwork\\saved.png"
xdotool key Return
wait_for test -s "$work/saved.png" || fail "nothing was saved"
sleep 1
[ "$(pixels "$work/saved.png")" = "$(pixels "$work/frame.png")" ] || fail "the saved file is not the shown image"
echo "Save: the shown image went to the typed name"

# 4b. An existing file is replaced only after "Yes"; "No" goes back to the
# dialog. The same for a name the command gave the filter's extension,
# where the command asks once the dialog has closed.
# The system's own question is titled "Error" under Wine, the command's
# "Save As".
save_windows() { xdotool search --onlyvisible --name '^(Save As|Error)$' 2>/dev/null || true; }
# Types the name into a new Save dialog and presses Return; the dialog's
# window in $dialog.
save_typed() {
  xdotool mousemove "$sx" "$sy" click 1
  wait_for shown '^Save As$' || fail "Save File opened no dialog"
  sleep 1
  dialog=$(window '^Save As$')
  xdotool type --delay 20 "$winwork\\$1"
  xdotool key Return
}
# A window other than the dialog: the question.
question_shown() { save_windows | grep -vqx "$dialog"; }
question_gone() { ! save_windows | grep -qx "$question"; }
for typed in saved.png report.v2; do
  existing=$typed
  [ "$typed" = report.v2 ] && existing=report.v2.png
  echo previous >"$work/$existing"
  save_typed "$typed"
  wait_for question_shown || fail "no question before replacing $existing"
  question=$(save_windows | grep -vx "$dialog" | head -1)
  sleep 1
  xdotool key alt+n
  wait_for question_gone || fail "\"No\" left the question"
  wait_for shown '^Save As$' || fail "\"No\" did not go back to the dialog ($existing)"
  sleep 1
  xdotool key Escape
  wait_for bash -c "! xdotool search --onlyvisible --name '^Save As$' >/dev/null 2>&1" || fail "the dialog stayed"
  [ "$(cat "$work/$existing")" = previous ] || fail "\"No\" still replaced $existing"
  save_typed "$typed"
  wait_for question_shown || fail "no question before replacing $existing"
  sleep 1
  xdotool key alt+y
  wait_for bash -c "! grep -qx previous '$work/$existing'" || fail "\"Yes\" did not replace $existing"
  sleep 1
  [ "$(pixels "$work/$existing")" = "$(pixels "$work/frame.png")" ] || fail "$existing does not hold the shown image"
done
echo "Save asks before replacing: No keeps the file, Yes replaces it"
for pair in "weird.gif weird.gif.png" "2024.01.03 2024.01.03.png" "trailingdot. trailingdot.png"; do
  read -r typed written <<<"$pair"
  save_typed "$typed"
  wait_for test -s "$work/$written" || fail "$typed was not saved as $written"
done
echo "Odd names get the filter's extension"
read -r ox oy < <(control Ostrane 'Open File')
xdotool mousemove "$ox" "$oy" click 1
wait_for shown '^Open' || fail "Open File opened no dialog"
sleep 1
xdotool type --delay 20 "$winwork\\start.bmp"
xdotool key Return
sleep 2
xdotool windowactivate --sync "$main" key ctrl+c
clipboard_png "$work/reopened.png" || fail "no image after opening"
[ "$(pixels "$work/reopened.png")" = "$(pixels "$work/start.bmp")" ] || fail "the opened file is not shown"
echo "Open: the chosen file is shown"

# 5. The command line of the same executable: the version from the
# resource, a capture of the target's frame to a file.
version=$("$wine" "$prefix" "$ostrane" --version | tr -d '\r' | head -1)
[ "$version" = "Ostrane 1.0.1.2" ] || fail "--version printed: $version"
"$wine" "$prefix" "$ostrane" capture --name 'Ostrane desktop target' -o "$winwork\\command.png" ||
  fail "the capture command failed"
[ "$(size "$work/command.png")" = "$expected" ] || fail "the command captured $(size "$work/command.png"), not the frame"
echo "The command line: --version and a capture of the frame"

# 6. Unicode names.
title='Тест — 画面 fénêtre'
"$wine" "$prefix" "$target" 600 450 "$title" &
pids+=($!)
wait_for shown "^$title\$" || fail "the target titled $title did not come up"
sleep 1
"$wine" "$prefix" "$ostrane" list | tr -d '\r' | grep -q " $title\$" || fail "list does not show the title $title"
unicode=$("$wine" "$prefix" "$probe" size "$title" | tr -d '\r')
while IFS='|' read -r pattern name; do
  "$wine" "$prefix" "$ostrane" capture --name "$pattern" -o "$winwork\\$name" </dev/null ||
    fail "capture --name '$pattern' -o $name failed"
  [ -s "$work/$name" ] || fail "no file is named $name: $(ls "$work")"
  [ "$(size "$work/$name")" = "$unicode" ] || fail "$name holds $(size "$work/$name"), not the frame $unicode"
done <<'EOF'
Тест*|café.png
*画面 FéNêTRE|корень.jpg
?ест — ?? f*|スクリーン_снимок.bmp
EOF
echo "Unicode: --name matched the title; -o wrote café.png, корень.jpg, スクリーン_снимок.bmp"
mkdir "$work/Программы"
cp "$ostrane" "$work/Программы/Ostrane.exe"
version=$("$wine" "$prefix" "$winwork\\Программы\\Ostrane.exe" --version | tr -d '\r' | head -1)
[ "$version" = "Ostrane 1.0.1.2" ] || fail "Ostrane.exe in Программы printed: $version"
echo "Unicode: the program in Программы read its own version"

# 7. The console.
winostrane="Z:$(echo "$ostrane" | tr / '\\')"
in_console() { "$wine" "$prefix" "$probe" console "$@" </dev/null | tr -d '\r'; }
out=$(in_console "$winostrane" --help)
grep -q '^Usage: ostrane \[FILE\]' <<<"$out" && grep -qx 'exit 0' <<<"$out" || fail "--help in a console showed: $out"
out=$(in_console "$winostrane" capture --name 'Нет такого окна*' -o "$winwork\\none.png")
grep -qx 'ostrane: no window title matches "Нет такого окна\*"' <<<"$out" && grep -qx 'exit 3' <<<"$out" ||
  fail "an unmatched --name in a console showed: $out"
out=$(in_console "$winostrane" capture --root)
grep -q '^ostrane: not writing a PNG image to a terminal' <<<"$out" && grep -qx 'exit 2' <<<"$out" ||
  fail "a PNG for the console showed: $out"
out=$(in_console none "$winostrane" capture --name "$title" -o "$winwork\\unattached.png")
[ "$out" = "exit 0" ] && [ -s "$work/unattached.png" ] || fail "a start without a console showed: $out"
"$wine" "$prefix" "$ostrane" capture --name "$title" >"$work/stdout.png" </dev/null || fail "capture to standard output failed"
[ "$(pixels "$work/stdout.png")" = "$(pixels "$work/café.png")" ] || fail "the PNG on standard output is not the capture"
echo "Console: --help and errors shown in the console that started it; a capture without one; a redirected PNG intact"

# 8. A second start of the program, with the same file, while the first
# runs: its window stands down and right of the first one, not on it.
mainTitle=$(xdotool getwindowname "$main")
"$wine" "$prefix" "$ostrane" "$winwork\\start.bmp" &
second=$!
pids+=($second)
origins() { "$wine" "$prefix" "$probe" origins "$mainTitle" | tr -d '\r' | sort -n; }
two_shown() { [ "$(origins | wc -l)" -ge 2 ]; }
wait_for two_shown || fail "the second start showed no window"
sleep 1
mapfile -t corners < <(origins)
[ "${#corners[@]}" = 2 ] || fail "the two windows' corners: ${corners[*]}"
read -r x1 y1 <<<"${corners[0]}"
read -r x2 y2 <<<"${corners[1]}"
[ "$x2" -gt "$x1" ] && [ "$y2" -gt "$y1" ] || fail "the second window opened at $x2,$y2 over the first at $x1,$y1"
echo "A second start opened at $x2,$y2, beside the first at $x1,$y1"
import -window root "${OSTRANE_SCREENSHOT_DIR:-$work}/windows-second-start.png" 2>/dev/null || true
kill "$second" 2>/dev/null || true

# 8. A message box.
"$wine" "$prefix" "$ostrane" "$winwork\\нет такого файла.png" &
pids+=($!)
wait_for shown '^File not found$' || fail "a missing start file showed no message box"
[ "$("$wine" "$prefix" "$probe" owner 'File not found' | tr -d '\r')" = Ostrane ] || fail "the message box has no owner"
xdotool windowactivate --sync "$(window '^File not found$')" 2>/dev/null || true
sleep 0.5
xdotool key Escape
wait_for bash -c "! xdotool search --onlyvisible --name '^File not found$' >/dev/null 2>&1" || fail "Escape did not close the message box"
echo "A message box: owned by the main window, closed by Escape"
