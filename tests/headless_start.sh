#!/bin/bash
# SPDX-FileCopyrightText: 2026 The Korvena developers
# SPDX-License-Identifier: GPL-3.0-or-later

# The real binary without a display (KORVENA_VIDEO=headless), from its start to its end: the end
# of standard input ends it with 0, after the intro too; a start-up error names the file, its host path and the setting
# that chose the drive; an installed binary with an unusable HOME says so in words and never makes
# a drive beside itself, so a later start with a good HOME works.
# Arguments: the korvena binary and its build directory (for `cmake --install`).
set -euo pipefail

korvena=$(realpath "$1")
build=$(realpath "$2")
HEADLESS_NAME=headless
source "$(dirname "$0")/e2e/headless_lib.sh"
export KORVENA_VIDEO=headless
unset KORVENA_DRIVE_C XDG_DATA_HOME

# Whether the errors hold TEXT as it is (no pattern).
said() { grep -qF -- "$1" "$tmp/err"; }

# Runs the program with the environment settings given, stdin as the caller redirects it, and a
# time limit: what it printed is in $tmp/out and $tmp/err, its exit code in $code.
run() {
    code=0
    timeout 30 env "$@" >"$tmp/out" 2>"$tmp/err" || code=$?
}

# A C: with the intro's models, as the build tree has it.
models=$build/drive_c/tp/3dobjs
[ -f "$models/quenlax.3d" ] || fail "no models in $models"
drive=$tmp/drive
mkdir -p "$drive/tp"
cp -r "$models" "$drive/tp/"

# --- The end of standard input ends the program as a closed window does ---
run KORVENA_DRIVE_C="$drive" "$korvena" </dev/null
check "exit code at the end of /dev/null" 0 "$code"
run KORVENA_DRIVE_C="$drive" "$korvena" <&-
check "exit code with standard input closed" 0 "$code"
run KORVENA_DRIVE_C="$drive" "$korvena" < <(sleep 1)
check "exit code when a pipe ends" 0 "$code"
check "nothing on standard output" "" "$(cat "$tmp/out")"
# A key that cuts the intro short is the intro's; then the input ends on the main screen, with
# keys left over too (the main screen drops those typed before it was seen and reads the rest).
run KORVENA_DRIVE_C="$drive" "$korvena" < <(sleep 1; echo)
check "exit code when the pipe ends after the intro's key" 0 "$code"
run KORVENA_DRIVE_C="$drive" "$korvena" < <(sleep 1; printf 'xyz')
check "exit code when the pipe ends with keys left" 0 "$code"

# --- A start-up error: the DOS report on stdout, one plain line on stderr ---
empty=$tmp/empty
mkdir "$empty"
run KORVENA_DRIVE_C="$empty" "$korvena" </dev/null
check "exit code without the models" 3 "$code"
grep -qE $'^Runtime error 003 at [0-9A-F]{4}:[0-9A-F]{4}\\.\r$' "$tmp/out" ||
    fail "no DOS report on standard output"
check "lines on stderr" 1 "$(wc -l <"$tmp/err")"
said 'c:\tp\3dobjs\quenlax.3d' || fail "the DOS path is not named"
said "$empty/tp/3dobjs/quenlax.3d" || fail "the host path is not named"
said "KORVENA_DRIVE_C" || fail "the setting that chose C: is not named"
said "Path not found" || fail "the error is not said in words"

run KORVENA_DRIVE_C= "$korvena" </dev/null
check "exit code with an empty KORVENA_DRIVE_C" 152 "$code"
said "KORVENA_DRIVE_C is empty" || fail "the empty setting is not named"

# --- The picture at the end goes only into a regular file; anything else is left and said ---
pictures=$tmp/pictures
mkdir "$pictures"
run KORVENA_DRIVE_C="$drive" KORVENA_SNAPSHOT="$pictures/end.png" "$korvena" </dev/null
check "exit code with a picture" 0 "$code"
[ "$(head -c 4 "$pictures/end.png" | tail -c 3)" = PNG ] || fail "no picture at the end"
mkfifo "$pictures/fifo"
nodes=(fifo)
if [ "$(id -u)" = 0 ]; then
    mknod "$pictures/full" c 1 7 # a copy of /dev/full: every write to it fails
    nodes+=(full)
fi
for node in "${nodes[@]}"; do
    before=$(stat -c '%F %i %t:%T' "$pictures/$node")
    run KORVENA_DRIVE_C="$drive" KORVENA_SNAPSHOT="$pictures/$node" "$korvena" </dev/null
    check "exit code with the picture refused by $node" 0 "$code"
    check "$node after the refused picture" "$before" "$(stat -c '%F %i %t:%T' "$pictures/$node")"
    check "lines on stderr for $node" 1 "$(wc -l <"$tmp/err")"
    said "cannot write the picture $pictures/$node: it is " || fail "$node: the refusal is not said"
done
check "files beside the pictures" "end.png ${nodes[*]}" "$(ls "$pictures" | sort | xargs)"

# --- Installed: the drive in the data directory, never beside the binary ---
prefix=$tmp/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
installed=$prefix/bin/korvena
home=$tmp/home
mkdir "$home"

for bad in "" "relative/home"; do
    run -u XDG_DATA_HOME HOME="$bad" "$installed" </dev/null
    [ ! -e "$prefix/bin/drive_c" ] || fail "HOME='$bad' made a drive beside the installed binary"
    [ "$code" -ne 0 ] || fail "HOME='$bad': the program went on without a drive"
    said "HOME" || fail "HOME='$bad' is not reported"
    said "XDG_DATA_HOME or KORVENA_DRIVE_C" || fail "HOME='$bad': the settings to fix are not named"
done
check "the relative HOME made nothing here" "" "$(cd "$tmp" && ls -d relative 2>/dev/null || true)"

# A later start with a good HOME works and makes the drive with the models.
run -u XDG_DATA_HOME HOME="$home" "$installed" </dev/null
check "exit code with a good HOME" 0 "$code"
[ -f "$home/.local/share/korvena/drive_c/tp/3dobjs/quenlax.3d" ] || fail "no drive under HOME"

# An empty drive_c left beside the binary by an older start is no drive.
mkdir "$prefix/bin/drive_c"
run -u XDG_DATA_HOME HOME="$home" "$installed" </dev/null
check "exit code with an empty drive_c beside the binary" 0 "$code"
rmdir "$prefix/bin/drive_c"

# A relative XDG_DATA_HOME is ignored, and said to be.
run XDG_DATA_HOME=relative/data HOME="$home" "$installed" </dev/null
check "exit code with a relative XDG_DATA_HOME" 0 "$code"
said "XDG_DATA_HOME" || fail "the relative XDG_DATA_HOME is not reported"

# The data directory's drive cannot be made: the plain line names the default data directory.
broken=$tmp/broken
mkdir -p "$broken/.local/share/korvena/drive_c"
echo "not a directory" >"$broken/.local/share/korvena/drive_c/tp"
run -u XDG_DATA_HOME HOME="$broken" "$installed" </dev/null
check "exit code when the data directory's drive is broken" 3 "$code"
said "$broken/.local/share/korvena/drive_c/tp/3dobjs/quenlax.3d" || fail "the host path is not named"
said "default data directory" || fail "the default data directory is not named"

echo "headless_start: all checks passed"
