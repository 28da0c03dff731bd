#!/bin/bash
# SPDX-FileCopyrightText: 2026 The Korvena developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Keys on standard input as a terminal sends them, read as they arrive: H opens the hard-disk
# door, ESC [ B (Down) underlines "Sequental Read" and CR runs it; and an Esc typed while the
# setup door's largest file is being written stops the test at once: the write's row reads
# stopped and the partial file is gone. The end of the input then ends the program with 0. Each
# step waits for what it checks (a pixel of the picture, a line, a file), never for a fixed time.
# Arguments: the korvena binary and its build directory.
set -euo pipefail

korvena=$(realpath "$1")
build=$(realpath "$2")
HEADLESS_NAME=keys
source "$(dirname "$0")/e2e/headless_lib.sh"
export KORVENA_VIDEO=headless XDG_STATE_HOME=$tmp/state
unset KORVENA_HISTORY KORVENA_CLOCK KORVENA_STOPWATCH KORVENA_SNAPSHOT
for letter in {A..Z}; do unset "KORVENA_DRIVE_$letter"; done

# Palette colours as the picture holds them.
DARK_GREY=555555 LIGHT_GREY=AAAAAA BLUE=0000AA MAGENTA=AA00AA YELLOW=FFFF55

drive=$tmp/drive
mkdir -p "$drive/tp"
cp -r "$build/drive_c/tp/3dobjs" "$drive/tp/"
shot=$tmp/shot.png
pid=

stop_program() { [ -z "$pid" ] || kill -KILL "$pid" 2>/dev/null || true; }
trap 'stop_program; rm -rf "$tmp"' EXIT

# Starts the program with its standard input from a FIFO that this script writes to (fd 3).
start() {
    rm -f "$tmp/keys" "$shot"
    mkfifo "$tmp/keys"
    KORVENA_DRIVE_C=$drive KORVENA_SNAPSHOT=$shot "$korvena" <"$tmp/keys" >"$tmp/out" \
        2>"$tmp/err" &
    pid=$!
    exec 3>"$tmp/keys"
    # SIGUSR1 asks for the picture once the program catches it (SigCgt's bit for signal 10).
    local tries=0
    until [ $((0x$(sed -n 's/^SigCgt:\s*//p' "/proc/$pid/status" 2>/dev/null || echo 0) & 0x200)) != 0 ]; do
        tries=$((tries + 1))
        [ "$tries" -lt 3000 ] || fail "the program never caught SIGUSR1"
        sleep 0.01
    done
}
send() { printf '%b' "$1" >&3; }

# Ends the input and waits for the program's end; its exit code is then in $code.
end_input() {
    exec 3>&-
    code=0
    wait "$pid" || code=$?
    pid=
}

# Asks the running program for its picture (SIGUSR1) and answers about it:
#   at X Y                    the colour at (X, Y) as RRGGBB
#   count X1 X2 Y RRGGBB      how many pixels of row Y from X1 to X2 have that colour
ask() {
    rm -f "$shot"
    kill -USR1 "$pid"
    local tries=0
    until [ -s "$shot" ]; do
        tries=$((tries + 1))
        [ "$tries" -lt 1000 ] || fail "no picture after SIGUSR1"
        sleep 0.01
    done
    convert "$shot" -depth 8 "ppm:$tmp/shot.ppm"
    python3 - "$tmp/shot.ppm" "$@" <<'PY'
import sys
path, question, *args = sys.argv[1:]
data = open(path, "rb").read()
parts = data.split(maxsplit=4)
width, pixels = int(parts[1]), parts[4]
def colour(x, y):
    i = 3 * (y * width + x)
    return pixels[i:i + 3].hex().upper()
if question == "at":
    print(colour(int(args[0]), int(args[1])))
else:
    x1, x2, y = map(int, args[:3])
    print(sum(colour(x, y) == args[3] for x in range(x1, x2 + 1)))
PY
}

# Waits until CONDITION (a shell command, using ask) holds, or fails with WHAT.
wait_until() {
    local what=$1 condition=$2 deadline=$((SECONDS + 30))
    until eval "$condition"; do
        [ "$SECONDS" -lt "$deadline" ] || fail "$what"
        kill -0 "$pid" 2>/dev/null || fail "the program ended before $what"
        sleep 0.05
    done
}
main_screen() { [ "$(ask at 300 300)" = $DARK_GREY ] && [ "$(ask at 596 40)" = $YELLOW ]; }
door() { [ "$(ask at 300 300)" = $LIGHT_GREY ] && [ "$(ask at 500 150)" = $BLUE ]; }
# The underline of "Sequental Read" (100, 192) runs along y 206.
underline() { [ "$(ask count 65 170 206 $MAGENTA)" -gt 90 ]; }
record() { grep -q '^korvena: HDD seq' "$tmp/out"; }

# --- H, Down as ESC [ B, Enter as CR: the first test runs ---
start
send ' ' # cuts the intro short
wait_until "the main screen" main_screen
send h
wait_until "the hard-disk door after H" door
send '\e[B'
wait_until "the underline of Sequental Read after ESC [ B" underline
send '\r'
wait_until "the record of the test that CR started" record
grep -qE '^korvena: HDD seq c: \| 64K Seq\.R=[0-9]+ \| 32K SeqR=[0-9]+ \| 64K Write=[0-9]+ ' \
    "$tmp/out" || fail "the test started by CR measured nothing"
end_input
check "exit code at the end of the input after the test" 0 "$code"

# --- Esc in the middle of the write stops the test ---
# The first test left its file: the write below is seen by the file coming back.
rm -f "$drive/testfile.tmp"
start
send ' '
wait_until "the main screen before the write" main_screen
send s
wait_until "the setup door" '[ "$(ask at 320 300)" = $MAGENTA ]'
send '++++++++ cdx' # the largest file, 1 744 830 464 bytes, on C:
send h
wait_until "the hard-disk door before the write" door
send '\e[B'
wait_until "the underline before the write" underline
send '\r'
for _ in $(seq 3000); do
    [ -s "$drive/testfile.tmp" ] && break
    sleep 0.01
done
[ -s "$drive/testfile.tmp" ] || fail "the write phase did not start"
typed=$(date +%s%N)
send '\e'
for _ in $(seq 30000); do
    [ -e "$drive/testfile.tmp" ] || break
    sleep 0.001
done
stopped=$(date +%s%N)
[ ! -e "$drive/testfile.tmp" ] || fail "the partial test file was left after the Esc"
echo "headless_keys: from the Esc on standard input to the partial file removed:" \
    "$(((stopped - typed) / 1000000)) ms"
wait_until "the record of the stopped test" record
grep -q '| 64K Write=stopped |' "$tmp/out" || fail "the write is not marked stopped"
end_input
check "exit code at the end of the input after the stop" 0 "$code"

echo "headless_keys: all checks passed"
