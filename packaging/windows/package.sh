#!/usr/bin/env bash
# Writes the Windows edition's installer and portable archive from a
# cross-build (run by the build, see packaging/Windows.cmake):
#   package.sh OUT VERSION OSTRANE.exe ICON DEPS [STRIP]
# OUT/Ostrane-VERSION-setup.exe (NSIS) and OUT/Ostrane-VERSION-windows-x64.zip
# (Ostrane/Ostrane.exe and Ostrane/licenses/). The licence texts are those
# of what the executable links statically, from the sources the build
# compiled (DEPS, where scripts/build-windows.sh unpacks them) and from the
# MinGW-w64 packages' copyright files.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$1 version=$2 exe=$3 icon=$4 deps=$5 strip=${6:-}
stage="$out/stage"
rm -rf "$stage"
mkdir -p "$stage/Ostrane/licenses"
licences="$stage/Ostrane/licenses"

# One text per part, with Windows line ends, from one or more files.
licence() {
  local name=$1
  shift
  local file
  for file in "$@"; do
    [ -f "$file" ] || { echo "package.sh: $file, a licence text of $name, is missing" >&2; exit 1; }
  done
  cat "$@" | sed 's/\r$//; s/$/\r/' >"$licences/$name.txt"
}
licence Ostrane "$here/ostrane-notice.txt"
licence zlib /usr/share/doc/libz-mingw-w64-dev/copyright
licence libjpeg-turbo "$deps/src-libjpeg-turbo/LICENSE.md" "$deps/src-libjpeg-turbo/README.ijg"
licence libdeflate "$deps/src-libdeflate/COPYING"
licence mingw-w64-runtime /usr/share/doc/mingw-w64-x86-64-dev/copyright
licence gcc-runtime /usr/share/doc/gcc-mingw-w64-base/copyright
cp "$exe" "$stage/Ostrane/Ostrane.exe"
# Shipped without its symbols; the build's own copy keeps them.
[ -z "$strip" ] || "$strip" "$stage/Ostrane/Ostrane.exe"

setup="$out/Ostrane-$version-setup.exe" zip="$out/Ostrane-$version-windows-x64.zip"
rm -f "$setup" "$zip"
makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DEXE="$stage/Ostrane/Ostrane.exe" -DICON="$icon" \
  -DLICENSES="$licences" -DOUTFILE="$setup" "$here/Ostrane.nsi" >"$out/makensis.log" ||
  { cat "$out/makensis.log" >&2; exit 1; }
# The same bytes for the same inputs: no extra attributes, fixed times.
find "$stage" -exec touch -d "@${SOURCE_DATE_EPOCH:-0}" {} +
(cd "$stage" && zip -qrX "$zip" Ostrane)
