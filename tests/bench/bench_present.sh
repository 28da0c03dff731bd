#!/bin/bash
# SPDX-FileCopyrightText: 2026 The Korvena developers
# SPDX-License-Identifier: GPL-3.0-or-later

# What showing frames costs, under Xvfb. First bench_present (beside the binary, in bench/): the
# CPU of each picture shown, part by part, through the real window back end. Then the program
# itself through the intro, at rest and with a moving pointer, read from /proc (CPU time of the
# process, of the threads serving its window and of the X server; resident memory; threads) and
# from the window's frame log (pictures shown). Goals at scale 2: 0.5 ms a picture, 40 MB at
# rest, 3 % of a core for the intro and for the moving pointer.
#
#     bash tests/bench/bench_present.sh build/korvena [SCALE]     (SCALE: default 2)
#
# Run by hand; it is a measurement, not a test. Other load on the machine shows in the figures.
set -euo pipefail
source "$(dirname "$0")/../e2e/lib.sh"

korvena=$(realpath "$1")
scale=${2:-2}
intro_seconds=10
rest_seconds=10
pointer_seconds=10

e2e_start_xvfb 1280x1024x24
drive=$(e2e_tmpdir)
[ -d "$(dirname "$korvena")/drive_c/tp" ] || e2e_fail "no drive_c/tp beside $korvena"
cp -r "$(dirname "$korvena")/drive_c/tp" "$drive/"
frames=$E2E_TMP/frames.log


# The thread that runs the program ("program"; before it had a name, the newest "korvena" one at
# the start); every other thread of the process serves the window.
program_thread() {
    local task named=
    for task in /proc/$pid/task/*; do
        case $(cat "$task/comm") in
        program) basename "$task"; return ;;
        korvena) [ "$(basename "$task")" = "$pid" ] || named=$(basename "$task") ;;
        esac
    done
    echo "$named"
}
# Nanoseconds on a CPU: of the threads serving the window (schedstat: threads alive now), of the
# whole process including threads that have ended (utime + stime in clock ticks), of the X server.
window_ns() {
    cat /proc/$pid/task/*/schedstat |
        awk -v program="$(awk '{print $1}' "/proc/$pid/task/$program/schedstat")" \
            '{sum += $1} END {printf "%.0f", sum - program}'
}
ticks_ns() { awk -v hz="$(getconf CLK_TCK)" '{printf "%.0f", ($14 + $15) * 1e9 / hz}' "/proc/$1/stat"; }
pictures() { wc -l <"$frames"; }

# One line of figures for a phase of the given seconds, measured while "$@" runs (or a sleep).
measure() {
    local name=$1 seconds=$2
    shift 2
    local w0 p0 x0 f0 w1 p1 x1 f1
    w0=$(window_ns) p0=$(ticks_ns "$pid") x0=$(ticks_ns "$E2E_XVFB_PID") f0=$(pictures)
    if [ $# -gt 0 ]; then "$@"; else sleep "$seconds"; fi
    w1=$(window_ns) p1=$(ticks_ns "$pid") x1=$(ticks_ns "$E2E_XVFB_PID") f1=$(pictures)
    awk -v name="$name" -v s="$seconds" -v w=$((w1 - w0)) -v p=$((p1 - p0)) -v x=$((x1 - x0)) \
        -v f=$((f1 - f0)) 'BEGIN {
            per = f > 0 ? sprintf("%8.3f", w / f / 1e6) : "       -"
            printf "%-8s %9.1f %9.1f %9.1f %9.1f %s\n", name, p / s / 1e7, w / s / 1e7, x / s / 1e7,
                f / s, per
        }'
}

# The pointer across the window and back, a step every 20 ms, from one xdotool.
move_pointer() {
    local steps=$((pointer_seconds * 50)) commands=() i x
    for ((i = 0; i < steps; i++)); do
        x=$((100 + (i % 200) * 2))
        commands+=(mousemove --window "$window" $((x * scale)) $((300 * scale)) sleep 0.02)
    done
    xdotool "${commands[@]}"
}

parts=$(dirname "$korvena")/bench/bench_present
if [ -x "$parts" ]; then
    "$parts" "$scale"
    echo
fi

KORVENA_DRIVE_C=$drive KORVENA_SCALE=$scale KORVENA_FRAME_LOG=$frames e2e_start "$korvena"
pid=$E2E_PID
window=$(e2e_wait_window '^Korvena$' 30)
sleep 0.5
program=$(program_thread)
echo "scale $scale, $(basename "$korvena"), pid $pid"
printf "%-8s %9s %9s %9s %9s %8s\n" phase "process%" "window%" "Xvfb%" "shown/s" "ms/shown"
sleep 1.5
measure intro "$intro_seconds"
xdotool windowfocus --sync "$window" 2>/dev/null || true
xdotool key --window "$window" x
sleep 3
measure rest "$rest_seconds"
rss=$(awk '/VmRSS/ {print $2}' "/proc/$pid/status")
threads=$(ls "/proc/$pid/task" | wc -l)
libraries=$(awk '$6 ~ /\.so/ {print $6}' "/proc/$pid/maps" | sort -u | wc -l)
xdotool mousemove --window "$window" $((100 * scale)) $((300 * scale))
sleep 0.5

measure pointer "$pointer_seconds" move_pointer
echo "at rest: resident $((rss / 1024)) MB, $threads threads, $libraries shared libraries"
echo "(% of one core; window: every thread but the program's; ms/shown: their CPU for each picture"
echo " shown, the window's events included)"
e2e_close_window "$window"
e2e_wait_exit "$pid" 20
