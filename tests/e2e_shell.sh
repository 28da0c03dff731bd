#!/bin/bash
# SPDX-FileCopyrightText: 2026 The Korvena developers
# SPDX-License-Identifier: GPL-3.0-or-later

# The program used with the mouse in a real window under Xvfb: the intro cut short by Space, the
# status line over the hard-disk icon, its door, "Sequental Read" on a temporary C: up to the
# results door, which stays open until a Space typed for it, a right-button drag of the door, the
# setup door's size, and EXIT, whose question a normal click shows and a second click answers;
# then a run with standard output closed, and one whose window is closed while the test writes
# its file. Each step waits for what it checks on the screen, never for a fixed time.
set -euo pipefail
source "$(dirname "$0")/e2e/lib.sh"

korvena=$(realpath "$1")
e2e_start_xvfb 1280x1024x24

# Palette colours as the window shows them.
DARK_GREY=555555 LIGHT_GREY=AAAAAA BLACK=000000 BLUE=0000AA MAGENTA=AA00AA YELLOW=FFFF55
RED=AA0000

shot=$E2E_TMP/window.ppm

# Takes a picture of the window's 640 x 480 pixels.
capture() {
    local whole=$E2E_TMP/screen.png
    e2e_screenshot "$whole"
    convert "$whole" -crop "640x480+$left+$top" +repage -depth 8 "ppm:$shot"
}

# Questions about the last picture, answered by a small reader of its pixels:
#   at X Y                         the colour at (X, Y) as RRGGBB
#   count X1 Y1 X2 Y2 RRGGBB       how many pixels of that colour lie in the box
#   first X Y DX DY RRGGBB         the first step from (X, Y) along (DX, DY) with that colour
ask() {
    python3 - "$shot" "$@" <<'PY'
import sys
path, question, *args = sys.argv[1:]
data = open(path, "rb").read()
parts = data.split(maxsplit=4)
width, height = int(parts[1]), int(parts[2])
pixels = parts[4]
def colour(x, y):
    i = 3 * (y * width + x)
    return pixels[i:i + 3].hex().upper()
if question == "at":
    print(colour(int(args[0]), int(args[1])))
elif question == "count":
    x1, y1, x2, y2 = map(int, args[:4])
    print(sum(colour(x, y) == args[4] for y in range(y1, y2 + 1) for x in range(x1, x2 + 1)))
elif question == "first":
    x, y, dx, dy = map(int, args[:4])
    step = 0
    while 0 <= x < width and 0 <= y < height:
        if colour(x, y) == args[4]:
            print(step)
            break
        x, y, step = x + dx, y + dy, step + 1
    else:
        print(-1)
PY
}

# Polls the window until CONDITION (a shell command over the picture) holds, or fails after
# SECONDS with WHAT.
wait_until() {
    local what=$1 seconds=$2 condition=$3
    local deadline=$((SECONDS + seconds))
    while :; do
        capture
        if eval "$condition"; then
            # KORVENA_E2E_PICTURES names a directory that keeps the picture of each step.
            if [ -n "${KORVENA_E2E_PICTURES:-}" ]; then
                convert "$shot" "$KORVENA_E2E_PICTURES/${what// /_}.png"
            fi
            return 0
        fi
        [ "$SECONDS" -lt "$deadline" ] || {
            cp "$shot" "${TMPDIR:-/tmp}/e2e_shell_failed.ppm" 2>/dev/null || true
            e2e_fail "$what (last picture: ${TMPDIR:-/tmp}/e2e_shell_failed.ppm)"
        }
        sleep 0.2
    done
}

point() { xdotool mousemove --window "$window" "$1" "$2"; }
# A click as people make it: the button down for about 120 ms, longer than a frame.
click() {
    local button=${1:-1}
    xdotool mousedown "$button"
    sleep 0.12
    xdotool mouseup "$button"
}
press() {
    xdotool key --clearmodifiers "$@"
    sleep 0.1
}

# Waits for the intro's first yellow lines on the black screen.
wait_intro() {
    wait_until "the intro" 30 '[ "$(ask count 0 0 639 479 $YELLOW)" -gt 20 ]'
}

# Waits for the program's window and notes where it lies; keys reach it once the pointer is over
# it and it has the focus.
take_window() {
    window=$(e2e_wait_window '^Korvena$' 30)
    read -r left top < <(xdotool getwindowgeometry "$window" |
        sed -n 's/^ *Position: *\([0-9]*\),\([0-9]*\).*/\1 \2/p')
    point 320 240
    xdotool windowfocus --sync "$window" 2>/dev/null || true
}

drive=$(e2e_drive_c "$korvena")
unset KORVENA_VIDEO
(cd "$drive" && KORVENA_DRIVE_C=$drive KORVENA_SCALE=1 exec "$korvena") \
    >"$E2E_LOGS/korvena.log" 2>&1 &
E2E_PID=$!
E2E_PIDS+=("$E2E_PID")
take_window
e2e_check "window size" 640x480 "$(e2e_window_size "$window")"

# The intro: Space cuts it short, and the main screen appears; the intro takes the Space.
wait_intro
press space
wait_until "the main screen after the intro" 30 \
    '[ "$(ask at 300 300)" = $DARK_GREY ] && [ "$(ask at 596 40)" = $YELLOW ]'

# Over the hard-disk icon the status line names it: "Hard Disk Drives tests" is shorter than the
# first text, "Click on icon for perform test...", so nothing of it lies right of x 280.
point 170 50
wait_until "the hard-disk status text" 10 \
    '[ "$(ask at 600 92)" = $LIGHT_GREY ] && [ "$(ask count 10 80 250 104 $BLACK)" -gt 100 ] &&
     [ "$(ask count 280 80 636 104 $BLACK)" -eq 0 ]'

# A left click opens the hard-disk door.
click
wait_until "the hard-disk door" 10 \
    '[ "$(ask at 300 300)" = $LIGHT_GREY ] && [ "$(ask at 500 150)" = $BLUE ]'

# Over "Sequental Read" the item is underlined; a click runs the test on the temporary C:.
point 100 192
wait_until "the underline of Sequental Read" 10 '[ "$(ask count 65 206 170 206 $MAGENTA)" -gt 90 ]'
click
# The door open: nothing of the menu (its rectangle's left side at x 221) over its body yet. The
# Space that skipped the intro does not close it.
wait_until "the results door" 120 \
    '[ "$(ask at 300 112)" = $BLUE ] && [ "$(ask at 300 390)" = $LIGHT_GREY ] &&
     [ "$(ask at 221 320)" = $LIGHT_GREY ]'
[ -f "$drive/testfile.tmp" ] || e2e_fail "no test file on C:"
e2e_check "test file size" $((100 * 65535)) "$(stat -c %s "$drive/testfile.tmp")"
# The first row's bar starts at x 125, under its figure.
[ "$(ask count 125 165 140 190 $MAGENTA)" -gt 50 ] || e2e_fail "no bar in the first result row"
# A key other than Space leaves it open; the menu is drawn over it only after the Space.
press x
capture
[ "$(ask at 221 320)" = $LIGHT_GREY ] || e2e_fail "the results door closed without its Space"
press space
wait_until "the menu over the results door after Space" 10 '[ "$(ask at 221 320)" = $MAGENTA ]'
e2e_check "runs of the one click on Sequental Read" 1 "$(grep -c '^korvena: HDD seq' \
    "$E2E_LOGS/korvena.log")"

# A right-button drag: the door follows a third of the motion and the main screen is redrawn.
point 400 300
wait_until "the pointer over the door before the drag" 10 '[ "$(ask at 400 300)" = $RED ]'
before_drag=$(ask count 0 106 639 479 $LIGHT_GREY)
xdotool mousedown 3
sleep 0.2
for step in 1 2 3 4 5 6; do
    xdotool mousemove_relative -- 15 10
    sleep 0.05
done
# While the button is still held the window shows the door at its new places, with its trail.
wait_until "the door following the mouse during the drag" 10 \
    '[ "$(ask count 0 106 639 479 $LIGHT_GREY)" -gt $((before_drag + 2000)) ]'
xdotool mouseup 3
wait_until "the door at its new place" 10 \
    '[ "$(ask at 300 112)" = $DARK_GREY ] && [ "$(ask at 42 300)" = $DARK_GREY ] &&
     [ "$(ask first 40 300 1 0 $BLUE)" -gt 5 ]'
door_x=$((40 + $(ask first 40 300 1 0 $BLUE)))
door_y=$((110 + $(ask first 300 110 0 1 $BLUE)))

# The setup door opens at the door's place; '+' doubles the size and the bar grows from 7 to 14
# pixels.
point 610 40
click
point 610 200
bar_y=$((door_y + 63))
wait_until "the setup door" 10 \
    '[ "$(ask at $((door_x + 300)) $((door_y + 200)))" = $MAGENTA ] &&
     [ "$(ask at $((door_x + 48)) $bar_y)" != $MAGENTA ] &&
     [ "$(ask at $((door_x + 54)) $bar_y)" = $MAGENTA ]'
press plus
wait_until "the doubled size bar" 10 \
    '[ "$(ask count $((door_x + 52)) $((door_y + 53)) $((door_x + 57)) $((door_y + 73)) $MAGENTA)" -eq 0 ] &&
     [ "$(ask at $((door_x + 60)) $bar_y)" = $MAGENTA ]'
press space
press e
press f
press Return

# EXIT: a normal click shows the question and the program waits for its answer; a second left
# click anywhere answers yes and the program ends with 0.
point 25 30
wait_until "the pointer back on the main screen after the setup door" 10 \
    '[ "$(ask at 25 30)" = $RED ]'
click
wait_until "the exit door after a click" 10 \
    '[ "$(ask at 400 190)" = $BLUE ] && [ "$(ask at 400 260)" = $LIGHT_GREY ]'
kill -0 "$E2E_PID" 2>/dev/null || e2e_fail "the click that opened the exit door also answered it"
click
e2e_wait_exit "$E2E_PID" 20
e2e_check "exit code after EXIT" 0 "$E2E_EXIT"

# The keyboard alone, the pointer left where the window came up (on no hotspot and no item): H
# opens the hard-disk door, Down, Down and Up bring the underline to "Sequental Read", Enter runs
# it, Space closes the results door, Esc the drive door, Esc opens the exit door and y answers it.
drive=$(e2e_drive_c "$korvena")
(cd "$drive" && KORVENA_DRIVE_C=$drive KORVENA_SCALE=1 exec "$korvena") \
    >"$E2E_LOGS/korvena-keys.log" 2>&1 &
E2E_PID=$!
E2E_PIDS+=("$E2E_PID")
take_window
wait_intro
press space
wait_until "the main screen before the keys" 30 \
    '[ "$(ask at 300 300)" = $DARK_GREY ] && [ "$(ask at 596 40)" = $YELLOW ]'
press h
wait_until "the hard-disk door from H" 10 \
    '[ "$(ask at 300 300)" = $LIGHT_GREY ] && [ "$(ask at 500 150)" = $BLUE ] &&
     [ "$(ask count 10 80 250 104 $BLACK)" -gt 100 ] && [ "$(ask count 280 80 636 104 $BLACK)" -eq 0 ]'
press Down
wait_until "Sequental Read underlined by Down" 10 '[ "$(ask count 65 206 170 206 $MAGENTA)" -gt 90 ]'
press Down
wait_until "Random Read underlined by Down" 10 \
    '[ "$(ask count 65 234 170 234 $MAGENTA)" -gt 90 ] && [ "$(ask count 65 206 170 206 $MAGENTA)" -eq 0 ]'
press Up
# Its status text, "Maximal speed will be reach in this section", reaches right of x 262.
wait_until "Sequental Read underlined again by Up" 10 \
    '[ "$(ask count 65 206 170 206 $MAGENTA)" -gt 90 ] && [ "$(ask count 65 234 170 234 $MAGENTA)" -eq 0 ] &&
     [ "$(ask count 262 80 636 104 $BLACK)" -gt 0 ]'
press Return
wait_until "the results door after Enter" 120 \
    'grep -q "^korvena: HDD seq" "$E2E_LOGS/korvena-keys.log" && [ "$(ask at 300 112)" = $BLUE ] &&
     [ "$(ask at 300 390)" = $LIGHT_GREY ] && [ "$(ask at 221 320)" = $LIGHT_GREY ]'
press space
wait_until "the menu over the results door after Space" 10 '[ "$(ask at 221 320)" = $MAGENTA ]'
# Closed, the door leaves the main screen as at start-up, its status line the first text, "Click
# on icon for perform test...", which ends before x 262.
press Escape
wait_until "the main screen after Esc" 10 \
    '[ "$(ask at 300 300)" = $DARK_GREY ] && [ "$(ask at 221 320)" = $DARK_GREY ] &&
     [ "$(ask count 200 80 261 104 $BLACK)" -gt 0 ] && [ "$(ask count 262 80 636 104 $BLACK)" -eq 0 ]'
press Escape
wait_until "the exit door after Esc" 10 \
    '[ "$(ask at 400 190)" = $BLUE ] && [ "$(ask at 400 260)" = $LIGHT_GREY ]'
press y
e2e_wait_exit "$E2E_PID" 20
e2e_check "exit code after Esc and y" 0 "$E2E_EXIT"
e2e_check "runs from the keys" 1 "$(grep -c '^korvena: HDD seq' "$E2E_LOGS/korvena-keys.log")"

# A closed standard output (`korvena | true`): the record line cannot be written, which the
# program says once on stderr; it goes on, skips the second test's record and ends with EXIT.
drive=$(e2e_drive_c "$korvena")
(cd "$drive" && KORVENA_DRIVE_C=$drive KORVENA_SCALE=1 exec "$korvena") \
    > >(true) 2>"$E2E_LOGS/closed-stdout.log" &
E2E_PID=$!
E2E_PIDS+=("$E2E_PID")
still_running() {
    kill -0 "$E2E_PID" 2>/dev/null && return 0
    e2e_wait_exit "$E2E_PID"
    e2e_fail "the program ended with $E2E_EXIT while its record line was written"
}
take_window
wait_intro
press space
wait_until "the main screen with stdout closed" 30 '[ "$(ask at 596 40)" = $YELLOW ]'
for run in 1 2; do
    point 170 50
    click
    point 100 192
    wait_until "Sequental Read underlined, run $run" 10 \
        '[ "$(ask count 65 206 170 206 $MAGENTA)" -gt 90 ]'
    click
    wait_until "the results door with stdout closed, run $run" 120 \
        'still_running && [ "$(ask at 300 112)" = $BLUE ] && [ "$(ask at 300 390)" = $LIGHT_GREY ] &&
         [ "$(ask at 221 320)" = $LIGHT_GREY ]'
    press space
    wait_until "the menu after the results door, run $run" 10 '[ "$(ask at 221 320)" = $MAGENTA ]'
done
point 25 30
click
wait_until "the exit door with stdout closed" 10 '[ "$(ask at 400 260)" = $LIGHT_GREY ]'
click
e2e_wait_exit "$E2E_PID" 20
e2e_check "exit code with stdout closed" 0 "$E2E_EXIT"
e2e_check "messages about the record" 1 "$(grep -c "cannot write the run record" \
    "$E2E_LOGS/closed-stdout.log")"

# Closing the window while a test writes its file: the partial file is removed before the program
# ends, and the terminal is told. The setup door's largest size (1 744 830 464 bytes) keeps the
# write phase running for far longer than the close takes.
drive=$(e2e_drive_c "$korvena")
(cd "$drive" && KORVENA_DRIVE_C=$drive KORVENA_SCALE=1 exec "$korvena") \
    >"$E2E_LOGS/korvena-closed.log" 2>&1 &
E2E_PID=$!
E2E_PIDS+=("$E2E_PID")
take_window
wait_intro
press x # the intro's: the setup door does not see it
wait_until "the main screen before the write" 30 \
    '[ "$(ask at 300 300)" = $DARK_GREY ] && [ "$(ask at 596 40)" = $YELLOW ]'
point 610 40
click
point 610 200
wait_until "the setup door before the write" 10 '[ "$(ask at 320 300)" = $MAGENTA ]'
for _ in $(seq 9); do press plus; done
press space
press c
press d
press Return
point 170 50
wait_until "the pointer back on the main screen before the write" 10 '[ "$(ask at 170 50)" = $RED ]'
click
wait_until "the hard-disk door before the write" 10 \
    '[ "$(ask at 300 300)" = $LIGHT_GREY ] && [ "$(ask at 500 150)" = $BLUE ]'
point 100 192
wait_until "the underline before the write" 10 '[ "$(ask count 65 206 170 206 $MAGENTA)" -gt 90 ]'
click
for _ in $(seq 1000); do
    [ -s "$drive/testfile.tmp" ] && break
    sleep 0.01
done
[ -s "$drive/testfile.tmp" ] || e2e_fail "the write phase did not start"
e2e_close_window "$window"
e2e_wait_exit "$E2E_PID" 20
e2e_check "exit code after closing the window during the write" 0 "$E2E_EXIT"
[ ! -e "$drive/testfile.tmp" ] || e2e_fail "the partial test file was left after the window closed"
grep -q "removed its partial file $drive/testfile.tmp" "$E2E_LOGS/korvena-closed.log" ||
    e2e_fail "no word of the removed partial file"

echo "e2e_shell: all checks passed"
