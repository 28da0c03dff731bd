#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Korvena developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Makes the committed pictures with the headless machine, never by hand: the README's screens in
# docs/ (korvena-pictures runs the whole program under a script, with a real hard-disk test on a
# temporary C:, then draws the device tests' results door with a virtio disk's figures). The icons are drawn by the build itself (packaging/make_icon.cpp).
#   tools/make-pictures.sh [BUILD_DIR]     (default: build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
cmake -S "$root" -B "$build" >/dev/null
cmake --build "$build" --target korvena-pictures -j "$(nproc)"
"$build/korvena-pictures" "$root/docs"
