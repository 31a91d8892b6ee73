#!/usr/bin/env bash
# The installer in a Wine prefix made fresh for the test: a silent install
# per user and one per machine, each with its files, Start-menu shortcut,
# "Apps" entry and "Open with" keys; the program started from the installed
# path showing its version; silent uninstalls that leave no file and no
# registry key behind. The zip holds the program and its licence texts.
#   installer-test.sh WINE PREFIX SETUP.exe ZIP
set -euo pipefail
wine=$1 prefix=$2 setup=$3 zip=$4
work=$(mktemp -d)
. "$(dirname "$0")/../gui/wine-test-functions.sh"
rm -rf "$prefix"
"$wine" --serve "$prefix"
run() { "$wine" "$prefix" "$@" </dev/null 2>/dev/null | tr -d '\r'; }
# A folder of the prefix by its Windows name, %variables% expanded.
folder() {
  local windows
  windows=$(run cmd /c echo "$1" | tr -d '"')
  "$wine" "$prefix" winepath -u "$windows" </dev/null 2>/dev/null | tr -d '\r'
}
uninstall='Software\Microsoft\Windows\CurrentVersion\Uninstall\Ostrane'
"$wine" --stop "$prefix"
# The registry's keys, without their times.
keys() { cat "$prefix"/*.reg | sed -n 's/^\(\[.*\]\).*/\1/p' | sort; }
keys >"$work/keys-before.txt"
"$wine" --serve "$prefix"

# mode, its registry root, the folder it installs into
while read -r mode root folder; do
  "$wine" "$prefix" "$setup" /S "/$mode" </dev/null >/dev/null 2>&1 || fail "the $mode install failed"
  installed=$(folder "$folder")
  [ -f "$installed/Ostrane.exe" ] && [ -f "$installed/Uninstall.exe" ] || fail "$mode: nothing in $installed"
  [ -f "$installed/licenses/zlib.txt" ] || fail "$mode: no licence texts in $installed"
  version=$(run "$installed/Ostrane.exe" --version | head -1)
  [ "$version" = "Ostrane 1.0.1.2" ] || fail "$mode: the installed program printed: $version"
  start=$(folder "$([ "$mode" = AllUsers ] && echo '%ProgramData%' || echo '%AppData%')\\Microsoft\\Windows\\Start Menu\\Programs")
  [ -f "$start/Ostrane.lnk" ] || fail "$mode: no Start-menu shortcut in $start"
  shown=$(run reg query "$root\\$uninstall" /v DisplayName)
  grep -q 'Ostrane' <<<"$shown" || fail "$mode: not under Apps: $shown"
  quiet=$(run reg query "$root\\$uninstall" /v QuietUninstallString | sed -n 's/.*REG_SZ *//p')
  command=$(run reg query "$root\\Software\\Classes\\Applications\\Ostrane.exe\\shell\\open\\command" /ve)
  grep -qF "Ostrane.exe\" \"%1\"" <<<"$command" || fail "$mode: no Open with command: $command"
  for ext in .png .jpg .bmp; do
    run reg query "$root\\Software\\Classes\\$ext\\OpenWithList\\Ostrane.exe" >/dev/null ||
      fail "$mode: Ostrane is not under Open with for $ext"
  done
  echo "$mode: installed into $folder, started from there, under Apps, Start and Open with"
  # As "Apps" runs it: the uninstaller's command from the registry.
  eval "set -- $quiet"
  "$wine" "$prefix" "$@" </dev/null >/dev/null 2>&1 || fail "$mode: the uninstaller failed"
  for _ in $(seq 100); do [ -e "$installed" ] || break; sleep 0.2; done
  [ ! -e "$installed" ] || fail "$mode: left behind: $(ls -R "$installed")"
  [ ! -e "$start/Ostrane.lnk" ] || fail "$mode: the shortcut is left behind"
done <<'MODES'
CurrentUser HKCU %LocalAppData%\Programs\Ostrane
AllUsers HKLM %ProgramFiles%\Ostrane
MODES

"$wine" --stop "$prefix"
keys >"$work/keys-after.txt"
left=$(comm -13 "$work/keys-before.txt" "$work/keys-after.txt")
[ -z "$left" ] || fail "registry keys left behind: $left"
left=$(find "$prefix/drive_c" -iname '*ostrane*' -o -iname 'Uninstall.exe' | grep -v '/windows/' || true)
[ -z "$left" ] || fail "files left behind: $left"
echo "Uninstalled: no file and no registry key of Ostrane left"

unzip -Z1 "$zip" | sort >"$work/zip.txt"
for name in Ostrane/Ostrane.exe Ostrane/licenses/Ostrane.txt Ostrane/licenses/zlib.txt \
  Ostrane/licenses/libjpeg-turbo.txt Ostrane/licenses/libdeflate.txt Ostrane/licenses/mingw-w64-runtime.txt \
  Ostrane/licenses/gcc-runtime.txt; do
  grep -qx "$name" "$work/zip.txt" || fail "the zip has no $name: $(cat "$work/zip.txt")"
done
unzip -q "$zip" -d "$work"
cmp "$work/Ostrane/Ostrane.exe" "$(dirname "$setup")/stage/Ostrane/Ostrane.exe" || fail "the zip's program is not the build's"
echo "The zip: the program and its licence texts"
