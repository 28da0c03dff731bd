#!/bin/bash
# SPDX-FileCopyrightText: 2026 The Korvena developers
# SPDX-License-Identifier: GPL-3.0-or-later

# The window closed while the test's write hangs on a drive that stalls (C: on a FUSE file system
# that holds the write until this script lets it go, as a hung network drive does): the window
# disappears at once, while the process still waits in the kernel for its write; once the write
# returns the program ends with 0 and the partial file is gone. Needs root and FUSE (Debian's
# python3-fusepy); skipped without them. Each step waits for what it checks, never a fixed time.
set -euo pipefail
source "$(dirname "$0")/e2e/lib.sh"

korvena=$(realpath "$1")
skip() {
    echo "e2e_window_stalled_write: skipped: $*"
    exit 77
}
[ "$(id -u)" = 0 ] || skip "mounting the stalling FUSE drive needs root"
[ -c /dev/fuse ] || skip "no /dev/fuse"
/usr/bin/python3 -c 'import fusepy' 2>/dev/null || skip "no python3-fusepy"

DARK_GREY=555555 LIGHT_GREY=AAAAAA BLUE=0000AA MAGENTA=AA00AA YELLOW=FFFF55

backing=$(e2e_tmpdir) drive=$(e2e_tmpdir) control=$(e2e_tmpdir)
cp -r "$(dirname "$korvena")/drive_c/tp" "$backing/"
/usr/bin/python3 "$(dirname "$0")/e2e/stalling_fs.py" "$backing" "$drive" "$control" \
    >"$E2E_LOGS/stalling_fs.log" 2>&1 &
fs_pid=$!
# Whatever happens, the write is let go before the program is killed and the drive unmounted.
trap 'touch "$control/release"; umount -l "$drive" 2>/dev/null || true;
      kill "$fs_pid" 2>/dev/null || true; e2e_cleanup' EXIT
for _ in $(seq 1000); do
    mountpoint -q "$drive" && [ -d "$drive/tp" ] && break
    sleep 0.01
done
[ -d "$drive/tp" ] || e2e_fail "the stalling drive was not mounted"

e2e_start_xvfb 1280x1024x24
unset KORVENA_VIDEO
e2e_start env KORVENA_DRIVE_C="$drive" KORVENA_SCALE=1 "$korvena"
window=$(e2e_wait_window '^Korvena$' 30)
xdotool windowmove "$window" 0 0

# The colours at window pixels "X,Y ..." now, as RRGGBB, on one line.
colours() {
    import -window "$window" "$E2E_TMP/window.png" 2>/dev/null &&
        convert "$E2E_TMP/window.png" -depth 8 "ppm:$E2E_TMP/window.ppm" || return 1
    python3 - "$E2E_TMP/window.ppm" "$@" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
parts = data.split(maxsplit=4)
width, pixels = int(parts[1]), parts[4]
print(" ".join(pixels[3 * (int(y) * width + int(x)):][:3].hex().upper()
               for x, y in (point.split(",") for point in sys.argv[2:])))
PY
}
# Waits until the pixels have the colours: wait_for WHAT "X,Y ..." "RRGGBB ...".
wait_for() {
    local deadline=$((SECONDS + 30)) got=
    until got=$(colours $2) && [ "$got" = "$3" ]; do
        [ "$SECONDS" -lt "$deadline" ] || e2e_fail "$1: at $2 expected $3, got $got"
        sleep 0.1
    done
}

e2e_wait_picture "$window"
xdotool mousemove --window "$window" 320 240
xdotool windowfocus --sync "$window" 2>/dev/null || true
xdotool key --clearmodifiers space
wait_for "the main screen" "300,300 596,40" "$DARK_GREY $YELLOW"
xdotool key --clearmodifiers h
wait_for "the hard-disk door" "300,300 500,150" "$LIGHT_GREY $BLUE"
xdotool key --clearmodifiers Down
# The underline of "Sequental Read" (100, 192) along y 206.
wait_for "Sequental Read underlined" "70,206 120,206 165,206" "$MAGENTA $MAGENTA $MAGENTA"
xdotool key --clearmodifiers Return
for _ in $(seq 3000); do
    [ -e "$control/stalled" ] && break
    sleep 0.01
done
[ -e "$control/stalled" ] || e2e_fail "the test's write never reached the drive"

# Shown: mapped, and so viewable on Xvfb's screen.
shown() { xwininfo -id "$window" 2>/dev/null | grep -q 'Map State: IsViewable'; }
shown || e2e_fail "the window is not shown before it is closed"
e2e_close_window "$window"
for _ in $(seq 1000); do
    shown || break
    sleep 0.01
done
if shown; then
    e2e_fail "the window stayed on the screen while the write hung"
fi
kill -0 "$E2E_PID" 2>/dev/null || e2e_fail "the program ended before its write returned"

touch "$control/release"
e2e_wait_exit "$E2E_PID" 30
e2e_check "exit code after the write returned" 0 "$E2E_EXIT"
[ ! -e "$backing/testfile.tmp" ] || e2e_fail "the partial test file was left"
grep -q "removed its partial file $drive/testfile.tmp" "$E2E_LOG" ||
    e2e_fail "no word of the removed partial file"

echo "e2e_window_stalled_write: all checks passed"
