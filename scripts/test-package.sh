#!/usr/bin/env bash
# Builds the Debian package (scripts/package.sh), checks its contents and
# lintian's verdict, installs it with apt, runs the installed program (its
# version; a capture of the screen and a start from its desktop entry with
# a file, on a virtual display) and removes it again.
#   scripts/test-package.sh [DIR]   (the build folder, as for package.sh)
# Needs root or sudo; refuses to run while an ostrane package is installed.
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${1:-build-package}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
fail() { echo "FAILED: $*" >&2; exit 1; }
installed() { dpkg-query -W -f='${Status}' ostrane 2>/dev/null | grep -q "install ok installed"; }
installed && fail "an ostrane package is installed already; remove it first"
scripts/install-deps.sh --test

deb=$(scripts/package.sh "$dir" | tail -1)
[[ "$deb" =~ /ostrane_([0-9.]+)_amd64\.deb$ ]] || fail "no ostrane_<version>_amd64.deb: $deb"
version=${BASH_REMATCH[1]}
work=$(mktemp -d)
cleanup() {
  installed && $sudo apt-get remove -y -qq -o DPkg::Lock::Timeout=300 ostrane >/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# What the package holds.
dpkg-deb --contents "$deb" | awk '{print $NF}' >"$work/contents"
expected=(./usr/bin/ostrane ./usr/share/applications/ostrane.desktop
  ./usr/share/icons/hicolor/scalable/apps/ostrane.svg
  ./usr/share/doc/ostrane/copyright ./usr/share/doc/ostrane/changelog.gz ./usr/share/man/man1/ostrane.1.gz)
for size in 16 22 24 32 48 64 128 256; do
  expected+=("./usr/share/icons/hicolor/${size}x${size}/apps/ostrane.png")
done
for path in "${expected[@]}"; do
  grep -qxF "$path" "$work/contents" || fail "the package lacks $path"
done
dpkg-deb -x "$deb" "$work/root"
readelf -S "$work/root/usr/bin/ostrane" | grep -qE '\.symtab|\.debug_' && fail "the packaged program is not stripped"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libqt6widgets6 libx11-6 zlib1g libjpeg62-turbo; do
  grep -qE "(^|, )$library( |,|$)" <<<"$depends" || fail "Depends lacks $library: $depends"
done
recommends=$(dpkg-deb -f "$deb" Recommends)
[ "$recommends" = "fonts-liberation2, at-spi2-core" ] || fail "Recommends: $recommends"
echo "Contents: the stripped program, desktop entry, icons, manual page, copyright; Depends: $depends"
status=0
verdict=$(lintian --fail-on error "$deb" 2>&1) || status=$?
grep -v "running with root privileges" <<<"$verdict" || true
[ "$status" = 0 ] || fail "lintian reports errors"
echo "lintian: no errors"

# Installed as a user would, and run from the path.
cp "$deb" "$work/"
(cd "$work" && $sudo apt install -y -qq -o DPkg::Lock::Timeout=300 "./$(basename "$deb")") >"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log" >&2; fail "apt install failed"; }
installed || fail "apt did not install the package"
[ "$(command -v ostrane)" = /usr/bin/ostrane ] || fail "ostrane on the path is $(command -v ostrane)"
line=$(ostrane --version | head -1)
[ "$line" = "Ostrane $version" ] || fail "ostrane --version printed: $line"
echo "Installed: $line"

convert -size 40x30 gradient:red-blue -depth 8 "PNG24:$work/opened.png"
cat >"$work/on-display.sh" <<'EOF'
#!/usr/bin/env bash
# On the virtual display: the whole screen by the command line, then the
# program started as the desktop entry says, with a file, and its image
# copied to the clipboard.
set -euo pipefail
work=$1
pixels() { convert "$1" -alpha off -depth 8 rgb:- | od -An -v -tx1; }
ostrane capture --root -o "$work/root.png"
screen=$(xdpyinfo | awk '/dimensions:/ {print $2}')
[ "$(identify -format '%wx%h' "$work/root.png")" = "$screen" ] || { echo "the capture is not the $screen screen" >&2; exit 1; }
echo "ostrane capture --root: $screen"
exec=$(sed -n 's/^Exec=//p' /usr/share/applications/ostrane.desktop)
${exec/\%f/$work/opened.png} &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT
for _ in $(seq 100); do xdotool search --onlyvisible --name '^Ostrane' >/dev/null 2>&1 && break; sleep 0.1; done
window=$(xdotool search --onlyvisible --name '^Ostrane' | head -1)
[ -n "$window" ] || { echo "the desktop entry's command showed no window" >&2; exit 1; }
sleep 0.5
xdotool windowactivate --sync "$window" key ctrl+c
for _ in $(seq 50); do xclip -selection clipboard -t TARGETS -o 2>/dev/null | grep -qx image/png && break; sleep 0.1; done
timeout 10 xclip -selection clipboard -t image/png -o >"$work/copied.png"
[ "$(pixels "$work/copied.png")" = "$(pixels "$work/opened.png")" ] || { echo "the window does not show the file" >&2; exit 1; }
echo "Exec=$exec: the window shows the file"
EOF
chmod +x "$work/on-display.sh"
tests/gui/with-display.sh "$work/on-display.sh" "$work" || fail "the installed program on a virtual display"

$sudo apt-get remove -y -qq -o DPkg::Lock::Timeout=300 ostrane >/dev/null
installed && fail "the package is still installed"
[ ! -e /usr/bin/ostrane ] || fail "/usr/bin/ostrane is left behind"
echo "Removed"
