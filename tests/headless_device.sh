#!/bin/bash
# SPDX-FileCopyrightText: 2026 The Korvena developers
# SPDX-License-Identifier: GPL-3.0-or-later

# korvena-figures --test device with short settings (16 MiB, one pass of 0.2 s): a signal mid-run
# stops it with the jobs done keeping their figures and the rest stopped, the figures printed,
# the run in the history and nothing left on the drive, then the program ends by the signal;
# KORVENA_ENGINE=threads is said by every figure; wrong settings and options are refused in one
# line with exit status 2 before anything is written.
# Arguments: the korvena binary and its build directory.
set -euo pipefail

build=$(realpath "$2")
HEADLESS_NAME=device
source "$(dirname "$0")/e2e/headless_lib.sh"
unset KORVENA_HISTORY KORVENA_ENGINE KORVENA_DEVICE_SIZE KORVENA_DEVICE_PASSES \
    KORVENA_DEVICE_DURATION
for letter in {A..Z}; do unset "KORVENA_DRIVE_$letter"; done
export XDG_STATE_HOME=$tmp/state
history=$XDG_STATE_HOME/korvena/runs.jsonl
figures=$build/korvena-figures
# On a disk, not a tmpfs: direct I/O is what the run asks for first.
drive=$(mktemp -d /var/tmp/korvena-device.XXXXXX)
trap 'rm -rf "$tmp" "$drive"' EXIT
short=(--size 16M --passes 1 --duration 0.2)

# Each figure's engine in the JSON line, and the marks.
KORVENA_ENGINE=threads "$figures" --test device "${short[@]}" --output-format=json "$drive" \
    >"$tmp/threads.json"
check "threads: every engine" "threads threads threads threads threads threads threads threads" \
    "$(jq -r '[.figures[].engine] | join(" ")' "$tmp/threads.json")"
check "threads: every mark" "measured" "$(jq -r '[.figures[].mark] | unique | join(" ")' \
    "$tmp/threads.json")"
check "threads: the fields of a figure" \
    "block_bytes bytes bytes_per_second direct engine iops ios label latency_ns mark operation passes pattern queue_depth seconds threads" \
    "$(jq -r '.figures[0] | del(.median, .spread, .seeds, .cpu_ns_per_io) | keys | join(" ")' \
        "$tmp/threads.json")"
check "threads: in the history" "DEVICE" "$(tail -n 1 "$history" | jq -r .test)"
check "threads: the history lists it" 1 \
    "$("$figures" --history --test device | grep -c 'SEQ1M Q8T1 Read MB/s')"
check "threads: nothing left" "" "$(ls -A "$drive")"
# The text says it too, under the figures.
KORVENA_ENGINE=threads "$figures" --test device "${short[@]}" --no-history "$drive" >"$tmp/threads.txt"
check "threads: the text's engine" "measured with direct I/O, engine threads" \
    "$(grep '^measured ' "$tmp/threads.txt")"

# A signal during the first job: it and the rest stopped, a pass it finished kept.
for signal in INT TERM HUP; do
    lines=$(wc -l <"$history")
    # Two passes of 3 s each: the signal, 1.5 s after the file appears, comes inside the first
    # job however slow the machine is.
    env --default-signal="$signal" "$figures" --test device --size 16M --passes 2 --duration 3 \
        "$drive" >"$tmp/stopped.txt" 2>"$tmp/stopped.err" &
    pid=$!
    for _ in $(seq 100); do
        [ -e "$drive/korvena-device.tmp" ] && break
        sleep 0.05
    done
    sleep 1.5
    kill -"$signal" "$pid"
    status=0
    wait "$pid" || status=$?
    check "$signal: ended by the signal" "$((128 + $(kill -l "$signal")))" "$status"
    check "$signal: a history line" "$((lines + 1))" "$(wc -l <"$history")"
    check "$signal: the first job stopped in its second pass" "stopped" \
        "$(tail -n 1 "$history" | jq -r '.figures[0].mark')"
    check "$signal: at most its finished pass kept" true \
        "$(tail -n 1 "$history" | jq -r '.figures[0].passes | length <= 1')"
    check "$signal: the rest stopped" "stopped" \
        "$(tail -n 1 "$history" | jq -r '[.figures[1:][].mark] | unique | join(" ")')"
    check "$signal: the figures printed" 8 "$(grep -c ' stopped$' "$tmp/stopped.txt")"
    check "$signal: nothing left" "" "$(ls -A "$drive")"
done

# Wrong values: one line, exit 2, nothing written.
while IFS='|' read -r setting value; do
    lines=$(wc -l <"$history")
    status=0
    env "$setting=$value" "$figures" --test device "$drive" >/dev/null 2>"$tmp/wrong.err" ||
        status=$?
    check "$setting=$value: exit status" 2 "$status"
    check "$setting=$value: one line" 1 "$(wc -l <"$tmp/wrong.err")"
    check "$setting=$value: no run" "$lines" "$(wc -l <"$history")"
    status=0
    env "$setting=$value" "$1" --headless </dev/null >/dev/null 2>&1 || status=$?
    check "korvena with $setting=$value" 2 "$status"
done <<'CASES'
KORVENA_DEVICE_SIZE|15M
KORVENA_DEVICE_SIZE|65G
KORVENA_DEVICE_SIZE|1T
KORVENA_DEVICE_SIZE|-1G
KORVENA_DEVICE_PASSES|0
KORVENA_DEVICE_PASSES|65
KORVENA_DEVICE_DURATION|0
KORVENA_DEVICE_DURATION|1e3
KORVENA_DEVICE_DURATION|3600.5
CASES
for option in "--size 16" "--passes x" "--duration -1"; do
    status=0
    # shellcheck disable=SC2086
    "$figures" --test device $option "$drive" >/dev/null 2>&1 || status=$?
    check "$option: exit status" 2 "$status"
done
check "nothing left after the refusals" "" "$(ls -A "$drive")"
echo "headless_device: all checks passed"
