#!/bin/bash
# SPDX-FileCopyrightText: 2026 The Korvena developers
# SPDX-License-Identifier: GPL-3.0-or-later

# The real binaries' command lines, without a display: --help and --version (shortened, grouped;
# the version in GNU's words) answer on standard output with 0, and with 1 and one line when it
# cannot be written; a wrong option or value is one line naming it and "Try 'korvena --help'." on
# standard error with 2, and no window is tried; a wrong setting is said once, by the program
# that reads it; --drive and --headless stand for their settings and win over them; --drives
# prints the table; without a display only Korvena's own lines are said. korvena-figures: the
# same answers, no drive_c made beside it, a DIR that another test holds refused with 32, figures
# that cannot be written ending with 1, and its own name on the lines of the code it shares with
# Korvena (a run-time error, an ending signal).
# Arguments: the korvena binary and its build directory (for korvena-figures and the models).
set -euo pipefail

korvena=$(realpath "$1")
build=$(realpath "$2")
figures=$build/korvena-figures
HEADLESS_NAME=command-line
source "$(dirname "$0")/e2e/headless_lib.sh"
# No display and no settings from the caller: a window that is tried anyway fails with 1.
unset DISPLAY WAYLAND_DISPLAY SDL_VIDEODRIVER KORVENA_VIDEO KORVENA_SCALE KORVENA_DRIVE_C
for letter in {A..Z}; do unset "KORVENA_DRIVE_$letter"; done
# The runs' history goes to this test's own directory, never the user's.
export XDG_STATE_HOME=$tmp/state


# Runs a command with a time limit and stdin at its end: its output in $tmp/out and $tmp/err, its
# exit code in $code.
run() {
    code=0
    timeout 30 "$@" >"$tmp/out" 2>"$tmp/err" </dev/null || code=$?
}

# --- Answers on standard output ---
licence="Copyright (C) 2026 The Korvena developers
License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.
This is free software: you are free to change and redistribute it.
There is NO WARRANTY, to the extent permitted by law."
for program in "$korvena" "$figures"; do
    name=$(basename "$program")
    for option in -h --help; do
        run "$program" "$option"
        check "$name $option: exit code" 0 "$code"
        check "$name $option: first line" "Usage: $name [OPTION]..." "$(head -n 1 "$tmp/out" | cut -d' ' -f1-3)"
        check "$name $option: standard error" "" "$(cat "$tmp/err")"
        [ "$(awk 'length > 79' "$tmp/out")" = "" ] || fail "$name $option: a line wider than 79"
    done
    for option in -V --version --vers; do
        run "$program" "$option"
        check "$name $option: exit code" 0 "$code"
        head -n 1 "$tmp/out" | grep -qE "^$name [0-9]+\.[0-9]+\.[0-9]+$" ||
            fail "$name $option: no name and version on the first line"
        check "$name $option: copyright, licence and warranty" "$licence" "$(tail -n +2 "$tmp/out")"
    done
    # Grouped short options: the first one met is answered.
    run "$program" -hV
    check "$name -hV: exit code" 0 "$code"
    check "$name -hV: first line" "Usage: $name [OPTION]..." "$(head -n 1 "$tmp/out" | cut -d' ' -f1-3)"
    # An answer that cannot be written is no success, and says so in one line.
    for option in --help --version; do
        code=0
        "$program" "$option" >/dev/full 2>"$tmp/err" || code=$?
        check "$name $option into a full device: exit code" 1 "$code"
        check "$name $option into a full device: stderr" \
            "$name: cannot write to standard output: No space left on device" "$(cat "$tmp/err")"
    done
done

# --- A wrong option or value: one line naming it, the pointer to --help, 2 ---
# Each case: the arguments (separated by "|"), then what the first line must hold.
wrong_korvena=(
    "--bogus|unrecognized option '--bogus'"
    "-x|invalid option -- 'x'"
    "--scale|option '--scale' requires an argument"
    "--scale|0|invalid scale '0'"
    "--scale=17|invalid scale '17'"
    "--drive|C|invalid drive 'C'"
    "--help=1|option '--help' doesn't allow an argument"
    "extra|unexpected argument 'extra'"
    $'two\nlines|unexpected argument \'two\\012lines\''
    "--headless|--bogus|unrecognized option '--bogus'"
    "--dr|C=/x|option '--dr' is ambiguous; possibilities: '--drives' '--drive'"
    "--no|option '--no' is ambiguous; possibilities: '--no-history' '--no-sound' '--no-progress'"
    "--no-sound=yes|option '--no-sound' doesn't allow an argument"
    "--sc|option '--scale' requires an argument"
    "--|--help|unexpected argument '--help'"
)
echo "a plain file" >"$tmp/plain"
long=$tmp$(printf '/%0200d' $(seq 21)) # longer than any path the host takes
wrong_figures=(
    "--bogus|unrecognized option '--bogus'"
    "-x|invalid option -- 'x'"
    "missing DIR"
    "$tmp/none|'$tmp/none' does not exist"
    "$tmp/plain|'$tmp/plain' is a file, not a directory"
    "$tmp/plain/below|'$tmp/plain/below' lies under a file that is not a directory"
    "$long|'$long' has a name too long for this computer"
    "$tmp/two"$'\n'"lines|'$tmp/two\\012lines' does not exist"
    "$tmp|65536|invalid BLOCKS '65536'"
    "$tmp|0|invalid BLOCKS '0'"
    "$tmp|--|-1|invalid BLOCKS '-1'"
    "$tmp|1|2|unexpected argument '2'"
    "--d|x|option '--d' is ambiguous; possibilities: '--duration' '--device' '--drive'"
    "--te=tape|$tmp|invalid test 'tape': hdd, floppy, cd or device"
    "--kind|all|$tmp|invalid kind 'all': seq, ran or full"
    "--output-format=xml|$tmp|invalid output format 'xml': text, csv or json"
    "--output-format|option '--output-format' requires an argument"
    "--no-history=1|$tmp|option '--no-history' doesn't allow an argument"
    "--test|floppy|$tmp|1|unexpected argument '1': BLOCKS is for --test hdd only"
    "--test|cd|$tmp|1|unexpected argument '1': BLOCKS is for --test hdd only"
    "--device|/dev/sda|$tmp|option '--device' chooses runs of --history or --plot"
    "--drive=$tmp|$tmp|option '--drive' chooses runs of --history or --plot"
    "--history|$tmp|unexpected argument '$tmp': --history and --plot take no DIR"
    "-xh|invalid option -- 'x'"
)
check_wrong() {
    local program=$1 case=$2 name
    name=$(basename "$program")
    # Read to the end, not to a line's end: an argument may hold a newline.
    IFS='|' read -r -d '' -a parts < <(printf '%s' "$case") || true
    local said=${parts[-1]}
    unset 'parts[-1]'
    run "$program" "${parts[@]}"
    check "$name ${parts[*]}: exit code" 2 "$code"
    check "$name ${parts[*]}: lines on stderr" 2 "$(wc -l <"$tmp/err")"
    check "$name ${parts[*]}: first line" "$name: $said" "$(head -n 1 "$tmp/err" | cut -c1-$((${#name} + 2 + ${#said})))"
    check "$name ${parts[*]}: second line" "Try '$name --help'." "$(sed -n 2p "$tmp/err")"
    check "$name ${parts[*]}: standard output" "" "$(cat "$tmp/out")"
}
for case in "${wrong_korvena[@]}"; do check_wrong "$korvena" "$case"; done
for case in "${wrong_figures[@]}"; do check_wrong "$figures" "$case"; done

# --- The options stand for their settings and win over them ---
models=$build/drive_c/tp/3dobjs
[ -f "$models/quenlax.3d" ] || fail "no models in $models"
drive=$tmp/drive
mkdir -p "$drive/tp"
cp -r "$models" "$drive/tp/"
empty=$tmp/empty
mkdir "$empty"

# Headless to the end of standard input, C: from --drive over a C: without the models.
run env KORVENA_DRIVE_C="$empty" "$korvena" --headless --drive "C=$drive"
check "--headless --drive C=: exit code" 0 "$code"
# And the setting alone, to show that it was the option that won.
run env KORVENA_VIDEO=headless KORVENA_DRIVE_C="$empty" "$korvena"
check "KORVENA_DRIVE_C without the models: exit code" 3 "$code"

# --drives: each drive letter with its directory, the options applied first.
run "$korvena" --drives --drive "C=$drive" --drive "e=$tmp"
check "--drives: exit code" 0 "$code"
grep -qE "^C:[[:space:]]+$drive[[:space:]].*set by KORVENA_DRIVE_C\$" "$tmp/out" ||
    fail "--drives does not show C: as $drive"
grep -qE "^E:[[:space:]]+$tmp[[:space:]].*set by KORVENA_DRIVE_E\$" "$tmp/out" ||
    fail "--drives does not show E: as $tmp"

# --- Without a display: Korvena's own lines only, exit 1 ---
run env -u XDG_RUNTIME_DIR KORVENA_DRIVE_C="$drive" "$korvena"
check "no display: exit code" 1 "$code"
check "no display: first line" "korvena: cannot open a window" "$(head -n 1 "$tmp/err" | cut -c1-29)"
grep -v '^korvena: ' "$tmp/err" && fail "no display: lines that are not Korvena's"
grep -q -- "--headless" "$tmp/err" || fail "no display: --headless is not suggested"

# --- korvena-figures makes no drive beside itself; DIR gets the test file ---
mkdir "$tmp/bin" "$tmp/disk"
cp "$figures" "$tmp/bin/"
run "$tmp/bin/korvena-figures" "$tmp/disk" 1
check "korvena-figures DIR 1: exit code" 0 "$code"
check "korvena-figures: figure lines" 4 "$(grep -c 'bytes/sec' "$tmp/out")"
[ ! -e "$tmp/bin/drive_c" ] || fail "korvena-figures made a drive_c beside itself"
[ -f "$tmp/disk/testfile.tmp" ] || fail "korvena-figures wrote no test file in DIR"

# A wrong setting: one line, once however often it is read, in the name of the program reading it.
run env KORVENA_CLOCK=coarse KORVENA_STOPWATCH=bogus "$korvena" --headless --drive "C=$drive"
check "korvena with wrong settings: exit code" 0 "$code"
check "korvena with wrong settings: standard error" \
    "korvena: KORVENA_CLOCK=coarse is not dos or fine; using dos
korvena: KORVENA_STOPWATCH=bogus is not monotonic or dos; using monotonic" "$(cat "$tmp/err")"
run env KORVENA_STOPWATCH=bogus KORVENA_HISTORY=maybe "$figures" "$tmp/disk" 1
check "korvena-figures with wrong settings: exit code" 0 "$code"
check "korvena-figures with wrong settings: standard error" \
    "korvena-figures: KORVENA_STOPWATCH=bogus is not monotonic or dos; using monotonic
korvena-figures: KORVENA_HISTORY=maybe is not on or off; using on" "$(cat "$tmp/err")"

# Figures that cannot be written are lost: 1, and one line that says so (text and JSON alike).
for format in text json; do
    code=0
    "$figures" --output-format="$format" "$tmp/disk" 1 >/dev/full 2>"$tmp/err" </dev/null || code=$?
    check "korvena-figures --output-format=$format into a full device: exit code" 1 "$code"
    check "korvena-figures --output-format=$format into a full device: stderr" \
        "korvena-figures: cannot write to standard output: No space left on device" "$(cat "$tmp/err")"
done
code=0
"$figures" --history >/dev/full 2>"$tmp/err" </dev/null || code=$?
check "korvena-figures --history into a full device: exit code" 1 "$code"
check "korvena-figures --history into a full device: stderr lines" 1 "$(wc -l <"$tmp/err")"

# --- One test at a time on DIR: another holder's lock (this shell's, taken as a second
# korvena-figures takes it) ends the run with 32 before it touches DIR; released, DIR is usable ---
before=$(stat -c '%s %Y %i' "$tmp/disk/testfile.tmp")
exec {lock}<"$tmp/disk"
flock -n "$lock" || fail "cannot lock $tmp/disk for the test"
run "$figures" "$tmp/disk" 1
check "korvena-figures on a held DIR: exit code" 32 "$code"
check "korvena-figures on a held DIR: the reason" \
    "korvena-figures: Runtime error 032 (Drive C: is in use by another Korvena test)" "$(cat "$tmp/err")"
check "korvena-figures on a held DIR: figure lines" 0 "$(grep -c 'bytes/sec' "$tmp/out" || true)"
check "korvena-figures on a held DIR: its test file" "$before" \
    "$(stat -c '%s %Y %i' "$tmp/disk/testfile.tmp")"
exec {lock}<&-
run "$figures" "$tmp/disk" 1
check "korvena-figures once DIR is free again: exit code" 0 "$code"

# --- A stop inside a phase: the figure is marked and the status says so ---
# The process is stopped once the test file exists and seen stopped while the file is still short
# of its size: inside the write phase. A machine that wrote it whole before the stop took hold
# tries again.
blocks=2000
mkdir "$tmp/stopped"
stopped_inside=
for attempt in 1 2 3 4 5; do
    rm -f "$tmp/stopped/testfile.tmp"
    "$figures" "$tmp/stopped" "$blocks" >"$tmp/out" 2>"$tmp/err" </dev/null &
    pid=$!
    until [ -e "$tmp/stopped/testfile.tmp" ] || [ ! -e "/proc/$pid" ]; do :; done
    kill -STOP "$pid" 2>/dev/null || true
    while [ -e "/proc/$pid" ] && [ "$(cut -d' ' -f3 "/proc/$pid/stat" 2>/dev/null)" != T ]; do :; done
    size=$(stat -c %s "$tmp/stopped/testfile.tmp" 2>/dev/null || echo 0)
    kill -CONT "$pid" 2>/dev/null || true
    code=0
    wait "$pid" || code=$?
    if [ "$size" -lt $((blocks * 65535)) ]; then
        stopped_inside=yes
        break
    fi
done
[ -n "$stopped_inside" ] || fail "korvena-figures: no stop landed inside the write phase in 5 runs"
check "korvena-figures stopped in a phase: exit code" 99 "$code"
grep -qE '^64K Write +\| +[0-9]+ bytes/sec \| +[0-9.]+ s \| disturbed' "$tmp/out" ||
    fail "korvena-figures: the write figure is not marked disturbed: $(cat "$tmp/out")"
check "korvena-figures stopped: lines marked" 1 "$(grep -c disturbed "$tmp/out")"
grep -q "stopped during a phase" "$tmp/err" || fail "korvena-figures: the stop is not said on stderr"

# --- Ctrl+C inside the write phase: the run stopped as by Esc, its partial file removed and its
# figures said, then the program ended by the signal ---
# Stopped inside the write phase as above, then interrupted: the signal is taken on SIGCONT. A
# script's background job starts with SIGINT ignored, a terminal's program does not.
mkdir "$tmp/interrupted"
partial=$tmp/interrupted/testfile.tmp
interrupted_inside=
for attempt in 1 2 3 4 5; do
    rm -f "$partial"
    env --default-signal=INT "$figures" "$tmp/interrupted" "$blocks" >"$tmp/out" 2>"$tmp/err" \
        </dev/null &
    pid=$!
    until [ -e "$partial" ] || [ ! -e "/proc/$pid" ]; do :; done
    kill -STOP "$pid" 2>/dev/null || true
    while [ -e "/proc/$pid" ] && [ "$(cut -d' ' -f3 "/proc/$pid/stat" 2>/dev/null)" != T ]; do :; done
    size=$(stat -c %s "$partial" 2>/dev/null || echo 0)
    kill -INT "$pid" 2>/dev/null || true
    kill -CONT "$pid" 2>/dev/null || true
    code=0
    wait "$pid" || code=$?
    if [ "$size" -lt $((blocks * 65535)) ]; then
        interrupted_inside=yes
        break
    fi
done
[ -n "$interrupted_inside" ] || fail "korvena-figures: no interrupt landed inside the write phase in 5 runs"
check "korvena-figures interrupted: exit code" 130 "$code"
check "korvena-figures interrupted: the stopped write said" 1 \
    "$(grep -c '^64K Write .*stopped' "$tmp/out")"
[ ! -e "$partial" ] || fail "korvena-figures interrupted: the partial file is still there"

echo "headless_command_line: all checks passed"
