# SPDX-FileCopyrightText: 2026 The Korvena developers
# SPDX-License-Identifier: GPL-3.0-or-later

# What the headless_*.sh scripts share: a temporary directory in $tmp, removed at the end, where
# each run leaves its output (out, err); fail prints them, check compares.
tmp=$(mktemp -d "${TMPDIR:-/tmp}/korvena-${HEADLESS_NAME:-headless}.XXXXXX")
trap 'rm -rf "$tmp"' EXIT

fail() {
    echo "FAIL: $*" >&2
    for file in "$tmp/out" "$tmp/err"; do
        [ -s "$file" ] && { echo "--- $(basename "$file")" >&2; cat -A "$file" >&2; }
    done
    exit 1
}
check() { [ "$2" = "$3" ] || fail "$1: expected '$2', got '$3'"; }
