#!/usr/bin/env bash
# Fetches and unpacks one of Debian's source packages:
#   scripts/fetch-debian-source.sh PACKAGE WORKDIR
# unpacks it into WORKDIR/src-PACKAGE. apt runs with a source list of its
# own under WORKDIR/apt, so the machine's apt setup is left as it is: the
# machine's Debian entries, as deb-src.
set -euo pipefail
package=$1
work=$(mkdir -p "$2" && cd "$2" && pwd)
apt="$work/apt"

apt_options=(-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$apt/parts"
             -o Dir::State::Lists="$apt/lists" -o Dir::Cache="$apt/cache")
if [ ! -d "$apt/lists" ]; then
  mkdir -p "$apt/parts" "$apt/lists/partial" "$apt/cache/archives/partial"
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && grep -q 'debian' "$f" && sed 's/^Types: deb$/Types: deb-src/' "$f" >"$apt/parts/$(basename "$f")"
  done
  [ -f /etc/apt/sources.list ] && sed -n 's/^deb \(.*debian.*\)/deb-src \1/p' /etc/apt/sources.list >"$apt/parts/list.list"
  apt-get "${apt_options[@]}" update >/dev/null
fi
# The newest version whose files the mirrors serve (a security update's
# sources may be missing there).
for version in $(apt-cache "${apt_options[@]}" showsrc "$package" 2>/dev/null | sed -n 's/^Version: //p' | sort -rV | uniq); do
  if (cd "$work" && apt-get "${apt_options[@]}" source --download-only "$package=$version" >/dev/null 2>&1); then
    rm -rf "$work/src-$package"
    (cd "$work" && dpkg-source --no-check -x "${package}_${version#*:}.dsc" "src-$package" >/dev/null)
    exit 0
  fi
done
echo "No source of $package could be fetched" >&2
exit 1
