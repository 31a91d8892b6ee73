#!/usr/bin/env bash
# Installs the Debian packages that are missing. Debian 12; run as root (or
# through sudo).
#   scripts/install-deps.sh            what building and running the program need
#   scripts/install-deps.sh --test     that, and what the tests, benchmarks and fuzzing need
#   scripts/install-deps.sh package    that of the first line, and what building the Debian package needs
#   scripts/install-deps.sh windows    the Windows edition's cross-build and Wine
set -euo pipefail

# Building and running the program.
run_packages=(
  build-essential cmake ninja-build pkg-config
  zlib1g-dev libdeflate-dev libjpeg62-turbo-dev
  qt6-base-dev qt6-qpa-plugins libgl-dev libx11-dev libxext-dev libxfixes-dev libxdamage-dev libxrandr-dev libx11-xcb-dev libxcb-shm0-dev fonts-liberation2
  # the accessible controls of other programs, through the accessibility bus
  libatspi2.0-dev at-spi2-core
  # desktop services asked over the session bus
  libdbus-1-dev
  # Wayland compositors' protocols: the client library, the scanner, the
  # protocol descriptions, and apt-get source for those only wlroots ships
  libwayland-dev libwayland-bin wayland-protocols dpkg-dev
)
# The Debian package (scripts/package.sh): dpkg-shlibdeps, and the file
# type tool CPack looks for executables with.
package_packages=(dpkg-dev file)
# The tests, benchmarks and fuzzing, on top of those.
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev
  # test oracles and benchmark peers (tests and bench only)
  libpng-dev libspng-dev liblodepng-dev libstb-dev imagemagick scrot maim
  # fuzzing with clang's libFuzzer and sanitizers
  clang-14 libclang-rt-14-dev
  # GUI tests: virtual display, window managers, input, clipboard and screen tools
  libxtst-dev
  xvfb xauth openbox xfwm4 dbus-daemon x11-xserver-utils xclip x11-utils x11-apps xdotool
  desktop-file-utils
  # accessibility tests: the bus tools, GTK 3 and GTK 4 programs of known widgets, a web page in a browser
  dbus-bin libgtk-3-dev libgtk-4-dev firefox-esr
  # a GTK window to capture
  python3-gi gir1.2-gtk-3.0
  # Wayland sessions: a headless wlroots compositor, its XWayland, its
  # screenshot tool (the oracle), and Qt's Wayland platform for a native Qt
  # program of known widgets
  sway xwayland grim qt6-wayland
  # KDE's compositor on its virtual backend, the title bars it draws, and
  # its protocols (fake input for the drag tests)
  kwin-wayland kwin-style-breeze plasma-wayland-protocols
  # GNOME's path: the desktop portal, with a backend of the tests' own, and
  # the bus tool the harness asks it with; GNOME Shell headless with its
  # own portal backend
  xdg-desktop-portal libglib2.0-bin gnome-shell xdg-desktop-portal-gnome
  # the package's test (scripts/test-package.sh)
  "${package_packages[@]}" lintian
)

case "${1:-}" in
  "") packages=("${run_packages[@]}") ;;
  --test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  package) packages=("${run_packages[@]}" "${package_packages[@]}") ;;
  windows)
    packages=(
      cmake ninja-build libgtest-dev
      g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix libz-mingw-w64-dev
      # libjpeg-turbo, libdeflate and libpng from Debian's source packages
      dpkg-dev nasm
      # the tests: Wine on a virtual display
      wine wine64 xvfb xauth openbox xclip x11-utils xdotool imagemagick
      # the installer and the portable zip
      nsis zip unzip
    ) ;;
  *) echo "usage: $0 [--test | package | windows]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo apt-get update
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
