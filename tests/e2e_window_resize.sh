#!/bin/bash
# SPDX-FileCopyrightText: 2026 The Korvena developers
# SPDX-License-Identifier: GPL-3.0-or-later

# The window resized under Xvfb: at 1000 x 700 the picture is at scale 1, centred on black, and a
# click on the hard-disk icon opens its door; at 1280 x 1000 it is at scale 2 and the pointer over
# "Sequental Read" underlines it; shrunk to 480 x 360 the pointer over "Random Read" underlines
# that, and the one-pixel lines show as blends. Points and colours are the main screen's and the
# door's; each step waits for what it checks in the window's picture, never for a fixed time.
set -euo pipefail
source "$(dirname "$0")/e2e/lib.sh"

korvena=$(realpath "$1")
e2e_start_xvfb 1280x1024x24

# Palette colours as the window shows them.
BLACK=000000 DARK_GREY=555555 LIGHT_GREY=AAAAAA BLUE=0000AA MAGENTA=AA00AA YELLOW=FFFF55

shot=$E2E_TMP/window.ppm

# The colours at window pixels "X,Y ..." in the window's picture now, as RRGGBB, one a line.
colours() {
    import -window "$window" "$E2E_TMP/window.png" 2>/dev/null &&
        convert "$E2E_TMP/window.png" -depth 8 "ppm:$shot" || return 1
    python3 - "$shot" "$@" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
parts = data.split(maxsplit=4)
width, pixels = int(parts[1]), parts[4]
for point in sys.argv[2:]:
    x, y = map(int, point.split(","))
    i = 3 * (y * width + x)
    print(pixels[i:i + 3].hex().upper())
PY
}

# Waits until the window's pixels at the points have the colours: wait_for WHAT X,Y=RRGGBB ...
wait_for() {
    local what=$1
    shift
    local points=() expected=() pair
    for pair in "$@"; do
        points+=("${pair%=*}")
        expected+=("${pair#*=}")
    done
    local deadline=$((SECONDS + 30)) got=
    while :; do
        got=$(colours "${points[@]}" | tr '\n' ' ') || got=
        [ "$got" = "${expected[*]} " ] && return 0
        if [ "$SECONDS" -ge "$deadline" ]; then
            cp "$shot" "${TMPDIR:-/tmp}/e2e_window_resize_failed.ppm" 2>/dev/null || true
            e2e_fail "$what: at ${points[*]} expected ${expected[*]}, got $got" \
                "(last picture: ${TMPDIR:-/tmp}/e2e_window_resize_failed.ppm)"
        fi
        sleep 0.1
    done
}

# Resizes the window and waits for its new size.
resize() {
    xdotool windowsize "$window" "$1" "$2"
    local deadline=$((SECONDS + 10))
    until [ "$(e2e_window_size "$window")" = "$1x$2" ]; do
        [ "$SECONDS" -lt "$deadline" ] || e2e_fail "the window did not take the size $1x$2"
        sleep 0.1
    done
}

point() { xdotool mousemove --window "$window" "$1" "$2"; }
click() {
    xdotool mousedown 1
    sleep 0.12 # a click as people make it, longer than a frame
    xdotool mouseup 1
}

drive=$(e2e_drive_c "$korvena")
unset KORVENA_VIDEO
(cd "$drive" && KORVENA_DRIVE_C=$drive KORVENA_SCALE=1 exec "$korvena") \
    >"$E2E_LOGS/korvena.log" 2>&1 &
E2E_PID=$!
E2E_PIDS+=("$E2E_PID")
window=$(e2e_wait_window '^Korvena$' 30)
xdotool windowmove "$window" 0 0
e2e_check "the window's start size at --scale 1" 640x480 "$(e2e_window_size "$window")"
# A window manager is told that the size may change: no fixed largest size.
if xprop -id "$window" WM_NORMAL_HINTS | grep -q "maximum size"; then
    e2e_fail "the window tells window managers that it cannot be resized:" \
        "$(xprop -id "$window" WM_NORMAL_HINTS)"
fi
e2e_wait_picture "$window"
point 320 240
xdotool windowfocus --sync "$window" 2>/dev/null || true
xdotool key --clearmodifiers space # cuts the intro short
wait_for "the main screen" 300,300=$DARK_GREY 596,40=$YELLOW

# 1000 x 700: scale 1 with the picture at (180, 110), black around it.
resize 1000 700
wait_for "the main screen at scale 1 in 1000 x 700" \
    480,410=$DARK_GREY 776,150=$YELLOW 179,410=$BLACK 480,109=$BLACK 820,410=$BLACK \
    480,590=$BLACK 0,0=$BLACK 999,699=$BLACK
# The hard-disk icon at (170, 50) of the picture.
point $((180 + 170)) $((110 + 50))
click
wait_for "the hard-disk door at scale 1 in 1000 x 700" \
    $((180 + 300)),$((110 + 300))=$LIGHT_GREY $((180 + 500)),$((110 + 150))=$BLUE 179,410=$BLACK

# 1280 x 1000: scale 2 with the picture at (0, 20); the pointer over "Sequental Read" (100, 192)
# underlines it at y 206.
resize 1280 1000
point 200 $((20 + 2 * 192))
wait_for "the underline of Sequental Read at scale 2" \
    200,$((20 + 2 * 206))=$MAGENTA 201,$((20 + 2 * 206 + 1))=$MAGENTA 600,$((20 + 600))=$LIGHT_GREY \
    640,10=$BLACK 640,985=$BLACK

# 480 x 360: shrunk to 3/4 at (0, 0), each window pixel the average of the 4/3 x 4/3 picture
# pixels it covers. The pointer over "Random Read" (100, 220) underlines it at y 234: output row
# 176 covers rows 234.67 to 236, a quarter of it the magenta line and the rest the light grey
# door. The red border (x 639, y 479) on dark grey fills 3/4 of the last column and row.
resize 480 360
point 75 165
UNDERLINE_BLEND=AA80AA BORDER_BLEND=951515
wait_for "the underline of Random Read shrunk to 480 x 360" \
    75,176=$UNDERLINE_BLEND 225,225=$LIGHT_GREY 479,180=$BORDER_BLEND 240,359=$BORDER_BLEND \
    0,180=$BORDER_BLEND 478,180=$DARK_GREY

e2e_close_window "$window"
e2e_wait_exit "$E2E_PID" 20
e2e_check "exit code after closing the window" 0 "$E2E_EXIT"

echo "e2e_window_resize: all checks passed"
