#!/bin/bash
# SPDX-FileCopyrightText: 2026 The Korvena developers
# SPDX-License-Identifier: GPL-3.0-or-later

# The window's scale from the command line under Xvfb: a scale larger than the desktop is lowered
# to the largest that fits, with one line saying so, from --scale and KORVENA_SCALE alike; and
# --scale wins over KORVENA_SCALE; the setting refuses what the option refuses.
set -euo pipefail
source "$(dirname "$0")/e2e/lib.sh"

korvena=$(realpath "$1")
e2e_start_xvfb 1280x1024x24
unset KORVENA_VIDEO KORVENA_SCALE

drive=$(e2e_tmpdir)
if [ -d "$(dirname "$korvena")/drive_c/tp" ]; then
    cp -r "$(dirname "$korvena")/drive_c/tp" "$drive/"
fi

# Starts korvena with the arguments given (an environment first, as env takes it), checks the
# window's size and closes it; what it said is in $E2E_LOG.
window_of() {
    local expected=$1
    shift
    e2e_start env KORVENA_DRIVE_C="$drive" "$@"
    local id
    id=$(e2e_wait_window '^Korvena$' 30)
    e2e_check "window size of '$*'" "$expected" "$(e2e_window_size "$id")"
    e2e_close_window "$id"
    e2e_wait_exit "$E2E_PID" 20
    e2e_check "exit code of '$*'" 0 "$E2E_EXIT"
}

lowered="korvena: scale 16 does not fit the desktop (1280 x 1024); using 2"
window_of 1280x960 "$korvena" --scale 16
e2e_check "what --scale 16 said" "$lowered" "$(cat "$E2E_LOG")"
window_of 1280x960 KORVENA_SCALE=16 "$korvena"
e2e_check "what KORVENA_SCALE=16 said" "$lowered" "$(cat "$E2E_LOG")"
window_of 640x480 KORVENA_SCALE=2 "$korvena" --scale=1
e2e_check "what --scale=1 said" "" "$(cat "$E2E_LOG")"

# The setting takes a scale as --scale does: a sign or a blank makes it no scale, and the window
# gets the largest that fits.
for setting in +1 " 1"; do
    window_of 1280x960 KORVENA_SCALE="$setting" "$korvena"
    e2e_check "what KORVENA_SCALE='$setting' said" \
        "korvena: KORVENA_SCALE=$setting is not a whole number from 1 to 16; using the largest scale that fits" \
        "$(cat "$E2E_LOG")"
done

echo "e2e_scale: all checks passed"
