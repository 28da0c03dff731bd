#!/bin/bash
# Installs the Debian packages that building, running and testing Korvena need, when missing
# (without the packages they merely recommend). The Makefile runs it once per build directory.
set -euo pipefail

packages=(
    # building
    build-essential cmake pkg-config libsdl2-dev libpng-dev libmount-dev clang-format
    console-setup-linux hershey-fonts-data # the fonts, read at build time
    libgtest-dev libgmock-dev libbenchmark-dev
    # the real-window tests
    xvfb xauth xdotool x11-utils imagemagick libx11-dev python3
    # the package and its checks
    dpkg-dev file lintian desktop-file-utils appstream groff-base mandoc
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
