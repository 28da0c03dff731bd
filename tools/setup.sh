#!/bin/bash
# SPDX-FileCopyrightText: 2026 The Korvena developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Installs the Debian packages a task needs, when missing (without the packages they merely
# recommend). The Makefile runs it once per build directory and task:
#   tools/setup.sh program   building and running the program (make run, make install)
#   tools/setup.sh package   the program and the Debian package (make package)
#   tools/setup.sh format    clang-format (make format, make format-check)
#   tools/setup.sh all       all of these and the test suites (make test, make sanitize; the default)
set -euo pipefail

program=(
    build-essential cmake pkg-config libsdl2-dev libpng-dev libmount-dev
    nlohmann-json3-dev # the run history's JSON lines
    liburing-dev # the device tests' io_uring engine
    console-setup-linux hershey-fonts-data # the fonts, read at build time
)
package=(dpkg-dev file) # dpkg-shlibdeps finds the package's run-time dependencies
format=(clang-format)
tests=(
    libgtest-dev libgmock-dev libbenchmark-dev
    # the real-window tests; xfonts-base gives SDL's X11 message box its font under Xvfb
    xvfb xauth xdotool x11-utils xfonts-base imagemagick libx11-dev python3
    python3-fusepy # a drive that stalls a write, for the window closed during a hung write
    # the package's and the manual pages' checks
    lintian desktop-file-utils appstream groff-base mandoc
    reuse # every file's licence
    jq # the JSON lines' checks in the shell tests
    fio # the device tests' benchmark measures against it
)

case "${1:-all}" in
program) packages=("${program[@]}") ;;
package) packages=("${program[@]}" "${package[@]}") ;;
format) packages=("${format[@]}") ;;
all) packages=("${program[@]}" "${package[@]}" "${format[@]}" "${tests[@]}") ;;
*)
    echo "usage: tools/setup.sh [program|package|format|all]" >&2
    exit 2
    ;;
esac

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
    sudo -v # asks for the password here, before the output goes to the log
fi
# apt-get's and dpkg's hundreds of lines go to a log, shown when the installing fails.
log=$(mktemp -t korvena-setup.XXXXXX.log)
echo "Installing: ${missing[*]} (apt-get's output: $log)"
export DEBIAN_FRONTEND=noninteractive
if ! { $sudo apt-get update -qq &&
    $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"; } >"$log" 2>&1 </dev/null; then
    tail -n 30 "$log" >&2
    echo "tools/setup.sh: apt-get failed; its whole output is in $log" >&2
    exit 1
fi
rm -f "$log"
