#!/bin/bash
# SPDX-FileCopyrightText: 2026 The Korvena developers
# SPDX-License-Identifier: GPL-3.0-or-later

# `korvena --drives`: the table of letters and what chose them, printed without a window, and the
# program's exit code.
# Arguments: the korvena binary and its build directory.
set -euo pipefail

korvena=$(realpath "$1")
tmp=$(mktemp -d "${TMPDIR:-/tmp}/korvena-drives.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
unset KORVENA_DRIVE_C XDG_DATA_HOME DISPLAY WAYLAND_DISPLAY

fail() {
    echo "FAIL: $*" >&2
    [ -s "$tmp/out" ] && { echo "--- out" >&2; cat -A "$tmp/out" >&2; }
    exit 1
}
# The table's line of a letter, blanks squeezed.
row() { grep "^$1: " "$tmp/out" | tr -s ' '; }

mkdir "$tmp/e" "$tmp/odd
name"
code=0
env KORVENA_DRIVE_E="$tmp/e" KORVENA_DRIVE_F= KORVENA_DRIVE_G="$tmp/odd
name" "$korvena" --drives >"$tmp/out" 2>"$tmp/err" </dev/null || code=$?
[ "$code" = 0 ] || fail "exit code $code"
[ -s "$tmp/err" ] && fail "errors: $(cat "$tmp/err")"
head -1 "$tmp/out" | tr -s ' ' | grep -qx "Drive Directory Device Model Kind Chosen by" ||
    fail "no heading"
row C | grep -q "the program's own drive\$" || fail "C: is not the program's own drive"
row E | grep -q "^E: $tmp/e .*set by KORVENA_DRIVE_E\$" || fail "E: is not the setting's"
row F | grep -q "^F: none - - - set by KORVENA_DRIVE_F (empty: not ready)\$" ||
    fail "the empty setting of F: is not said"
row G | grep -qF "G: $tmp/odd\\012name " || fail "the newline in G:'s directory is not escaped"
[ -z "$(row B)" ] || fail "B: is listed with nothing behind it"

# A letter without a usable directory is not ready, on no device, and says why: letter, setting,
# the end of its row.
echo "a plain file" >"$tmp/plain"
long=$tmp$(printf '/%0200d' $(seq 21)) # longer than any path the host takes
while read -r letter directory reason; do
    code=0
    env "KORVENA_DRIVE_$letter=$directory" "$korvena" --drives >"$tmp/out" 2>"$tmp/err" \
        </dev/null || code=$?
    [ "$code" = 0 ] || fail "$letter: exit code $code"
    row "$letter" | grep -q -- " - - - set by KORVENA_DRIVE_$letter (not ready: it $reason)\$" ||
        fail "$letter: $directory is not shown not ready because it $reason"
done <<EOF
H $tmp/missing does not exist
I $tmp/plain is a file, not a directory
J $tmp/plain/below lies under a file that is not a directory
K $long has a name too long for this computer
EOF
grep -q 'A letter not listed is "drive not ready"' "$tmp/out" || fail "no closing note"

# Standard output closed: nothing can be said, and the exit code tells.
code=0
"$korvena" --drives >&- 2>/dev/null || code=$?
[ "$code" = 1 ] || fail "exit code $code with standard output closed"
echo "korvena --drives: ok"
