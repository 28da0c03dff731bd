#!/bin/bash
# SPDX-FileCopyrightText: 2026 The Korvena developers
# SPDX-License-Identifier: GPL-3.0-or-later

# The manual pages: groff (as man -l uses it) renders them without a warning, mandoc's lint finds
# nothing where mandoc is installed, and each page names every option and setting that its
# program's --help names.
# Arguments: pairs of a program and its manual page.
set -euo pipefail

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

while [ $# -ge 2 ]; do
    program=$1 page=$2
    shift 2
    name=$(basename "$page")
    warnings=$(groff -ww -z -t -man "$page" 2>&1) || fail "$name: groff failed: $warnings"
    [ -z "$warnings" ] || fail "$name: groff warns: $warnings"
    if command -v mandoc >/dev/null; then
        lint=$(mandoc -T lint "$page" 2>&1) || fail "$name: mandoc -T lint: $lint"
        [ -z "$lint" ] || fail "$name: mandoc -T lint: $lint"
    else
        echo "$name: mandoc is not installed; its lint is skipped"
    fi
    source_text=$(sed 's/\\-/-/g' "$page")
    help=$("$program" --help)
    for word in $(grep -oE -- '--[a-z-]+|KORVENA_[A-Z_]+' <<<"$help" | sort -u); do
        [ "$word" = KORVENA_DRIVE_X ] && word=KORVENA_DRIVE_ # the page sets X in italics
        grep -qF -- "$word" <<<"$source_text" || fail "$name does not name $word, which --help does"
    done
done
echo "man_pages: all checks passed"
