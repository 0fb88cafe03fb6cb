#!/usr/bin/env bash
# Installs what the build and the tests need, once. Quick when nothing is missing.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  libasound2-dev libjack-jackd2-dev
  libx11-dev libxext-dev libxrandr-dev libxinerama-dev libxcursor-dev libxcomposite-dev
  libfreetype-dev libfontconfig-dev
  zlib1g-dev libpng-dev libjpeg-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-manrope
  xvfb xauth openbox x11-utils xdotool imagemagick jackd2 sox
)
juce_package=juce-modules-source-data

missing=()
for p in "${packages[@]}" "$juce_package"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)

# JUCE 8's module sources come from the next Debian release; the pin keeps every
# other package on this machine's own release.
if ! apt-cache policy "$juce_package" 2>/dev/null | grep -q 'trixie'; then
  uri=""
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    uri=$(awk '/^URIs:/ && $2 !~ /security/ {print $2; exit}' /etc/apt/sources.list.d/debian.sources)
  fi
  if [ -z "$uri" ] && [ -f /etc/apt/sources.list ]; then
    uri=$(awk '/^deb / && $0 !~ /security/ {for (i=2;i<=NF;i++) if ($i ~ /^[a-z]+:\/\//) {print $i; exit}}' /etc/apt/sources.list)
  fi
  if [ -z "$uri" ]; then
    echo "setup: no Debian package source found in /etc/apt; add one and run again" >&2
    exit 1
  fi
  printf 'Types: deb\nURIs: %s\nSuites: trixie\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' "$uri" \
    | "${sudo[@]}" tee /etc/apt/sources.list.d/velloran-trixie.sources >/dev/null
  printf 'Package: *\nPin: release n=trixie\nPin-Priority: 100\n' \
    | "${sudo[@]}" tee /etc/apt/preferences.d/velloran-trixie >/dev/null
fi

"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
  "${packages[@]}" "$juce_package/trixie"
