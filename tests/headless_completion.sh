#!/bin/bash
# SPDX-FileCopyrightText: 2026 The Korvena developers
# SPDX-License-Identifier: GPL-3.0-or-later

# The bash completions of both programs, as bash-completion calls them: COMP_WORDS and COMP_CWORD
# set, the function that `complete` names for the program called, COMPREPLY checked. Both ways a
# line may come: "--opt=value" kept in one word, or split at the '=' (bash's COMP_WORDBREAKS). And
# every option that --help names is offered.
# Arguments: the korvena binary and its build directory.
set -euo pipefail

korvena=$(realpath "$1")
build=$(realpath "$2")
HEADLESS_NAME=completion
source "$(dirname "$0")/e2e/headless_lib.sh"
completions=$(realpath "$(dirname "$0")/../packaging/completion")
for program in korvena korvena-figures; do
    # shellcheck source=/dev/null
    source "$completions/$program"
done

mkdir -p "$tmp/drives/disk" "$tmp/drives/dvd" "$tmp/pictures/old"
touch "$tmp/drives/notes.txt" "$tmp/pictures/runs.png" "$tmp/pictures/runs.txt"

# Completes a line's last word; the replies, sorted, one line.
# Arguments: the words of the line (the last one being completed, possibly empty).
complete_line() {
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE="$*"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    local function
    function=$(complete -p "$1" | sed -E 's/.* -F ([^ ]+) .*/\1/')
    "$function" "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]:-}"
    printf '%s\n' "${COMPREPLY[@]}" | sort | xargs
}

# Each case: the words of the line separated by "|" (a trailing "|" for an empty last word), then
# the replies expected.
cases=(
    "korvena|--dr=>--drive --drives"
    "korvena|--no-=>--no-history --no-progress --no-sound"
    "korvena|--hea=>--headless"
    "korvena|-=>$(printf '%s\n' -h -V --help --version --drives --headless --scale --drive \
        --no-history --no-sound --no-progress | sort | xargs)"
    "korvena|--scale|1=>1 10 11 12 13 14 15 16"
    "korvena|--scale=1=>--scale=1 --scale=10 --scale=11 --scale=12 --scale=13 --scale=14 --scale=15 --scale=16"
    "korvena|--sc|=|9=>9"
    "korvena|--drive|=>$(printf '%s= ' {A..Z} | xargs)"
    "korvena|--drive|c=>c="
    "korvena|--drive|c=$tmp/drives/d=>c=$tmp/drives/disk c=$tmp/drives/dvd"
    "korvena|--drive|c|=|$tmp/drives/d=>$tmp/drives/disk $tmp/drives/dvd"
    "korvena|--drive=E=$tmp/drives/di=>--drive=E=$tmp/drives/disk"
    "korvena|--headless|=>"
    "korvena-figures|--test|=>cd device floppy hdd"
    "korvena-figures|--test|f=>floppy"
    "korvena-figures|--te=c=>--te=cd"
    "korvena-figures|--kind|=>full ran seq"
    "korvena-figures|--kind|=|r=>ran"
    "korvena-figures|--output-format|=|=>csv json text"
    "korvena-figures|--output-format=j=>--output-format=json"
    "korvena-figures|--d=>--device --drive --duration"
    "korvena-figures|--h=>--help --history"
    "korvena-figures|--no=>--no-history"
    "korvena-figures|--drive|$tmp/drives/=>$tmp/drives/disk $tmp/drives/dvd"
    "korvena-figures|--test|cd|$tmp/drives/d=>$tmp/drives/disk $tmp/drives/dvd"
    "korvena-figures|--plot|$tmp/pictures/=>$tmp/pictures/old $tmp/pictures/runs.png"
    "korvena-figures|--device|/dev/nul=>/dev/null"
)
for case in "${cases[@]}"; do
    line=${case%%=>*} expected=${case#*=>}
    IFS='|' read -r -a words <<<"$line"
    [[ $line == *"|" ]] && words+=("")
    check "completion of '${words[*]}'" "$expected" "$(complete_line "${words[@]}")"
done

# Every long option of --help is offered after "--".
for program in "$korvena" "$build/korvena-figures"; do
    name=$(basename "$program")
    helped=$("$program" --help | grep -E '^ +(-[a-zA-Z], )?--' | grep -oE -- '--[a-z-]+' |
        sort -u | xargs)
    check "$name: long options offered" "$helped" "$(complete_line "$name" --)"
done

echo "headless_completion: all checks passed"
