#!/bin/bash
# SPDX-FileCopyrightText: 2026 The Korvena developers
# SPDX-License-Identifier: GPL-3.0-or-later

# The real window under Xvfb: its title and size at each scale, a close by the window's close
# button ends the program with 0, Ctrl+C ends it too, a window destroyed under it ends it with 1,
# an error that ends it is shown in a message box, and SIGUSR1 or the end of the run leave a
# picture of what the window showed.
set -euo pipefail
source "$(dirname "$0")/e2e/lib.sh"

korvena=$(realpath "$1")
e2e_start_xvfb 1280x1024x24

# Runs korvena at a scale ("" for the default), checks the window's size, asks for a picture with
# SIGUSR1, closes the window and checks the exit code and the picture left at the end.
run_at_scale() {
    local scale=$1 expected=$2
    local drive snapshot
    drive=$(e2e_drive_c "$korvena")
    snapshot=$drive/end.png
    (cd "$drive" && KORVENA_DRIVE_C=$drive KORVENA_SCALE=$scale KORVENA_SNAPSHOT=$snapshot \
        exec "$korvena") &
    E2E_PID=$!
    E2E_PIDS+=("$E2E_PID")
    local id
    id=$(e2e_wait_window '^Korvena$' 30)
    e2e_check "window size at scale '$scale'" "$expected" "$(e2e_window_size "$id")"
    e2e_wait_picture "$id"
    kill -USR1 "$E2E_PID"
    for _ in $(seq 50); do
        [ -s "$snapshot" ] && break
        sleep 0.1
    done
    e2e_check "picture on SIGUSR1" "PNG 640x480" "$(identify -format '%m %wx%h' "$snapshot")"
    rm -f "$snapshot"
    e2e_close_window "$id"
    e2e_wait_exit "$E2E_PID" 20
    e2e_check "exit code after closing the window" 0 "$E2E_EXIT"
    e2e_check "picture at the end" "PNG 640x480" "$(identify -format '%m %wx%h' "$snapshot")"
}

unset KORVENA_VIDEO
run_at_scale 1 640x480
run_at_scale 2 1280x960
run_at_scale "" 1280x960 # the largest whole scale that fits 1280 x 1024

# Ctrl+C in the terminal: SIGINT ends the program as it would any program. (A script's background
# job starts with SIGINT ignored; a terminal's foreground program does not.)
drive=$(e2e_drive_c "$korvena")
KORVENA_DRIVE_C=$drive KORVENA_SCALE=1 e2e_start env --default-signal=INT "$korvena"
e2e_wait_window '^Korvena$' 30 >/dev/null
kill -INT "$E2E_PID"
e2e_wait_exit "$E2E_PID" 20
e2e_check "exit status after SIGINT" 130 "$E2E_EXIT"

# An error that ends the program (C: without the models) is also shown in a message box, since a
# program started from the desktop has no terminal; the program waits for it to be answered.
# Standard output is closed, as a desktop may start it: the display connection must not take its
# number and receive the DOS report.
drive=$(e2e_tmpdir)
KORVENA_DRIVE_C=$drive KORVENA_SCALE=1 e2e_start sh -c 'exec "$0" >&-' "$korvena"
box=
for _ in $(seq 100); do
    # xdotool does not find SDL's message box by its name; xwininfo lists it.
    box=$(xwininfo -root -tree | sed -n 's/^ *\(0x[0-9a-f]*\) "Korvena stopped".*/\1/p' | head -n 1)
    [ -n "$box" ] && break
    kill -0 "$E2E_PID" 2>/dev/null || break
    sleep 0.2
done
[ -n "$box" ] || e2e_fail "no message box for the error"
# The box stays up, and the program with it, until it is answered.
xwininfo -id "$box" >/dev/null 2>&1 || e2e_fail "the message box went away unanswered"
kill -0 "$E2E_PID" 2>/dev/null || e2e_fail "the program ended without waiting for the message box"
grep -qF "cannot open c:\tp\3dobjs\quenlax.3d, which is $drive/tp/3dobjs/quenlax.3d" "$E2E_LOG" ||
    e2e_fail "no plain line about the missing model on stderr"
xdotool key --window "$box" Return
e2e_wait_exit "$E2E_PID" 20
e2e_check "exit code after the message box" 3 "$E2E_EXIT"

# The window destroyed by another client: Xlib's end of the process, taken at once, so the program
# thread is not left running while the process's statics are torn down.
drive=$(e2e_drive_c "$korvena")
KORVENA_DRIVE_C=$drive KORVENA_SCALE=1 e2e_start "$korvena"
id=$(e2e_wait_window '^Korvena$' 30)
e2e_wait_picture "$id"
xdotool windowclose "$id" 2>/dev/null || true
e2e_wait_exit "$E2E_PID" 20
e2e_check "exit status when the window is destroyed" 1 "$E2E_EXIT"
grep -q "the connection to the display was lost" "$E2E_LOG" ||
    e2e_fail "no message when the window was destroyed"

echo "e2e_window: all checks passed"
